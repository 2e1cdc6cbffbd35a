// The car shop's dialog: the two balances and one row per level in a
// scrolling list, each with its car, production, price and buttons.
#include <string>

#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "core/game_controller.h"
#include "engine/ui/scroll_list.h"
#include "features/dialog_shop.h"
#include "features/shop_car_row.h"
#include "shell/ui_controller.h"

using namespace scenekit;

namespace {

// Levels run from 1 to 30, and buildRow turns the level into the picture name, so each level up to
// this number needs its own "xe_" picture.
constexpr int kRows = 30;
// Serves both as the list's row spacing and, less 0.12, as the height of a row's panel, so
// neighbouring panels keep a gap of 0.12.
constexpr float kRowHeight = 1.5f;

// Returns the pill and not a label: the caller hangs its own number on it, right of the icon.
// Placed at x = -1.95 and 1.95, two pills of width 3.7 leave 0.2 between them.
GameObject& balancePill(GameObject& parent, const std::string& name, float x, const std::string& art) {
    auto& pill = node(parent, name, {x, 4.95f});
    picture(pill, "pill", {3.7f, 0.7f}, palette::navy);
    icon(pill, art, {-1.5f, 0}, 0.52f);
    return pill;
}

// Builds one row and hands its parts to the row's ShopCarRow by pointer. Both button handlers hold
// that component by reference, so it must stay at its address for as long as the buttons can be
// clicked.
void buildRow(engine::ScrollList& list, int level, DialogShop& shop, GameController& gc) {
    const std::string n = std::to_string(level);
    auto& row = list.addRow("ShopCarRow" + n);
    auto& r = row.addComponent<ShopCarRow>();
    r.gameController = &gc;
    r.dialogShop = &shop;
    // Must be set before the advert button is built, because the setActive call below reads it.
    r.canPurchaseWithAds = true;
    picture(row, "round", {7.7f, kRowHeight - 0.12f}, Color::hex(0xFFF6E3));
    auto& iconCar = node(row, "iconCar", {-3.05f, 0});
    r.iconCar = &picture(iconCar, "xe_" + n, {1.25f, 1.25f}, palette::white, 1);
    r.lblCarName = &text(node(row, "lblCarName", {-2.25f, 0.28f}), "LEVEL " + n + " CAR", 18, palette::ink, true,
                         engine::TextAlign::Left);
    r.lblCarPower =
        &text(node(row, "lblCarPower", {-2.25f, -0.3f}), "", 17, palette::orange, true, engine::TextAlign::Left);

    // Spans x from 0.65 to 2.95; the advert button starts at about 3.06, so the two do not touch.
    auto& buy = button(row, "btnShopBuy" + n, {1.8f, 0}, {2.3f, 0.95f}, "button_pill", palette::gold,
                       [&r] { r.purchaseCarWithGold(); });
    icon(buy.gameObject(), "icon_coin", {-0.76f, 0.02f}, 0.5f);
    r.lblCarPrice = &text(node(buy.gameObject(), "lblCarPrice", {0.25f, 0.02f}), "", 18, palette::ink, true);
    r.btnPurchaseCar = &buy.gameObject();

    auto& ad = button(row, "btnShopAd" + n, {3.48f, 0}, {0.85f, 0.85f}, "button_round", palette::teal,
                      [&r] { r.purchaseCarWithAd(); });
    icon(ad.gameObject(), "icon_play", {0.04f, 0.02f}, 0.4f);
    r.btnPurchaseCarAds = &ad.gameObject();
    r.btnPurchaseCarAds->setActive(r.canPurchaseWithAds);

    // Reaches from x = 0.6 to 4.0 and so covers both buttons when shown. It is built after them
    // and starts hidden.
    auto& lock = node(row, "ShopLock" + n, {2.3f, 0});
    picture(lock, "pill", {3.4f, 0.95f}, Color::hex(0x8C93A8));
    icon(lock, "icon_lock", {0, 0.02f}, 0.62f, palette::white);
    lock.setActive(false);
    r.btnLock = &lock;
}

}  // namespace

void installShop(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    auto& gc = parts.gameController;
    auto& d = dialog(parts.root, {"DialogShop", "CAR SHOP", palette::blue, {8.6f, 13.0f}, ""},
                     [&ui] { ui.closeDialogShop(); });
    ui.dialogShop = &d;
    auto& shop = d.addComponent<DialogShop>();
    shop.gameController = &gc;

    shop.lblGoldInShop = &text(node(balancePill(d, "GoldBalance", -1.95f, "icon_coin"), "lblGoldInShop", {0.2f, 0}),
                               "0", 21, palette::gold, true);
    shop.lblTotalDEderInShop =
        &text(node(balancePill(d, "DEderBalance", 1.95f, "icon_diamond"), "lblTotalDEderInShop", {0.2f, 0}), "0.00000",
              21, palette::diamond, true);

    auto& listObject = node(d, "ShopList", {0, -0.75f});
    auto& list = listObject.addComponent<engine::ScrollList>();
    // At 1.5 a row, about seven of the 30 rows fit in the height of 10.6; the rest are reached by
    // scrolling.
    list.viewportSize = {8.0f, 10.6f};
    list.rowHeight = kRowHeight;
    // The rows take a reference to shop, so the DialogShop component has to exist before this
    // loop.
    for (int level = 1; level <= kRows; ++level) buildRow(list, level, shop, gc);
    shop.gridListCarInShop = &list;
}
