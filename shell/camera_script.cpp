/*
 * Sets the camera size each frame from the current screen: sceneWidth 10 on 1080 by 1920 pixels
 * gives 10 / 1080 * 0.5 * 1920, about 8.9.
 */
#include "shell/camera_script.h"

#include "engine/core/physics.h"
#include "engine/core/world.h"

void CameraScript::awake() { _camera = gameObject().getComponent<engine::Camera>(); }

void CameraScript::update() {
    if (!_camera) return;
    const auto& screen = world().screen();
    _camera->orthographicSize =
        sceneWidth / static_cast<float>(screen.width) * 0.5f * static_cast<float>(screen.height);
}
