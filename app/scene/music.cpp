// Each scene's music: its track starts with the scene.
#include "app/scene/installers.h"
#include "shell/game_sounds.h"
#include "shell/scene_music.h"

namespace {
// Adds a SceneMusic to the scene's root and hands it the track, for the game and the login scene
// alike.
void installMusic(std::string_view installer, engine::GameObject& root, const std::string& track) {
    auto& music = root.addComponent<SceneMusic>();
    music.track = track;
    // The address of a field can't be null, so an empty track is turned into null to be reported.
    checkWiring(installer, {{"SceneMusic", "track", music.track.empty() ? nullptr : &music.track}});
}
}  // namespace

void installGameMusic(GameSceneParts& parts) { installMusic("installGameMusic", parts.root, GameSounds::MusicGame); }

void installLoginMusic(LoginSceneParts& parts) {
    installMusic("installLoginMusic", parts.root, GameSounds::MusicLogin);
}
