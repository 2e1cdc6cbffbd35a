#pragma once
// One of the ten board slots and the car it holds (0: empty).
#include <cstdint>

#include "engine/core/object.h"

class CarInSlot : public engine::Component {
public:
    std::int32_t carID = 0;
    std::int32_t slotNumber = 0;
    std::int64_t carGoldPerSecond = 0;
    bool isOnRoad = false;

    // Shows the saved car; the board's drawing and drag handling build on it.
    void initFromSave();
};
