// The level-up popup: a ribbon with a star between the road and the board.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "core/game_controller.h"
#include "engine/ui/render.h"
#include "engine/ui/text_fit.h"
#include "shell/level_up_popup.h"
#include "shell/ui_scale_animation.h"

using namespace scenekit;

void installLevelUp(GameSceneParts& parts) {
    auto& holder = node(parts.root, "LevelUp", {0, 0});
    // The component sits on the holder, which stays active, while the ribbon object below is the
    // one switched off, so hiding the popup does not switch off the object that carries its code.
    auto& popup = holder.addComponent<LevelUpPopup>();
    popup.gameController = &parts.gameController;

    auto& dialog = node(holder, "DialogLevelUp", {0, 0.9f});
    dialog.layer = engine::SortingLayers::value("Dialog");
    dialog.addComponent<UIScaleAnimation>().animatedObject = &dialog;
    auto& ribbon = picture(node(dialog, "Ribbon", {0, 0}), "button_pill", {5.6f, 1.3f}, palette::purple);
    dialog.addComponent<engine::TextFit>().frame = &ribbon;
    // At size 1.0 the stars' inner edges lie at -1.65 and 1.65, which leaves 3.3 units for the
    // caption, and their outer edges stay 0.15 inside the 5.6 wide ribbon.
    icon(dialog, "star", {-2.15f, 0.08f}, 1.0f, palette::gold);
    icon(dialog, "star", {2.15f, 0.08f}, 1.0f, palette::gold);
    popup.lblLevelUp = &text(node(dialog, "lblLevelUp", {0, 0.04f}), "Level 2!", 34, palette::white, true);
    popup.lblLevelUp->oneLine = true;  // between the stars at any text size
    popup.dialogLevelUp = &dialog;
    dialog.setActive(false);
}
