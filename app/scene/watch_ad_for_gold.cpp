// The dialog of gold for an advert: the watches left and the watch button.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "core/game_controller.h"
#include "features/dialog_watch_ad_for_gold.h"
#include "shell/ui_controller.h"

using namespace scenekit;

void installWatchAdForGold(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    // No onClose is passed and the look keeps closeButton at true, so dialog() adds a close button
    // that runs its own closing animation.
    auto& d = dialog(parts.root, {"DialogWatchAdForGold", "FREE GOLD", palette::orange, {7.2f, 6.6f}, ""});
    ui.dialogWatchAdForGold = &d;
    auto& watch = d.addComponent<DialogWatchAdForGold>();
    watch.gameController = &parts.gameController;

    icon(d, "icon_coin", {0, 1.3f}, 1.5f);
    auto& what = text(node(d, "lblWhat", {0, 0.05f}), "Watch a short advert for a pile of gold", 20, palette::ink);
    // 6.2 units in a panel 7.2 wide leave half a unit free on either side.
    what.wrapWidth = 6.2f;
    watch.lblWatchTime = &text(node(d, "lblWatchTime", {0, -0.85f}), "10/10", 24, palette::orange, true);
    // The handler keeps a reference to the component, which sits on the dialog that is also the
    // button's parent, so the two share one owner.
    auto& b = button(d, "btnWatchAdActive", {0, -2.1f}, {3.6f, 1.0f}, "button_pill", palette::teal,
                     [&watch] { watch.watchAds(); });
    icon(b.gameObject(), "icon_play", {-1.2f, 0.03f}, 0.46f);
    text(node(b.gameObject(), "lblWatch", {0.25f, 0.03f}), "WATCH", 22, palette::white, true);
    watch.btnWatchAdActive = &b.gameObject();
    watch.lblRefill = &text(node(d, "lblRefill", {0, -1.5f}), "", 17, palette::ink);
    // Switches off the label's own object alone; the counter and the button stay as they are.
    watch.lblRefill->gameObject().setActive(false);
}
