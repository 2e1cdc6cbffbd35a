/*
 * Takes the unit and test device from the SDK's settings, forwards an advert's callbacks to the
 * manager's own events, and shows whatever advert is held.
 */
#include "shell/ad_manager.h"

namespace {
const engine::AdSettings kNoSdk{};
// Without an SDK the reference falls back to a file-level constant, so it never dangles.
const engine::AdSettings& sdkSettings() {
    auto* sdk = engine::AdSdk::current();
    return sdk ? sdk->settings() : kNoSdk;
}
}  // namespace

engine::AdRequest AdManager::CreateAdRequest() const {
    return engine::AdRequest::Builder().AddTestDevice(sdkSettings().testDeviceId).Build();
}

void AdManager::RequestAndLoadRewardedAd() {
    rewardedAd = engine::RewardedAd::create(sdkSettings().unitId);
    // The callbacks may come after this manager's scene has gone: each checks that it is still here.
    auto relay = [life = lifeToken()](engine::Event<>& event) {
        // `event` belongs to the manager, so it is touched only after `life` answers.
        return [life, &event] {
            if (life.alive()) event.raise();
        };
    };
    listening_ += rewardedAd->OnAdLoaded.subscribe(relay(OnAdLoadedEvent));
    listening_ += rewardedAd->OnAdFailedToLoad.subscribe(relay(OnAdFailedToLoadEvent));
    listening_ += rewardedAd->OnAdClosed.subscribe(relay(OnAdClosedEvent));
    listening_ += rewardedAd->OnUserEarnedReward.subscribe(relay(OnUserEarnedRewardEvent));
    // Loading comes last, so even an immediate callback finds its listeners.
    rewardedAd->LoadAd(CreateAdRequest());
}

void AdManager::ShowRewardedAd() {
    if (rewardedAd) rewardedAd->Show();
}
