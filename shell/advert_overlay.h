#pragma once
// The screen of a playing advert: the SDK's presenter in this scene. It shows
// the house advert with a countdown, and its close control once the advert
// has played to the end. The component sits on an object that stays active;
// `overlay` is what comes and goes.
#include "engine/ads/ad_sdk.h"
#include "engine/core/object.h"

namespace engine {
class Label;
}

class AdvertOverlay : public engine::Component, public engine::AdPresenter {
public:
    engine::GameObject* overlay = nullptr;
    engine::Label* lblCountdown = nullptr;
    engine::GameObject* btnAdClose = nullptr;
    MERGEROAD_REQUIRES(overlay, lblCountdown, btnAdClose)

    void awake() override;
    void onDestroy() override;
    void update() override;

    void showAdvert(const std::string& unitId) override;
    void hideAdvert() override;
    // The player's close: with the reward after the end, an early close before it.
    void closeAdvert();

private:
    void refresh();
};
