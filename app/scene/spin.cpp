// The lucky spin's dialog.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "shell/ui_controller.h"

using namespace scenekit;

void installSpin(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    ui.dialogSpin = &dialog(parts.root, {"dialogSpin", "LUCKY SPIN", palette::pink, {8, 10}, "icon_wheel"},
                            [&ui] { ui.closeDialogSpin(); });
    checkWiring("installSpin", {{"UIController", "dialogSpin", ui.dialogSpin}});
}
