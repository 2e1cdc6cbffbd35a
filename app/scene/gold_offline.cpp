// The popup of the gold earned while the game was closed.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "shell/decrease.h"
#include "shell/ui_controller.h"

using namespace scenekit;

void installGoldOffline(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    auto& offline = dialog(parts.root, {"dialogGoldOffline", "WELCOME BACK", palette::gold, {7, 6}, "icon_coin"});
    ui.dialogGoldOffline = &offline;
    auto& countDown = node(offline, "lblCountDown", {0, -2.0f});
    auto& decrease = countDown.addComponent<Decrease>();
    decrease.lblDEder = &text(countDown, "1000", 22, palette::ink, true);
    checkWiring("installGoldOffline", {{"UIController", "dialogGoldOffline", ui.dialogGoldOffline},
                                       {"Decrease", "lblDEder", decrease.lblDEder}});
}
