// The popup of the gold earned while the game was closed: one glance at phone
// size, so the amount is large and the coin says what it is.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "engine/ui/sprite.h"
#include "features/dialog_gold_offline.h"
#include "shell/ui_controller.h"

using namespace scenekit;

void installGoldOffline(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    DialogLook look{"DialogGoldOffline", "WELCOME BACK", palette::gold, {7.2f, 6.4f}, ""};
    look.closeButton = false;  // it closes itself after 3 s
    auto& offline = dialog(parts.root, look);
    ui.dialogGoldOffline = &offline;
    auto& popup = offline.addComponent<DialogGoldOffline>();

    auto& away = text(node(offline, "lblWhileAway", {0, 1.75f}), "While you were away", 24, palette::ink, true);
    away.wrapWidth = 6.4f;
    popup.iconEarned = icon(offline, "icon_coin", {0, 0.45f}, 1.7f).getComponent<engine::Sprite>();
    auto& earned = text(node(offline, "lblEarned", {0, -0.6f}), "your cars earned", 20, palette::ink);
    earned.wrapWidth = 6.4f;
    popup.lblEarned = &earned;
    popup.lblCoinAmount = &text(node(offline, "lblCoinAmount", {0, -1.45f}), "0 Gold", 42, palette::orange, true);
    auto& deder = node(offline, "lblDEderAmount", {0, -2.45f});
    popup.lblDEderAmount = &text(deder, "", 22, palette::blue, true);
    deder.setActive(false);  // only when VIP cars earned something
}
