// The popup of a VIP car gifted after a merge: the car and its level, closed
// by itself after 3 seconds.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "features/popup_reward.h"
#include "shell/trailer.h"
#include "shell/ui_controller.h"

using namespace scenekit;

// Builds the merge dialog and fills a PopupReward with a car picture and a wrapping text line, and
// a Trailer with a label of its own. The UI controller gets the dialog's address. The check at the
// end reads the bound fields back, so it must follow the assignments.
void installMergeReward(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    auto& reward = dialog(parts.root, {"dialogRewardMergeCar", "NEW VIP CAR!", palette::gold, {7, 6.5f}, ""});
    ui.dialogRewardMergeCar = &reward;
    // The lucky spin's popup uses the same component but also binds dialogSpin, the gold and DEder
    // icons and more. Those are not set here, so code serving both popups must not count on them.
    auto& popup = reward.addComponent<PopupReward>();
    popup.iconCar = &node(reward, "iconCar", {0, 0.55f});
    picture(*popup.iconCar, "xe_31", {2.6f, 2.6f}, palette::white, 1);
    auto& carText = text(node(reward, "lblAmountOrCarLevel", {0, -1.3f}), "", 22, palette::ink, true);
    carText.wrapWidth = 6;
    popup.lblAmountOrCarLevel = &carText;
    auto& trail = node(reward, "lblTrail", {0, -2.3f});
    auto& trailer = trail.addComponent<Trailer>();
    trailer.lblDEder = &text(trail, "20", 22, palette::ink, true);
    checkWiring("installMergeReward", {{"UIController", "dialogRewardMergeCar", ui.dialogRewardMergeCar},
                                       {"PopupReward", "iconCar", popup.iconCar},
                                       {"PopupReward", "lblAmountOrCarLevel", popup.lblAmountOrCarLevel},
                                       {"Trailer", "lblDEder", trailer.lblDEder}});
}
