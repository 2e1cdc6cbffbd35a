/*
 * Fills and shows a popup of offline earnings that closes itself. Both ways to show it go through
 * open(), which sets the picture and texts, hides the second line and starts the closing timer.
 * showOfflineDEder() must therefore come after it, or its line is hidden again.
 */
#include "features/dialog_gold_offline.h"

#include <algorithm>
#include <cstdio>

#include "core/my_constant.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "shell/ui_scale_animation.h"

namespace {
// Five decimals are always written: 1.5 becomes "1.50000 DEder".
std::string dederText(float amount) {
    char text[48];
    std::snprintf(text, sizeof text, "%.5f DEder", static_cast<double>(amount));
    return text;
}
}  // namespace

void DialogGoldOffline::showOfflineGold(std::int64_t amount) {
    open("icon_coin", "your cars earned", MyConstant::convertDisplayGold(amount) + " Gold");
}

void DialogGoldOffline::showOfflineDEderOnly(float amount) {
    open("icon_diamond", "your VIP cars earned", dederText(amount));
}

void DialogGoldOffline::open(const std::string& icon, const std::string& earned, const std::string& amount) {
    UIScaleAnimation::openDialog(&gameObject());
    if (iconEarned) iconEarned->spriteName = icon;
    if (lblEarned) lblEarned->text = earned;
    if (lblCoinAmount) {
        // A long amount (DEder of many days) gets smaller rather than past the card.
        constexpr float kCharactersThatFit = 13;
        // Taken once, while the label still has its own size; otherwise each long amount would
        // shrink the one after it. 13 characters keep the full size, 26 get half.
        if (amountFontSize_ == 0) amountFontSize_ = lblCoinAmount->fontSize;
        lblCoinAmount->text = amount;
        lblCoinAmount->fontSize =
            amountFontSize_ *
            std::min(1.0f, kCharactersThatFit / static_cast<float>(std::max<std::size_t>(amount.size(), 1)));
    }
    if (lblDEderAmount) lblDEderAmount->gameObject().setActive(false);
    // A second settlement while it shows counts its 3 s from the newest amount.
    if (pendingClose_) cancelInvoke(pendingClose_);
    pendingClose_ = invoke(
        [this] {
            // This timer is spent, so the next open() must not try to cancel it.
            pendingClose_ = 0;
            closeDialog();
        },
        3.0f);
}

void DialogGoldOffline::showOfflineDEder(float amount) {
    // Written as a negation so that NaN is turned away as well as zero and negative amounts.
    if (!lblDEderAmount || !(amount > 0)) return;
    lblDEderAmount->text = "+" + dederText(amount);
    lblDEderAmount->gameObject().setActive(true);
}

void DialogGoldOffline::closeDialog() { UIScaleAnimation::closeDialog(&gameObject()); }
