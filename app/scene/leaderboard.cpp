// The leaderboard's dialog: the top DEder holders and the VIP car statistics,
// one tab each.
#include "app/scene/account_menu.h"
#include "app/scene/installers.h"
#include "features/dialog_top.h"
#include "features/row_car_statistic.h"
#include "features/row_top_deder.h"
#include "shell/ui_controller.h"

using namespace scenekit;

namespace {

constexpr Vec2 kSize{8.4f, 12.6f};
// The list area when nothing is kept free under it. page() shortens it for the first tab and
// MyRank is placed against its bottom edge, so a new height moves both.
constexpr Vec2 kViewport{7.6f, 9.0f};
constexpr float kTopRowHeight = 0.85f;
constexpr float kStatisticRowHeight = 0.9f;

// The rank, the name (cut short before the amount's widest form) and the amount.
RowTopDEder& topRowParts(GameObject& row) {
    // Shared by the list's rows and the separate MyRank row, so a change here shows in both.
    // MyRank needs the component that is returned; topRow() hands back the object instead.
    auto& r = row.addComponent<RowTopDEder>();
    auto& lit = node(row, "highlight", {0, 0});
    picture(lit, "round", {7.3f, kTopRowHeight - 0.12f}, Color::hex(0xFFD85C), 1);
    lit.setActive(false);
    r.highlight = &lit;
    r.lblNo = &text(node(row, "lblNo", {-3.15f, 0}), "", 17, palette::purple, true);
    r.lblNo->sortingOrder = 2;
    r.lblName = &text(node(row, "lblName", {-2.55f, 0}), "", 18, palette::ink, false, engine::TextAlign::Left);
    // From -2.55 the name may run to 1.15, which leaves 2.3 units for the amount, as that grows
    // leftwards from 3.45.
    r.lblName->maxWidth = 3.7f;
    r.lblName->sortingOrder = 2;
    r.lblDEderAmount =
        &text(node(row, "lblDEderAmount", {3.45f, 0}), "", 18, palette::blue, true, engine::TextAlign::Right);
    r.lblDEderAmount->sortingOrder = 2;
    return r;
}

GameObject& topRow(engine::World& world, GameObject* parent) {
    auto& row = listRow(world, parent, "RowTopDEder", kTopRowHeight);
    topRowParts(row);
    return row;
}

GameObject& statisticRow(engine::World& world, GameObject* parent) {
    auto& row = listRow(world, parent, "RowCarStatistic", kStatisticRowHeight);
    auto& r = row.addComponent<RowCarStatistic>();
    r.iconCar = &picture(node(row, "iconCar", {-2.9f, 0}), "xe_31", {0.8f, 0.8f}, palette::white);
    r.lblLevel = &text(node(row, "lblLevel", {-2.2f, 0}), "", 20, palette::ink, true, engine::TextAlign::Left);
    r.lblAmount = &text(node(row, "lblAmount", {3.45f, 0}), "", 20, palette::purple, true, engine::TextAlign::Right);
    return row;
}

// A page of the dialog: its column captions over its list, which keeps `below` free under it.
engine::ScrollList& page(GameObject& group, const char* list, const char* first, const char* second, float rowHeight,
                         float below = 0) {
    auto& columns = node(group, "Columns", {0, 3.95f});
    text(node(columns, "lblFirst", {-2.55f, 0}), first, 14, palette::navyLight, true, engine::TextAlign::Left);
    text(node(columns, "lblSecond", {3.45f, 0}), second, 14, palette::navyLight, true, engine::TextAlign::Right);
    // Half of `below` goes on the centre and all of it comes off the height, so the top edge stays
    // at 3.75, just under the captions. With 0 the list runs down to -5.25; with 0.95 its centre
    // is -0.275, its height 8.05 and its bottom -4.3.
    return scrollList(group, list, {0, -0.75f + below / 2}, {kViewport.x, kViewport.y - below}, rowHeight);
}

}  // namespace

void installLeaderboard(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    auto& object =
        dialog(parts.root, {"DialogTop", "LEADERBOARD", palette::purple, kSize, ""}, [&ui] { ui.closeDialogTop(); });
    ui.dialogTop = &object;
    auto& top = object.addComponent<DialogTop>();
    top.uiController = &ui;
    // Takes the value held now, so the loading overlay has to be set on the UI controller before
    // this installer runs.
    top.dialogLoading = ui.dialogLoading;

    auto& groupTop = node(object, "groupTop", {0, 0});
    top.groupTop = &groupTop;
    top.gridTop200 = &page(groupTop, "gridTop200", "PLAYER", "DEDER", kTopRowHeight, kTopRowHeight + 0.1f);
    top.topRowPrefab = [](engine::World& w, GameObject* under) -> GameObject& { return topRow(w, under); };
    // The player's own place, under the list, when the list does not reach it.
    auto& mine = listRow(parts.world, &groupTop, "MyRank", kTopRowHeight);
    // Sits in the strip the list leaves free: -0.75 - 4.5 + 0.425 = -4.825, so the row spans -5.25
    // to -4.4, 0.1 below the list's bottom at -4.3.
    mine.transform().localPosition = {0, -0.75f - kViewport.y / 2 + kTopRowHeight / 2, 0};
    top.myRankRow = &topRowParts(mine);
    mine.setActive(false);
    top.gameController = &parts.gameController;
    auto& groupStatistic = node(object, "groupStatistic", {0, 0});
    top.groupStatistic = &groupStatistic;
    top.gridStatistic = &page(groupStatistic, "gridStatistic", "VIP CAR", "ON THE ROADS", kStatisticRowHeight);
    top.carStatisticRowPrefab = [](engine::World& w, GameObject* under) -> GameObject& {
        return statisticRow(w, under);
    };
    // Matches the toggles' starting values below, as changeTab() is not called here to bring them
    // in line.
    groupStatistic.setActive(false);

    // Two tabs, one of them always selected: selecting one releases the other.
    auto& tabTop = toggle(object, "toggleTop", {-1.9f, 4.85f}, {3.6f, 0.85f}, "TOP 200", palette::purple, true);
    auto& tabStatistic =
        toggle(object, "toggleStatistic", {1.9f, 4.85f}, {3.6f, 0.85f}, "VIP CARS", palette::purple, false);
    top.toggleTop = &tabTop;
    top.toggleStatistic = &tabStatistic;
    // Builds one tab's handler. top, self and other refer to scene objects, not to locals, so the
    // handlers outlast this function for as long as those objects live.
    auto select = [&top](engine::Toggle& self, engine::Toggle& other) {
        return [&top, &self, &other](bool on) {
            if (!on) {
                self.set(true, false);  // a second press on the selected tab keeps it
                return;
            }
            // Has to happen without the other tab's handler running: it would take the switch-off
            // as a second press and turn itself on again. When changeTab() is called, this tab is
            // on and the other off.
            other.set(false, false);
            top.changeTab();
        };
    };
    tabTop.onValueChanged.subscribe(&top, select(tabTop, tabStatistic));
    tabStatistic.onValueChanged.subscribe(&top, select(tabStatistic, tabTop));
}
