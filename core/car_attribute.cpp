/*
 * Derives a car's picture name, gold rate, price and road speed from its level alone, so this has
 * to run again after each change of carID.
 */
#include "core/car_attribute.h"

#include "core/game_controller.h"
#include "engine/core/log.h"

void CarAttribute::updateBaseAttribute() {
    carInSlotName = "xe_" + std::to_string(carID);
    const bool onTable = carID >= 1 && carID <= static_cast<std::int32_t>(GameController::carPowerTable.size());
    if (carID > 0 && !onTable) engine::Log::error("Board car level out of range: " + std::to_string(carID));
    if (!onTable) {
        carSpeed = 0;
        carPrice = 0;
        carGoldPerSecond = 0;
        if (carID <= 0) carInSlotName.clear();
    } else {
        const auto i = static_cast<std::size_t>(carID - 1);
        carGoldPerSecond = GameController::carPowerTable[i];
        carPrice = GameController::carPriceTable[i];
        // Level 10 gives 10 * 0.2 + 5 = 7.0.
        carSpeed = static_cast<float>(carID) * 0.2f + 5.0f;
    }
    isVipCar = false;
}
