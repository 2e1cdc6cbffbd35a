// The level-up popup: a ribbon with a star between the road and the board.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "core/game_controller.h"
#include "engine/ui/render.h"
#include "shell/level_up_popup.h"
#include "shell/ui_scale_animation.h"

using namespace scenekit;

void installLevelUp(GameSceneParts& parts) {
    auto& holder = node(parts.root, "LevelUp", {0, 0});
    auto& popup = holder.addComponent<LevelUpPopup>();
    popup.gameController = &parts.gameController;

    auto& dialog = node(holder, "DialogLevelUp", {0, 0.9f});
    dialog.layer = engine::SortingLayers::value("Dialog");
    dialog.addComponent<UIScaleAnimation>().animatedObject = &dialog;
    picture(node(dialog, "Ribbon", {0, 0}), "button_pill", {5.6f, 1.3f}, palette::purple);
    icon(dialog, "star", {-2.15f, 0.08f}, 1.0f, palette::gold);
    icon(dialog, "star", {2.15f, 0.08f}, 1.0f, palette::gold);
    popup.lblLevelUp = &text(node(dialog, "lblLevelUp", {0, 0.04f}), "Level 2!", 34, palette::white, true);
    popup.dialogLevelUp = &dialog;
    dialog.setActive(false);
}
