// The dialog shown when gold is short for a purchase.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "shell/ui_controller.h"
#include "shell/ui_scale_animation.h"

using namespace scenekit;

void installNotEnoughMoney(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    auto& money = dialog(parts.root, {"dialogNotEnoughMoney", "NOT ENOUGH GOLD", palette::orange, {7, 5.2f}, ""});
    ui.dialogNotEnoughMoney = &money;
    // Refers to the dialog object itself, not to a local, so the copies kept by both buttons still
    // work after this function returns.
    auto closeMoney = [&money] { UIScaleAnimation::closeDialog(&money); };
    icon(money, "icon_coin", {0, 0.75f}, 1.2f);
    auto& moneyText = text(node(money, "lblMessage", {0, -0.4f}), "You need more gold for this car.", 20, palette::ink);
    moneyText.wrapWidth = 6;
    auto& ok = button(money, "btnOk", {-1.75f, -1.6f}, {2.6f, 0.9f}, "button_pill", palette::teal, closeMoney);
    text(node(ok.gameObject(), "lblOk", {0, 0.03f}), "OK", 22, palette::white, true);
    // The play icon and the caption side by side, neither over the other.
    auto& watch = button(money, "btnWatchAdForGold", {1.65f, -1.6f}, {3.3f, 0.9f}, "button_pill", palette::orange,
                         [&ui, closeMoney] {
                             // The closing is started before the advert dialog is asked for, so
                             // the two are not left open together.
                             closeMoney();
                             ui.openDialogWatchAdForGold();
                         });
    // The icon covers -1.41 to -0.99 of a button whose left edge is at -1.65, and the caption is
    // centred at 0.25 instead of 0 to keep clear of it.
    icon(watch.gameObject(), "icon_play", {-1.2f, 0.03f}, 0.42f);
    text(node(watch.gameObject(), "lblWatch", {0.25f, 0.03f}), "FREE GOLD", 18, palette::white, true);
}
