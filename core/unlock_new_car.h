#pragma once
// The full-screen reveal of a level reached for the first time.
#include <cstdint>
#include <string>

#include "core/merge_car_animation.h"

class GameController;
namespace engine {
class Label;
}

class UnlockNewCar : public engine::Component, public MergePictures {
public:
    engine::GameObject* unlockNewCarAnimation = nullptr;
    engine::GameObject* tapToContinue = nullptr;
    engine::GameObject* lightEffect = nullptr;
    GameController* gameController = nullptr;
    engine::Label* lblCarPower = nullptr;
    MERGEROAD_REQUIRES(unlockNewCarAnimation, tapToContinue, lightEffect, gameController, lblCarPower)

    // The screen's collider swallows taps while the reveal plays.
    void onEnable() override;
    void mergeCar(std::int32_t carID);
    // A tap on the screen once the reveal has ended.
    void close();

private:
    void setColliderEnabled(bool on);
};
