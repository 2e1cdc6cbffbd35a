/*
 * Registers itself as the SDK's presenter and, while the overlay is active, reads the remaining
 * seconds from the SDK again each frame, keeping no timer of its own.
 */
#include "shell/advert_overlay.h"

#include <cmath>
#include <string>

#include "engine/ui/label.h"

void AdvertOverlay::awake() {
    if (auto* sdk = engine::AdSdk::current()) sdk->setPresenter(this);
    if (overlay) overlay->setActive(false);
}

void AdvertOverlay::onDestroy() {
    auto* sdk = engine::AdSdk::current();
    // Another overlay may be the presenter by now; its advert must be left alone.
    if (!sdk || sdk->presenter() != this) return;
    // The scene ends under a playing advert: that is an early close.
    sdk->closeAdvert();
    // Cleared after the close, so that this presenter is still registered while the advert ends.
    sdk->setPresenter(nullptr);
}

void AdvertOverlay::showAdvert(const std::string&) {
    if (overlay) overlay->setActive(true);
    refresh();
}

void AdvertOverlay::hideAdvert() {
    if (overlay) overlay->setActive(false);
}

void AdvertOverlay::closeAdvert() {
    if (auto* sdk = engine::AdSdk::current()) sdk->closeAdvert();
}

void AdvertOverlay::update() {
    if (overlay && overlay->activeSelf()) refresh();
}

void AdvertOverlay::refresh() {
    auto* sdk = engine::AdSdk::current();
    if (!sdk) return;
    const double left = sdk->secondsLeft();
    // Rounded up: 0.2 seconds left still reads 1, so the countdown never shows 0.
    if (lblCountdown)
        lblCountdown->text =
            left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) : "Close for your reward";
    if (btnAdClose) btnAdClose->setActive(left <= 0);
}
