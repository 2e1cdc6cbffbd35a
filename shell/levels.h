#pragma once
// The player's level, derived from the total experience and the per-level
// table, with the level bars and the level-6 bonus. The screen controller
// owns one and calls it; the merge handler calls it through the hub.
#include <cstdint>

#include "engine/core/object.h"

class GameController;
namespace engine {
class Label;
class Sprite;
}  // namespace engine

class Levels : public engine::Component {
public:
    GameController* gameController = nullptr;
    engine::Sprite* imgLevelBar = nullptr;
    engine::Sprite* lblBarInMenu = nullptr;  // a filled sprite, whatever its name says
    engine::Label* lblLevel = nullptr;
    engine::Label* lblLevelInMenu = nullptr;

    // Where a total lies: its level (1-based), the experience still missing to
    // the next level and the span of this one. A total past the whole table
    // stays at the highest level with nothing missing.
    struct Band {
        std::int32_t level = 1;
        std::int32_t expToLevelUp = 0;
        std::int32_t levelExp = 0;
        float fill() const;
    };
    static Band bandOf(std::int32_t totalExp);

    static std::int32_t getCurrentLevel(std::int32_t currentExp);
    void updateExpBar();
    // Call before adding `addedExp`: crossing from level 5 into 6 pays 5 DEder.
    void checkLevel6(std::int32_t addedExp);
};
