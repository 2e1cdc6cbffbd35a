// The "GamePlay" scene: what a scene file would hold.
#include "app/board_scene.h"
#include "app/game_app.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/physics.h"
#include "engine/ui/label.h"

namespace {

void buildGamePlay(engine::World& world) {
    auto& camera = world.createObject("Main Camera");
    camera.tag = "MainCamera";
    camera.addComponent<engine::Camera>().orthographicSize = 8;
    // Behind everything, so the pointer ray meets nearer colliders first.
    camera.transform().localPosition.z = -10;

    auto& hub = world.createObject("GameController");
    hub.tag = MyConstant::TAG_GAME_CONTROLLER;
    auto& controller = hub.addComponent<GameController>();

    auto& gold = world.createObject("lblTotalGold");
    gold.transform().localPosition = {0, 7, 0};
    controller.lblTotalGold = &gold.addComponent<engine::Label>();

    buildBoard(world, controller);
}

}  // namespace

void registerGameScenes(engine::World& world) { world.registerScene("GamePlay", buildGamePlay); }
