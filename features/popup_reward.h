#pragma once
// The prize popup: a car, gold, DEder or one more spin, closed 3 seconds after
// it shows. After one more spin its close starts the next spin.
#include <cstdint>
#include <string>

#include "engine/core/object.h"

class DialogSpin;
namespace engine {
class Label;
class Sprite;
}  // namespace engine

class PopupReward : public engine::Component {
public:
    enum Form : std::int32_t { CAR = 0, GOLD = 1, DEDER = 2, MORE_TURN = 3 };

    engine::GameObject* iconCar = nullptr;
    engine::GameObject* iconGold = nullptr;  // these three: the spin's popup only
    engine::GameObject* iconDEder = nullptr;
    engine::GameObject* lblMoreTurn = nullptr;
    engine::Label* lblAmountOrCarLevel = nullptr;
    engine::Label* lblCoinAmount = nullptr;   // absent in a popup that only shows cars
    engine::Label* lblCarLifetime = nullptr;  // how long a VIP car earns; absent: not shown
    DialogSpin* dialogSpin = nullptr;         // absent in the merge-gift popup
    MERGEROAD_REQUIRES(iconCar, lblAmountOrCarLevel, lblCarLifetime)
    std::int32_t type = CAR;

    void showReward(std::int32_t type, float amount);
    // "1 hour", "7 days", "1 year", "100 years": a VIP car's lifetime in its largest whole unit.
    static std::string lifetimeText(std::int64_t seconds);
    void closePopup();

private:
    std::uint64_t pendingClose_ = 0;
};
