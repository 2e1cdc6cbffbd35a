// The screen controller's own parts: the toast, the loading wait and the fade-in.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "core/game_controller.h"
#include "shell/ui_controller.h"

using namespace scenekit;

void installToast(GameSceneParts& parts) { parts.uiController.toastMessage = &toast(parts.root, -5.45f); }

void installGameOverlays(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    // Closed by the code that opened it, when its wait ends.
    auto& loading = waitingOverlay(parts.root, "dialogLoading", "Loading...");
    ui.dialogLoading = &loading;
    parts.gameController.dialogLoading = &loading;
    ui.fadeInObject = &fadeIn(parts.root);
}
