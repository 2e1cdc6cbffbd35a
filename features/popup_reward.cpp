/*
 * Shows one prize at a time and closes itself after three seconds. showReward hides the parts of
 * the previous prize, turns on those of the new form and schedules closePopup; the handle in
 * pendingClose_ lets a newer prize or an earlier close cancel that timer. The form stays in type,
 * because closePopup needs it to decide whether another spin starts.
 */
#include "features/popup_reward.h"

#include <string>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "features/dialog_spin.h"
#include "shell/ui_scale_animation.h"

std::string PopupReward::lifetimeText(std::int64_t seconds) {
    struct Unit {
        std::int64_t seconds;
        const char* name;
    };
    // Must run from the largest unit to the smallest, since the first exact fit wins: 604800 is no
    // whole year but 7 * 86400, so "7 days"; 5400 is no whole hour, so "90 minutes".
    static constexpr Unit units[] = {{31536000, "year"}, {86400, "day"}, {3600, "hour"}, {60, "minute"}, {1, "second"}};
    for (const Unit& unit : units)
        if (seconds >= unit.seconds && seconds % unit.seconds == 0) {
            const std::int64_t count = seconds / unit.seconds;
            return std::to_string(count) + " " + unit.name + (count == 1 ? "" : "s");
        }
    // Reached for zero and negative input; a positive number always divides by the one-second
    // unit.
    return "0 seconds";
}

void PopupReward::showReward(std::int32_t form, float amount) {
    type = form;
    UIScaleAnimation::openDialog(&gameObject());
    // The same popup object serves each form, so parts lit by an earlier prize must go dark first.
    // Null entries are skipped because some popups lack these parts.
    for (auto* part : {iconCar, iconGold, iconDEder, lblMoreTurn})
        if (part) part->setActive(false);
    if (lblCoinAmount) lblCoinAmount->gameObject().setActive(false);
    if (lblCarLifetime) lblCarLifetime->gameObject().setActive(false);
    if (lblAmountOrCarLevel) lblAmountOrCarLevel->text.clear();
    const auto showAmount = [this](const std::string& text) {
        if (!lblCoinAmount) return;
        lblCoinAmount->gameObject().setActive(true);
        lblCoinAmount->text = text;
    };
    switch (form) {
        case CAR: {
            // For a car, amount carries the level and not a quantity; the cast drops any fraction,
            // and level 31 picks the sprite "xe_31".
            const std::string level = std::to_string(static_cast<std::int32_t>(amount));
            if (iconCar) {
                iconCar->setActive(true);
                if (auto* picture = iconCar->getComponent<engine::Sprite>()) picture->spriteName = "xe_" + level;
            }
            if (lblAmountOrCarLevel) lblAmountOrCarLevel->text = "You've got level " + level + " car!";
            // A VIP car earns for a while only: the popup says how long.
            if (const auto lifetime = GameController::vipLifeTimeInSeconds(static_cast<std::int32_t>(amount));
                lblCarLifetime && lifetime > 0) {
                lblCarLifetime->gameObject().setActive(true);
                lblCarLifetime->text = "It earns DEder for " + lifetimeText(lifetime);
            }
            break;
        }
        case GOLD:
            if (iconGold) iconGold->setActive(true);
            showAmount(MyConstant::formatFloat(amount) + " Gold");
            break;
        case DEDER:
            if (iconDEder) iconDEder->setActive(true);
            showAmount(MyConstant::formatFloat(amount) + " DEder");
            break;
        // MORE_TURN lands here along with any unlisted form, but closePopup starts a spin for
        // MORE_TURN alone.
        default:
            if (lblMoreTurn) lblMoreTurn->setActive(true);
            break;
    }
    // A popup shown again before it closed keeps 3 seconds from the newest prize.
    if (pendingClose_) cancelInvoke(pendingClose_);
    pendingClose_ = invoke([this] { closePopup(); }, 3.0f);
}

void PopupReward::closePopup() {
    // Without this, a popup closed before its three seconds would be closed a second time by the
    // timer, and after MORE_TURN that would call spin twice.
    if (pendingClose_) cancelInvoke(pendingClose_);
    // Zero stands for no close waiting, which both cancel checks rely on.
    pendingClose_ = 0;
    if (type == MORE_TURN && dialogSpin) dialogSpin->spin();
    UIScaleAnimation::closeDialog(&gameObject());
}
