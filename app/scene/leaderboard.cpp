// The leaderboard's dialog.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "shell/ui_controller.h"

using namespace scenekit;

void installLeaderboard(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    ui.dialogTop = &dialog(parts.root, {"dialogTop", "LEADERBOARD", palette::purple, {8, 11}, "icon_trophy"},
                           [&ui] { ui.closeDialogTop(); });
    checkWiring("installLeaderboard", {{"UIController", "dialogTop", ui.dialogTop}});
}
