#include "core/car_in_slot.h"

#include "core/game_controller.h"

void CarInSlot::initFromSave() {
    carGoldPerSecond = (carID >= 1 && carID <= 30) ? GameController::carPowerTable[carID - 1] : 0;
}
