#pragma once
// A car driving the road for one board car.
#include "engine/core/object.h"

class CarInSlot;
namespace engine {
class Sprite;
}

class CarOnRoad : public engine::Component {
public:
    engine::Sprite* carOnRoadImage = nullptr;
    MERGEROAD_REQUIRES(carOnRoadImage)
    CarInSlot* carInSlotRef = nullptr;

    // Picture and speed are taken from the board car once, here.
    void start() override;
    // Spreads restored cars along the road.
    void randomRouteTravelled();
};
