#pragma once
// Gold for watching an advert, a limited number of times (count + "/10"); the
// gold grows with the best car on the board.
#include <cstdint>

#include "engine/core/object.h"

class GameController;
namespace engine {
class Label;
}

class DialogWatchAdForGold : public engine::Component {
public:
    static constexpr int kWatches = 10;

    engine::Label* lblWatchTime = nullptr;
    GameController* gameController = nullptr;
    engine::GameObject* btnWatchAdActive = nullptr;
    // Shown while the watches are used up: when they come back (the server's next day).
    engine::Label* lblRefill = nullptr;
    MERGEROAD_REQUIRES(lblWatchTime, gameController, btnWatchAdActive, lblRefill)

    void onEnable() override;
    void onDisable() override;
    // The refill line counts down while the dialog shows.
    void update() override;

    void watchAds();
    void earnedReward();
    void close();

private:
    std::int64_t refillShownFor_ = -1;
    std::int32_t countShownFor_ = -1;
};
