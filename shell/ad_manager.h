#pragma once
// The game scene's one wrapper around the SDK's rewarded adverts: one advert
// at a time, its four callbacks turned into four events of its own. It never
// reloads by itself; the dialog that grants a reward asks for the next advert.
#include <cstdint>
#include <memory>

#include "engine/ads/ad_sdk.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

class AdManager : public engine::Component {
public:
    enum class REWARD_TYPE : std::int32_t { NO_GOLD = 0, SHOP_PURCHASE = 1, SPIN = 2 };

    REWARD_TYPE rewardType = REWARD_TYPE::NO_GOLD;
    engine::Event<> OnAdLoadedEvent;
    engine::Event<> OnAdFailedToLoadEvent;
    engine::Event<> OnUserEarnedRewardEvent;
    engine::Event<> OnAdClosedEvent;
    std::shared_ptr<engine::RewardedAd> rewardedAd;  // absent until the first request

    engine::AdRequest CreateAdRequest() const;
    // A new advert replaces the current one; the old one's callbacks still reach these events.
    void RequestAndLoadRewardedAd();
    void ShowRewardedAd();

    // True when the current advert is ready to show.
    bool isLoaded() const { return rewardedAd && rewardedAd->IsLoaded(); }

private:
    engine::Connections listening_;  // its subscriptions, for its whole life
};
