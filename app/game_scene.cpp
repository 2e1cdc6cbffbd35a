// The "GamePlay" scene: what a scene file would hold. World units: the camera
// shows 9 units across (CameraScript), 16 down on the 450 × 800 design screen,
// y up, the origin in the middle.
#include <algorithm>
#include <functional>
#include <string>

#include "app/board_scene.h"
#include "app/game_app.h"
#include "app/palette.h"
#include "app/scene_kit.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/ui/label.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite.h"
#include "shell/decrease.h"
#include "shell/text_sorting_layer.h"
#include "shell/toast_message.h"
#include "shell/trailer.h"
#include "shell/ui_controller.h"
#include "shell/ui_scale_animation.h"

using engine::Label;
using engine::Sprite;
using engine::TextAlign;
using engine::Vec3;
using namespace scenekit;

namespace {

void buildTopBar(GameObject& root, GameController& gc, UIController& ui) {
    auto& bar = node(root, "TopBar", {0, 7.05f});
    bar.layer = engine::SortingLayers::value("UI");
    picture(bar, "rect", {9.2f, 1.9f}, palette::navy);
    auto& badge = node(bar, "LevelBadge", {-3.75f, 0.42f});
    picture(badge, "button_round", {0.9f, 0.9f}, palette::gold);
    icon(badge, "icon_star", {0, 0.02f}, 0.7f, Color::hex(0xFFE58A));
    ui.lblLevel = &text(node(badge, "lblLevel", {0, 0.02f}), "1", 20, palette::ink, true);
    ui.lblUserName =
        &text(node(bar, "lblUserName", {-3.15f, 0.6f}), "Player", 20, palette::white, true, TextAlign::Left);
    auto& levelBack = node(bar, "LevelBar", {-1.65f, 0.2f});
    picture(levelBack, "pill", {3.0f, 0.26f}, palette::navyLight);
    ui.imgLevelBar = &picture(node(levelBack, "imgLevelBar", {0, 0}), "pill", {3.0f, 0.26f}, palette::levelGreen, 1);
    ui.imgLevelBar->fillAmount = 0;

    auto& account = button(bar, "btnAccount", {3.8f, 0.42f}, {0.85f, 0.85f}, "button_round", palette::teal,
                           [&ui] { ui.openDialogMenu(); });
    icon(account.gameObject(), "icon_person", {0, 0.02f}, 0.5f);

    auto& goldPill = node(bar, "GoldPill", {-2.1f, -0.5f});
    picture(goldPill, "pill", {3.8f, 0.62f}, palette::navyLight);
    icon(goldPill, "icon_coin", {-1.6f, 0}, 0.58f, palette::white);
    gc.lblTotalGold = &text(node(goldPill, "lblTotalGold", {0.15f, 0}), "0", 22, palette::gold, true);

    auto& dederPill = node(bar, "DEderPill", {2.1f, -0.5f});
    picture(dederPill, "pill", {3.8f, 0.62f}, palette::navyLight);
    icon(dederPill, "icon_diamond", {-1.6f, 0}, 0.58f, palette::white);
    auto& dederLabel = text(node(dederPill, "lblTotalDEder", {0.15f, 0}), "0.00000", 22, palette::diamond, true);
    gc.lblTotalDEder = &dederLabel;
    ui.lblTotalDEder = &dederLabel;
}

// The road as drawn; the cars' loop (the board's) runs on its asphalt.
void buildRoad(GameObject& root, GameController& gc, const BoardLayout& layout) {
    auto& road = node(root, "Road", layout.roadCentre);
    road.layer = engine::SortingLayers::value("Board");
    const Vec2 asphalt{2 * layout.roadLane.x + layout.roadWidth, 2 * layout.roadLane.y + layout.roadWidth};
    picture(node(road, "Verge", {0, 0}), "round", {asphalt.x + 0.3f, asphalt.y + 0.3f}, palette::grassDark);
    picture(node(road, "Asphalt", {0, 0}), "pill", asphalt, palette::asphalt, 1);
    picture(node(road, "Field", {0, 0}), "pill", {asphalt.x - 2 * layout.roadWidth, asphalt.y - 2 * layout.roadWidth},
            palette::grass, 2);
    for (int i = 0; i < 7; ++i)
        for (float y : {layout.roadLane.y, -layout.roadLane.y})
            picture(node(road, "Dash", {-2.4f + 0.8f * static_cast<float>(i), y}), "pill", {0.36f, 0.07f},
                    {1, 1, 1, 0.75f}, 3);
    for (Vec2 p : {Vec2{-2.3f, 0.5f}, Vec2{-1.7f, -0.45f}, Vec2{2.1f, 0.55f}, Vec2{2.5f, -0.4f}})
        picture(node(road, "Tree", p), "tree", {0.8f, 0.8f}, palette::white, 4);

    auto& perSec = node(road, "lblTotalGoldPerSec", {0.2f, 0});
    gc.lblTotalGoldPerSec = &text(perSec, "0/s", 26, palette::white, true);
    auto& layer = perSec.addComponent<TextSortingLayer>();
    layer.layerName = "Text";
    layer.sortingOrder = 5;
    icon(road, "icon_coin", {-0.75f, 0}, 0.5f).layer = engine::SortingLayers::value("Text");
}

// The board's panel; the slots, bin, road cars and purchase button come from buildBoard.
void buildBoardArea(GameObject& root, GameController& gc, const BoardLayout& layout) {
    auto& board = node(root, "Board", {0, layout.gridCentre.y * layout.uiScale});
    board.layer = engine::SortingLayers::value("Board");
    picture(board, "panel", {8.7f, 3.9f}, palette::cream);
    ::buildBoard(root.world(), gc, layout, &root);
}

void buildBottom(GameObject& root, UIController& ui) {
    auto& bottom = node(root, "BottomBar", {0, 0});
    bottom.layer = engine::SortingLayers::value("UI");
    picture(node(bottom, "Nav", {0, -6.95f}), "rect", {9.2f, 2.3f}, palette::navy);
    struct Nav {
        const char* name;
        const char* caption;
        const char* art;
        Color color;
        std::function<void()> open;
    };
    const Nav navs[] = {
        {"btnSpin", "SPIN", "icon_wheel", palette::pink, [&ui] { ui.openDialogSpin(); }},
        {"btnShop", "SHOP", "icon_shop", palette::blue, [&ui] { ui.openDialogShop(); }},
        {"btnTop", "TOP", "icon_trophy", palette::purple, [&ui] { ui.openDialogTop(); }},
        {"btnMenu", "MENU", "icon_person", palette::teal, [&ui] { ui.openDialogMenu(); }},
    };
    for (int i = 0; i < 4; ++i) {
        const float x = -3.3f + 2.2f * static_cast<float>(i);
        auto& b = button(bottom, navs[i].name, {x, -6.7f}, {1.9f, 1.35f}, "button", navs[i].color, navs[i].open);
        icon(b.gameObject(), navs[i].art, {0, 0.17f}, 0.72f);
        text(node(b.gameObject(), "lblCaption", {0, -0.43f}), navs[i].caption, 15, palette::white, true);
    }
}

void buildDialogs(GameObject& root, GameController& gc, UIController& ui) {
    ui.dialogSpin = &dialog(root, {"dialogSpin", "LUCKY SPIN", palette::pink, {8, 10}, "icon_wheel"},
                            [&ui] { ui.closeDialogSpin(); });
    ui.dialogShop =
        &dialog(root, {"dialogShop", "CAR SHOP", palette::blue, {8, 11}, "icon_shop"}, [&ui] { ui.closeDialogShop(); });
    ui.dialogTop = &dialog(root, {"dialogTop", "LEADERBOARD", palette::purple, {8, 11}, "icon_trophy"},
                           [&ui] { ui.closeDialogTop(); });

    auto& menu = dialog(root, {"dialogMenu", "ACCOUNT", palette::teal, {8, 10}, ""}, [&ui] { ui.closeDialogMenu(); });
    ui.dialogMenu = &menu;
    icon(menu, "icon_person", {0, 2.6f}, 1.3f, palette::teal);
    ui.lblUserNameInMenu = &text(node(menu, "lblUserNameInMenu", {0, 1.5f}), "Player", 26, palette::ink, true);
    ui.lblLevelInMenu = &text(node(menu, "lblLevelInMenu", {0, 0.9f}), "1", 20, palette::ink);
    auto& barBack = node(menu, "BarInMenu", {0, 0.35f});
    picture(barBack, "pill", {5, 0.3f}, palette::slot);
    ui.lblBarInMenu = &picture(node(barBack, "lblBarInMenu", {0, 0}), "pill", {5, 0.3f}, palette::levelGreen, 1);
    ui.lblBarInMenu->fillAmount = 0;
    auto& bind = button(menu, "btBindAccount", {0, -1.0f}, {4.4f, 0.95f}, "button_pill", palette::orange,
                        [&ui] { ui.openDialogBindAccount(); });
    text(node(bind.gameObject(), "lblBind", {0, 0.03f}), "BIND ACCOUNT", 20, palette::white, true);
    bind.gameObject().setActive(false);  // shown to guests only
    ui.btBindAccount = &bind.gameObject();

    auto& reward = dialog(root, {"dialogRewardMergeCar", "NEW VIP CAR!", palette::gold, {7, 6.5f}, "xe_30"});
    ui.dialogRewardMergeCar = &reward;
    auto& trail = node(reward, "lblTrail", {0, -2.2f});
    trail.addComponent<Trailer>().lblDEder = &text(trail, "20", 22, palette::ink, true);

    auto& money = dialog(root, {"dialogNotEnoughMoney", "NOT ENOUGH GOLD", palette::orange, {7, 5.2f}, ""});
    ui.dialogNotEnoughMoney = &money;
    auto closeMoney = [&money] { UIScaleAnimation::closeDialog(&money); };
    icon(money, "icon_coin", {0, 0.75f}, 1.2f);
    auto& moneyText = text(node(money, "lblMessage", {0, -0.4f}), "You need more gold for this car.", 20, palette::ink);
    moneyText.wrapWidth = 6;
    auto& ok = button(money, "btnOk", {0, -1.6f}, {3, 0.9f}, "button_pill", palette::teal, closeMoney);
    text(node(ok.gameObject(), "lblOk", {0, 0.03f}), "OK", 22, palette::white, true);

    auto& offline = dialog(root, {"dialogGoldOffline", "WELCOME BACK", palette::gold, {7, 6}, "icon_coin"});
    ui.dialogGoldOffline = &offline;
    auto& countDown = node(offline, "lblCountDown", {0, -2.0f});
    countDown.addComponent<Decrease>().lblDEder = &text(countDown, "1000", 22, palette::ink, true);

    auto& bindDialog = dialog(root, {"dialogBindAccount", "BIND ACCOUNT", palette::teal, {8, 8}, ""},
                              [&ui] { ui.closeDialogBindAccount(); });
    ui.dialogBindAccount = &bindDialog;
    textField(bindDialog, "inputEmail", {0, 1.6f}, 6.4f, "E-mail");
    textField(bindDialog, "inputPassword", {0, 0.3f}, 6.4f, "Password", true);

    auto& logout = dialog(root, {"dialogConfirmLogoutGuest", "LOG OUT?", palette::red, {7, 5.2f}, ""},
                          [&ui] { ui.closeDialogLogoutGuest(); });
    ui.dialogConfirmLogoutGuest = &logout;
    auto& question = text(node(logout, "lblMessage", {0, 0.5f}), "Log out of the guest account?", 20, palette::ink);
    question.wrapWidth = 6;
    auto& cancel = button(logout, "btnCancel", {-1.6f, -1.3f}, {2.8f, 0.9f}, "button_pill", palette::teal,
                          [&ui] { ui.closeDialogLogoutGuest(); });
    text(node(cancel.gameObject(), "lblCancel", {0, 0.03f}), "CANCEL", 20, palette::white, true);
    auto& confirm = button(logout, "btnConfirm", {1.6f, -1.3f}, {2.8f, 0.9f}, "button_pill", palette::red,
                           [&ui] { ui.logoutGuest(); });
    text(node(confirm.gameObject(), "lblConfirm", {0, 0.03f}), "LOG OUT", 20, palette::white, true);

    // Closed by the code that opened it, when its wait ends.
    auto& loading = waitingOverlay(root, "dialogLoading", "Loading...");
    ui.dialogLoading = &loading;
    gc.dialogLoading = &loading;
}

void buildGamePlay(engine::World& world) {
    defineLayers();
    camera(world);

    auto& scene = world.createObject("Scene");
    picture(node(scene, "Background", {0, 0}), "rect", {12, 22}, palette::grass);

    auto& hub = node(scene, "GameController", {0, 0});
    hub.tag = MyConstant::TAG_GAME_CONTROLLER;
    auto& gc = hub.addComponent<GameController>();
    auto& uiObject = node(scene, "UIController", {0, 0});
    auto& ui = uiObject.addComponent<UIController>();
    ui.gameController = &gc;
    gc.uiController = &ui;

    const BoardLayout layout;
    buildRoad(scene, gc, layout);
    buildBoardArea(scene, gc, layout);
    buildTopBar(scene, gc, ui);
    buildBottom(scene, ui);
    ui.toastMessage = &toast(scene, -5.45f);
    buildDialogs(scene, gc, ui);
    ui.fadeInObject = &fadeIn(scene);
}

}  // namespace

void registerGameScenes(engine::World& world) { world.registerScene("GamePlay", buildGamePlay); }
