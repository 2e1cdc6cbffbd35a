// The popup of a VIP car gifted after a merge.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "shell/trailer.h"
#include "shell/ui_controller.h"

using namespace scenekit;

void installMergeReward(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    auto& reward = dialog(parts.root, {"dialogRewardMergeCar", "NEW VIP CAR!", palette::gold, {7, 6.5f}, "xe_30"});
    ui.dialogRewardMergeCar = &reward;
    auto& trail = node(reward, "lblTrail", {0, -2.2f});
    auto& trailer = trail.addComponent<Trailer>();
    trailer.lblDEder = &text(trail, "20", 22, palette::ink, true);
    checkWiring("installMergeReward", {{"UIController", "dialogRewardMergeCar", ui.dialogRewardMergeCar},
                                       {"Trailer", "lblDEder", trailer.lblDEder}});
}
