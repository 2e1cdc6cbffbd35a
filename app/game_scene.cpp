// The "GamePlay" scene: the hub and the screen controller, then every
// feature's installer in drawing order. World units: the camera shows 9 units
// across (CameraScript), 16 down on the 450 × 800 design screen, y up, the
// origin in the middle.
#include "app/game_app.h"
#include "app/palette.h"
#include "app/scene/board.h"
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "shell/ui_controller.h"

using namespace scenekit;

namespace {

void buildGamePlay(engine::World& world, engine::SpriteRegistry& sprites, GameSession& session) {
    defineLayers();
    camera(world);

    auto& scene = world.createObject("Scene");
    picture(node(scene, "Background", {0, 0}), "rect", {12, 22}, palette::grass);

    auto& hub = node(scene, "GameController", {0, 0});
    hub.tag = MyConstant::TAG_GAME_CONTROLLER;
    auto& gc = hub.addComponent<GameController>();
    auto& ui = node(scene, "UIController", {0, 0}).addComponent<UIController>();
    ui.gameController = &gc;
    gc.uiController = &ui;

    const BoardLayout layout;
    GameSceneParts parts{world, scene, gc, ui, layout, sprites, session};
    installRoad(parts);
    installBoard(parts);
    installTopBar(parts);
    installOfflineMarker(parts);
    installBottomBar(parts);
    installToast(parts);
    installGameOverlays(parts);  // early, so the dialogs below can bind the loading wait
    installSpin(parts);
    installShop(parts);
    installLeaderboard(parts);
    installAccountMenu(parts);
    installVipCarList(parts);
    installReferralProgram(parts);
    installBindAccount(parts);
    installMergeReward(parts);
    installNotEnoughMoney(parts);
    installGoldOffline(parts);
    installGameMusic(parts);
    installLevelUp(parts);
    installSettings(parts);
    installTutorial(parts);
    installWatchAdForGold(parts);
    installFreeCountRefill(parts);
    installFocusRing(parts);
    installAdverts(parts);  // last: a playing advert covers everything
}

}  // namespace

void registerGameScenes(engine::World& world, engine::SpriteRegistry& sprites, GameSession& session) {
    world.registerScene("GamePlay", [&sprites, &session](engine::World& w) { buildGamePlay(w, sprites, session); });
}
