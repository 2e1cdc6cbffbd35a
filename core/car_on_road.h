#pragma once
// A car driving the road for one board car.
#include "engine/core/object.h"

class CarInSlot;

class CarOnRoad : public engine::Component {
public:
    CarInSlot* carInSlotRef = nullptr;
};
