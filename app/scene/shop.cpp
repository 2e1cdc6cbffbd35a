// The car shop's dialog.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "shell/ui_controller.h"

using namespace scenekit;

void installShop(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    ui.dialogShop = &dialog(parts.root, {"dialogShop", "CAR SHOP", palette::blue, {8, 11}, "icon_shop"},
                            [&ui] { ui.closeDialogShop(); });
    checkWiring("installShop", {{"UIController", "dialogShop", ui.dialogShop}});
}
