#pragma once
// Keeps the scene's width on every screen shape: the visible height follows
// the aspect ratio.
#include "engine/core/object.h"

namespace engine {
class Camera;
}

class CameraScript : public engine::Component {
public:
    float sceneWidth = 10;
    engine::Camera* _camera = nullptr;

    void awake() override;
    void update() override;
};
