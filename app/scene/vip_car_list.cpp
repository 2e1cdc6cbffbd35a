// The account menu's list of the player's VIP cars.
#include "app/scene/account_menu.h"
#include "app/scene/installers.h"
#include "core/game_controller.h"
#include "features/dialog_menu.h"
#include "features/row_user_vip_car.h"
#include "features/your_car_sub_menu.h"
#include "shell/ui_controller.h"

using namespace scenekit;

namespace {
// Used twice, as the height each row is built with and as the spacing handed to scrollList.
// Keeping one constant stops rows from overlapping or drifting apart.
constexpr float kRowHeight = 1.2f;

GameObject& vipCarRow(engine::World& world, GameObject* parent) {
    auto& row = listRow(world, parent, "RowUserVipCar", kRowHeight);
    auto& r = row.addComponent<RowUserVipCar>();
    r.iconCar = &picture(node(row, "iconCar", {-2.9f, 0}), "xe_31", {1.0f, 1.0f}, palette::white);
    r.lblLevel = &text(node(row, "lblLevel", {-2.1f, 0}), "Lv.", 22, palette::ink, true, engine::TextAlign::Left);
    text(node(row, "lblTimeCaption", {3.35f, 0.25f}), "time left", 13, palette::navyLight, false,
         engine::TextAlign::Right);
    r.lblTimeLeft =
        &text(node(row, "lblTimeLeft", {3.35f, -0.13f}), "", 20, palette::purple, true, engine::TextAlign::Right);
    return row;
}
}  // namespace

// The account menu has to be built first: when accountMenu gives null, nothing is created and
// ui.yourCarSubMenu keeps the value it had.
void installVipCarList(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    DialogMenu* menu = accountMenu(parts);
    if (!menu) {
        return;
    }
    auto [object, bg] = submenu(*menu, "YourCarSubMenu", "MY VIP CARS");
    menu->yourCarMenu = &object;
    auto& list = object.addComponent<YourCarSubMenu>();
    list.gameController = &parts.gameController;
    list.lblTotalCar = &text(node(bg, "lblTotalCar", {0, 3.75f}), "Total : 0 cars", 18, palette::navyLight, true);
    list.gridCar = &scrollList(bg, "gridCar", {0, -0.6f}, {7.4f, 8.2f}, kRowHeight);
    // The list receives a builder, not a finished row: each call makes a new row under the object
    // passed in. The lambda captures nothing, so it does not depend on locals of this function
    // after it returns.
    list.rowVipCarPrefab = [](engine::World& w, GameObject* under) -> GameObject& { return vipCarRow(w, under); };
    ui.yourCarSubMenu = &list;
}
