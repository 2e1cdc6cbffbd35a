#pragma once
// "Level 3!": a popup over the board whenever the player's level rises (after
// the unlock screen, when that is up). It watches the hub's level rather than
// being called, so that every way of gaining experience shows it; it takes no
// taps and closes itself.
#include <cstdint>

#include "engine/core/object.h"

class GameController;
namespace engine {
class Label;
}

class LevelUpPopup : public engine::Component {
public:
    GameController* gameController = nullptr;
    engine::GameObject* dialogLevelUp = nullptr;  // carries the scale animation
    engine::Label* lblLevelUp = nullptr;
    MERGEROAD_REQUIRES(gameController, dialogLevelUp, lblLevelUp)

    static constexpr float kShowSeconds = 2.0f;

    void update() override;
    void show(std::int32_t level);

private:
    std::int32_t seenLevel_ = 0;     // 0 until the scene's start has set the level
    std::int32_t pendingLevel_ = 0;  // reached, not shown yet
    std::uint64_t closeCall_ = 0;
};
