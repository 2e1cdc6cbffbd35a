#pragma once
// Gold for watching an advert, a limited number of times (count + "/10"); the
// gold grows with the best car on the board.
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

    void onEnable() override;
    void onDisable() override;

    void watchAds();
    void earnedReward();
    void close();
};
