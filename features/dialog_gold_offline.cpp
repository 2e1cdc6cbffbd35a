/*
 * Fills and opens the popup: showOfflineGold() has to come first, since it hides the DEder line
 * that showOfflineDEder() then reveals.
 */
#include "features/dialog_gold_offline.h"

#include <cstdio>

#include "core/my_constant.h"
#include "engine/ui/label.h"
#include "shell/ui_scale_animation.h"

void DialogGoldOffline::showOfflineGold(std::int64_t amount) {
    UIScaleAnimation::openDialog(&gameObject());
    if (lblCoinAmount) lblCoinAmount->text = MyConstant::convertDisplayGold(amount) + " Gold";
    if (lblDEderAmount) lblDEderAmount->gameObject().setActive(false);
    // A second settlement while it shows counts its 3 s from the newest amount.
    if (pendingClose_) cancelInvoke(pendingClose_);
    pendingClose_ = invoke(
        [this] {
            // The id is spent; clearing it keeps the next show from cancelling a call that has
            // already run.
            pendingClose_ = 0;
            closeDialog();
        },
        3.0f);
}

void DialogGoldOffline::showOfflineDEder(float amount) {
    // The negated comparison also turns away NaN, which amount <= 0 would let through.
    if (!lblDEderAmount || !(amount > 0)) return;
    char text[48];
    std::snprintf(text, sizeof text, "+%.5f DEder", static_cast<double>(amount));
    lblDEderAmount->text = text;
    lblDEderAmount->gameObject().setActive(true);
}

void DialogGoldOffline::closeDialog() { UIScaleAnimation::closeDialog(&gameObject()); }
