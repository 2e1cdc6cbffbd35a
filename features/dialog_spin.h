#pragma once
// The lucky spin: a wheel of 13 segments turned by two rotations, paid by an
// advert watch or 0.5 DEder, each limited by a counter the server keeps.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/object.h"

class GameController;
class PopupReward;
class UIController;
namespace engine {
class Label;
class TweenRotation;
}  // namespace engine

class DialogSpin : public engine::Component {
public:
    static constexpr float kDEderSpinPrice = 0.5f;

    GameController* gameController = nullptr;
    engine::GameObject* spinWheel = nullptr;
    std::int32_t resultIndex = 1;
    PopupReward* popupReward = nullptr;
    bool isSprinning = false;
    std::int64_t totalRate = 0;  // wide: the server may send weights whose sum passes 32 bits
    std::int64_t rewardGold = 0;
    UIController* uiController = nullptr;
    engine::Label* lblDEderWatchTime = nullptr;
    engine::Label* lblFreeSpinWatchTime = nullptr;
    // The line under the buttons: `spinHint` while both kinds of spin last,
    // otherwise when the used-up ones come back (the server's next day).
    engine::Label* lblRefill = nullptr;
    std::string spinHint;
    // The wheel's two rotations: the fast turns, then the stop on the result.
    engine::TweenRotation* rotationTurns = nullptr;
    engine::TweenRotation* rotationStop = nullptr;

    // The 0-based entry that a draw r in 0 … sum − 1 lands on: the first whose
    // running sum is greater than r, so each entry has exactly its weight's
    // chances. The last entry for an r past the sum.
    static std::size_t pickWeighted(std::span<const std::int32_t> weights, std::int64_t r);
    // The 13 segments share the whole turn, so no sliver is left between the last and the first.
    static constexpr float kSegmentDegrees = 360.0f / 13;
    // The wheel's stop angle for a segment: its middle.
    static float stopAngle(std::int32_t segment) { return (static_cast<float>(segment) - 0.5f) * kSegmentDegrees; }

    void onEnable() override;
    void onDisable() override;
    // The time left on the refill line counts down while the dialog shows.
    void update() override;

    void updateWatchTimeLabel();
    // What the refill line says now: the hint, or when the used-up spins come back.
    std::string refillText() const;
    void getSpinWithAds();
    void getSpinWithDEder();
    void onGetFreeSpin();
    void spin();
    void finishInitSpin();
    void showReward();

private:
    void toast(const std::string& text);
    struct RefillKey {
        std::int64_t second = -1;
        std::int32_t freeSpins = 0, dederSpins = 0;
        bool operator==(const RefillKey&) const = default;
    };
    RefillKey refillShownFor_{};
};
