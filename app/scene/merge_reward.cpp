// The popup of a VIP car gifted after a merge: the car, its level and how
// long it earns, closed by itself after 3 seconds. The self-running counter
// is the new car's odometer in the panel's corner, apart from the message.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "features/popup_reward.h"
#include "shell/trailer.h"
#include "shell/ui_controller.h"

using namespace scenekit;

void installMergeReward(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    auto& reward = dialog(parts.root, {"dialogRewardMergeCar", "NEW VIP CAR!", palette::gold, {7, 6.5f}, ""});
    ui.dialogRewardMergeCar = &reward;
    auto& popup = reward.addComponent<PopupReward>();
    popup.iconCar = &node(reward, "iconCar", {0, 0.55f});
    picture(*popup.iconCar, "xe_31", {2.6f, 2.6f}, palette::white, 1);
    auto& carText = text(node(reward, "lblAmountOrCarLevel", {0, -1.3f}), "", 22, palette::ink, true);
    carText.wrapWidth = 6;
    popup.lblAmountOrCarLevel = &carText;
    popup.lblCarLifetime = &text(node(reward, "lblCarLifetime", {0, -2.0f}), "", 19, palette::purple, true);
    auto& odometer = node(reward, "Odometer", {2.25f, -2.78f});
    picture(odometer, "pill", {1.7f, 0.46f}, palette::navy);
    auto& trail = node(odometer, "lblTrail", {-0.18f, 0});
    auto& trailer = trail.addComponent<Trailer>();
    trailer.lblDEder = &text(trail, "20", 14, palette::diamond, true);
    text(node(odometer, "lblUnit", {0.55f, 0}), "km", 12, Color::hex(0x9AA6C2));
}
