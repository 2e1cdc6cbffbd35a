// Each scene's music: its track starts with the scene.
#include "app/scene/installers.h"
#include "shell/game_sounds.h"
#include "shell/scene_music.h"

namespace {
void installMusic(engine::GameObject& root, const std::string& track) { root.addComponent<SceneMusic>().track = track; }
}  // namespace

void installGameMusic(GameSceneParts& parts) { installMusic(parts.root, GameSounds::MusicGame); }

void installLoginMusic(LoginSceneParts& parts) { installMusic(parts.root, GameSounds::MusicLogin); }
