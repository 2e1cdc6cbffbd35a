// The road side of the hub: road cars, the road list and the "+" of a gold tick.
#include <string>

#include "core/car_in_slot.h"
#include "core/car_on_road.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/ui/label.h"
#include "engine/ui/tween.h"
#include "shell/dialog_tutorial.h"
#include "shell/reduce_motion.h"

using engine::Log;

namespace {

// Places the new car at the starting point and ties it to its slot, but leaves listing it to the
// caller. Gives nullptr without a prefab, or when the prefab has no CarOnRoad.
CarOnRoad* makeRoadCar(GameController& gc, CarInSlot& carInSlot) {
    if (!gc.carOnRoadPrefab) return nullptr;
    auto& obj = gc.world().instantiate(gc.carOnRoadPrefab);
    if (gc.startingPoint) obj.transform().setPosition(gc.startingPoint->transform().position());
    obj.transform().setRotation(0);
    auto* car = obj.getComponent<CarOnRoad>();
    if (car) car->carInSlotRef = &carInSlot;
    return car;
}

}  // namespace

void GameController::generateCar(CarInSlot& carInSlot) {
    if (dialogTutorial) dialogTutorial->onCarSentToRoad();
    Log::info("generateCar   " + std::to_string(carInSlot.carID));
    if (CarOnRoad* car = makeRoadCar(*this, carInSlot)) addObjectToCarOnRoadList(*car);
    updateTextGoldPerSecond();
}

// Pushes straight into listCarOnRoad instead of calling addObjectToCarOnRoadList, so restoring a
// car triggers neither a save nor a refresh of the get-back images.
void GameController::initCarOnRoadFromSave(CarInSlot* carInSlot) {
    if (!carInSlot) return;  // a saved slot number that is not on the board
    Log::info("generateCar   " + std::to_string(carInSlot->carID));
    if (carInSlot->carID <= 0) return;
    if (CarOnRoad* car = makeRoadCar(*this, *carInSlot)) {
        car->randomRouteTravelled();
        listCarOnRoad.push_back(car);
    }
    updateTextGoldPerSecond();
}

// Compares slot numbers, not pointers, as sellCar does.
bool GameController::hasCarOnRoad(std::int32_t slotNumber) const {
    for (const CarOnRoad* road : listCarOnRoad)
        if (road && road->carInSlotRef && road->carInSlotRef->slotNumber == slotNumber) return true;
    return false;
}

void GameController::removeOnRoadCar(CarInSlot& carInSlot) {
    // Hidden here as well because sellCar refreshes the images only when it finds a road car.
    carInSlot.showGetBackImage(false);
    sellCar(carInSlot);  // a sale takes the road car off the same way
}

// The list holds plain pointers and does not own the cars, so each must be taken out before its
// object is destroyed. The push comes first because the image check reads the list.
void GameController::addObjectToCarOnRoadList(CarOnRoad& car) {
    listCarOnRoad.push_back(&car);
    saveData("Add Car On Road");
    checkCarOnRoadToEnableGetBackButton();
}

void GameController::removeObjectFromCarOnRoadList(CarOnRoad& car) {
    // Erasing a car that is not listed changes nothing, though the save and the image check still
    // run.
    std::erase(listCarOnRoad, &car);
    saveData("Remove Car On Road");
    checkCarOnRoadToEnableGetBackButton();
}

// Hides every image first, then shows those of slots with a car on the road, so a slot whose car
// has just left ends up hidden. With slots 1 to 3 and one road car from slot 2, only slot 2 shows
// its image.
void GameController::checkCarOnRoadToEnableGetBackButton() {
    for (CarInSlot* slot : listCarInSlot)
        if (slot) slot->showGetBackImage(false);
    for (const CarOnRoad* road : listCarOnRoad)
        for (CarInSlot* slot : listCarInSlot)
            if (road && road->carInSlotRef && slot && slot->slotNumber == road->carInSlotRef->slotNumber)
                slot->showGetBackImage(true);
}

void GameController::playAddGoldAnimation(std::int64_t amount) {
    if (!lblGoldAdded) return;
    auto& obj = lblGoldAdded->gameObject();
    obj.setActive(true);
    // Appended, not prepended: g++ 12 warns falsely about "+" + string in release builds.
    std::string text = "+";
    text += MyConstant::convertDisplayGold(amount);
    lblGoldAdded->text = std::move(text);
    if (auto* rise = obj.getComponent<engine::TweenPosition>()) {
        // Both tweens are rewound before playing, so a new gold tick starts the effect afresh even
        // if the last one was still running. The label rises 73 units, from 462 to 535; with
        // reduced motion both ends are 462.
        rise->resetToBeginning();
        rise->from = {-25, 462, 0};
        rise->to = ReduceMotion::isOn() ? rise->from : engine::Vec3{-25, 535, 0};  // reduced: fades in place
        rise->playForward();
    }
    if (auto* fade = obj.getComponent<engine::TweenAlpha>()) {
        fade->resetToBeginning();
        fade->from = 0;
        fade->to = 1;
        fade->playForward();
    }
}

// Switches the whole label object off; playAddGoldAnimation switches it on again.
void GameController::hideAddGoldAnimation() {
    if (lblGoldAdded) lblGoldAdded->gameObject().setActive(false);
}
