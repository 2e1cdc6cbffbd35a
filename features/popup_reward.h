#pragma once
// The prize popup: a car, gold, DEder or one more spin, closed 3 seconds after
// it shows. After one more spin its close starts the next spin.
#include <cstdint>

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
    engine::GameObject* iconGold = nullptr;
    engine::GameObject* iconDEder = nullptr;
    engine::GameObject* lblMoreTurn = nullptr;
    engine::Label* lblAmountOrCarLevel = nullptr;
    engine::Label* lblCoinAmount = nullptr;  // absent in a popup that only shows cars
    DialogSpin* dialogSpin = nullptr;        // absent in the merge-gift popup
    std::int32_t type = CAR;

    void showReward(std::int32_t type, float amount);
    void closePopup();

private:
    std::uint64_t pendingClose_ = 0;
};
