#pragma once
// The music of a scene: its track starts when the scene does (the manager
// keeps a track that is already playing).
#include <string>

#include "engine/core/object.h"
#include "shell/sound_manager.h"

class SceneMusic : public engine::Component {
public:
    std::string track;
    void start() override { SoundManager::PlayMusic(track); }
};
