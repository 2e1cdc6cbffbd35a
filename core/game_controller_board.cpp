// The board side of the hub: placing cars, lookups and the drop outcomes that
// need the whole board.
#include "core/button_purchase_car.h"
#include "core/car_in_slot.h"
#include "core/car_on_road.h"
#include "core/game_controller.h"
#include "core/unlock_new_car.h"
#include "engine/core/json_record.h"
#include "engine/core/log.h"
#include "engine/ui/grid.h"
#include "engine/ui/sprite.h"
#include "server/server_comunication.h"
#include "shell/dialog_tutorial.h"
#include "shell/toast_message.h"
#include "shell/ui_controller.h"

using engine::Log;

// Takes the first child whose name holds "CarInSlotPrefab" and whose carID is 0, so a carID of 0
// means an empty slot. Success adds one to purchasedCarCount; a full board, or no grid at all,
// shows the toast and returns false with the record untouched.
bool GameController::addCarToInventory(std::int32_t carID) {
    Log::info("addCarToInventory  " + std::to_string(carID));
    if (gridCarInSlot)
        for (const auto& child : gridCarInSlot->children()) {
            if (child->name.find("CarInSlotPrefab") == std::string::npos) continue;
            auto* car = child->getComponent<CarInSlot>();
            if (!car || car->carID != 0) continue;
            // The id goes in first because upgradeCar takes no argument for it.
            car->carID = carID;
            car->upgradeCar();
            playerData->purchasedCarCount += 1;
            return true;
        }
    if (uiController && uiController->toastMessage) uiController->toastMessage->show("No slot left.", ToastTone::Bad);
    Log::info("Full hom xe");
    return false;
}

void GameController::refreshCarSlotGrid() {
    if (!gridCarInSlot) return;
    if (auto* grid = gridCarInSlot->getComponent<engine::Grid>()) grid->reposition();
}

// More than a lookup: the car it finds is marked as on the road and given that look, so call it
// only for a slot whose car belongs there. Only the first 10 entries are searched; no match gives
// nullptr, which initCarOnRoadFromSave accepts.
CarInSlot* GameController::getCarFromSlotNumber(std::int32_t slotNumber) {
    for (std::size_t i = 0; i < listCarInSlot.size() && i < 10; ++i) {
        CarInSlot* car = listCarInSlot[i];
        if (!car || car->slotNumber != slotNumber) continue;
        car->isOnRoad = true;
        car->setOnRoadEffect(*car);
        return car;
    }
    return nullptr;
}

// The result never falls below 4: cars earning 3 and 9 give 9, while a lone car earning 3, or an
// empty board, gives 4.
std::int64_t GameController::getHighestCarPower() const {
    std::int64_t best = 4;
    for (std::size_t i = 0; i < listCarInSlot.size() && i < 10; ++i)
        if (const CarInSlot* car = listCarInSlot[i]; car && car->carID != 0 && car->carGoldPerSecond > best)
            best = car->carGoldPerSecond;
    return best;
}

void GameController::resetCarInSlotAlpha() {
    for (CarInSlot* car : listCarInSlot)
        if (car && car->carID > 0 && !car->isOnRoad)
            if (auto* sprite = car->gameObject().getComponent<engine::Sprite>()) sprite->setAlpha(1);
}

// Matches by slot number and does nothing when that slot has no car on the road. The slot's own
// carID is not cleared here, which lets removeOnRoadCar share this path.
void GameController::sellCar(CarInSlot& carInSlot) {
    for (CarOnRoad* road : listCarOnRoad)
        if (road && road->carInSlotRef && road->carInSlotRef->slotNumber == carInSlot.slotNumber) {
            // The car leaves the list before its object is destroyed, so the list keeps no
            // dangling pointer. The erase also invalidates this loop's iterators, hence the return
            // straight after.
            removeObjectFromCarOnRoadList(*road);
            world().destroy(road->gameObject());
            updateTextGoldPerSecond();
            return;
        }
}

void GameController::unlockCar(std::int32_t carID) {
    if (dialogTutorial) dialogTutorial->onNewLevelUnlocked();
    if (!unlockNewCarScreen) return;
    if (auto* screen = unlockNewCarScreen->getComponent<UnlockNewCar>()) screen->mergeCar(carID);
}

// Returns the request as built, even when there is no server client and nothing was sent.
MergeCarAPI GameController::requestMergeCar(std::int32_t carID) {
    MergeCarAPI request;
    request.currentlevelcar = carID;
    Log::info("requestMergeCar " + engine::json::write(request));
    // The answer arrives at onCarMerge.
    if (serverComunication) serverComunication->mergeCar(request).start(*this);
    return request;
}

void GameController::setCarPurchaseButton() {
    if (!buttonPurchaseCar) return;
    if (auto* button = buttonPurchaseCar->getComponent<ButtonPurchaseCar>())
        button->setCurrentCar(playerData->highestCarUnlocked);
}
