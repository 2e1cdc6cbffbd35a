#pragma once
// What a car of one level is worth: its picture, price, gold rate and road speed.
#include <array>
#include <cstdint>
#include <string>

#include "engine/core/object.h"

class CarAttribute : public engine::Component {
public:
    std::int32_t slotNumber = 1;  // 1 to 10: sibling index in the grid + 1
    std::int32_t carID = 0;       // 0: empty slot
    float carSpeed = 0;           // world units per second on the road
    std::int64_t carPrice = 0;
    std::int64_t carGoldPerSecond = 0;
    bool isVipCar = false;
    std::array<std::string, 30> listCarOnRoadImages;  // road pictures of levels 1 to 30
    std::string carInSlotName = "xe_1";

    // Recomputes every value above from carID.
    void updateBaseAttribute();

private:
    [[maybe_unused]] std::int32_t baseCarGoldPerSecond = 4;
};
