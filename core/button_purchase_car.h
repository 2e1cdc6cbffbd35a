#pragma once
// The main screen's purchase button: a car five levels below the best one
// reached, at a price that grows with every car received.
#include <cstdint>

#include "engine/core/object.h"

class GameController;
namespace engine {
class Label;
class Sprite;
}  // namespace engine

class ButtonPurchaseCar : public engine::Component {
public:
    GameController* gameController = nullptr;
    engine::Label* lblCarPrice = nullptr;
    engine::Sprite* imgCarImage = nullptr;
    engine::GameObject* imgLocked = nullptr;  // the lock shown beside the grey while the gold is short
    MERGEROAD_REQUIRES(lblCarPrice, imgCarImage, imgLocked)
    std::int32_t purchaseCarID = 1;
    std::int64_t carPrice = 0;

    // The price of a car of `level` after `purchasedCarCount` cars received.
    static std::int64_t price(std::int32_t level, std::int32_t purchasedCarCount);

    void start() override;
    void setCurrentCar(std::int32_t carID);
    // The present price; grey and locked while the gold does not cover it.
    void checkAvailable();
    // A tap on the button.
    void purchaseCar();

private:
    GameController* controller();
    void updatePrice(const GameController& gc);
};
