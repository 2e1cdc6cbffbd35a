/*
 * Keeps one board slot in step with the level of its car and turns clicks and drags into road,
 * sell, merge and swap actions. A change of level is written to carID and followed by a refresh,
 * which derives the values, repaints the slot and may copy the board into the record. A drag names
 * its slot in the controller's currentDraggingCar; while it lasts the controller's update sets
 * canGenerateCar, and the drop reads both before it tests what lies under the pointer. The road
 * list and the saving are left to the controller.
 */
#include "core/car_in_slot.h"

#include "core/game_controller.h"
#include "core/merge_car_animation.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/core/physics.h"
#include "engine/ui/drag_drop.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "shell/award_exp.h"
#include "shell/game_sounds.h"
#include "shell/sound_manager.h"
#include "shell/ui_controller.h"

using engine::Log;

namespace {
constexpr float kEmptyAlpha = 0.01f;
constexpr float kOnRoadAlpha = 0.5f;
constexpr float kPointerRayLength = 100.0f;
constexpr std::int32_t kHighestOrdinaryLevel = 30;
}  // namespace

void CarInSlot::findController() {
    if (auto* obj = world().findWithTag(MyConstant::TAG_GAME_CONTROLLER))
        gameController = obj->getComponent<GameController>();
}

void CarInSlot::start() {
    findController();
    upgradeCar();
    if (gameObject().name == "dragClone") {
        Log::info("dragClone");
        // Hidden after upgradeCar, which has just switched the badge on for a slot that holds a
        // car.
        if (carLevelImage) carLevelImage->setActive(false);
        if (getBackImage) getBackImage->setActive(false);
        if (mergeCarAnimation) world().destroy(*mergeCarAnimation);
        mergeCarAnimation = nullptr;
    }
}

void CarInSlot::upgradeCar() { refresh(true); }

void CarInSlot::initFromSave() {
    findController();
    refresh(false);
}

void CarInSlot::refresh(bool saveBoardList) {
    // Comes first because the sprite name set below is derived here from carID.
    updateBaseAttribute();
    carImage = gameObject().getComponent<engine::Sprite>();
    if (carImage) carImage->spriteName = carInSlotName;
    slotNumber = gameObject().siblingIndex() + 1;
    auto* handle = gameObject().getComponent<engine::DragDropItem>();
    if (handle) handle->interactable = carID != 0;
    if (carImage) carImage->setAlpha(carID != 0 ? 1.0f : kEmptyAlpha);
    if (gameController) {
        auto& record = *gameController->playerData;
        if (record.highestCarUnlocked < carID) record.highestCarUnlocked = carID;
    }
    // Has to follow the alpha set above, which would show a car on the road at full strength.
    if (isOnRoad) setOnRoadEffect(*this);
    // Loading passes false: the slots are filled one by one, and copying the grid after the first
    // would overwrite the saved levels of those still to come.
    if (saveBoardList && gameController && gameController->playerData->listCarInSlotID.size() == 10)
        gameController->updateSavedCarInSlotList();
    if (lvlCarLevel) lvlCarLevel->text = std::to_string(carID);
    // An empty slot reads 0 but shows no badge over its empty place.
    if (carLevelImage) carLevelImage->setActive(carID != 0);
}

void CarInSlot::setOnRoadEffect(CarInSlot& carInSlotRef) {
    if (auto* sprite = carInSlotRef.gameObject().getComponent<engine::Sprite>()) sprite->setAlpha(kOnRoadAlpha);
}

void CarInSlot::showGetBackImage(bool isShow) {
    if (getBackImage) getBackImage->setActive(isShow);
}

void CarInSlot::onPress(bool pressed) { Log::info(std::string("pressed   ") + (pressed ? "True" : "False")); }

void CarInSlot::onClick() {
    Log::info("OnClick   ");
    if (!isOnRoad || !gameController) return;
    // Cleared before the refresh, so that the slot is drawn at full strength again.
    isOnRoad = false;
    upgradeCar();
    gameController->removeOnRoadCar(*this);
}

void CarInSlot::onDragStart() {
    Log::info("OnDragStart");
    if (carID <= 0 || !gameController) return;
    gameController->isDragCar = true;
    // Only this drag's frames may send the car onto the road, not the last drop's.
    gameController->canGenerateCar = false;
    gameController->currentDraggingCar = &gameObject();
    if (carImage) carImage->setAlpha(kOnRoadAlpha);
}

void CarInSlot::onDragEnd() {
    Log::info("OnDragEnd " + std::to_string(slotNumber));
    if (carID <= 0 || !gameController) return;
    auto& gc = *gameController;
    gc.isDragCar = false;
    CarInSlot* dragged = gc.currentDraggingCar ? gc.currentDraggingCar->getComponent<CarInSlot>() : nullptr;
    // A slot can have one car on the road at a time; a drop that sends none resets the dimming
    // from onDragStart.
    if (dragged && gc.canGenerateCar && !gc.hasCarOnRoad(dragged->slotNumber)) {
        dragged->isOnRoad = true;
        setOnRoadEffect(*dragged);
        gc.generateCar(*dragged);
    } else {
        gc.resetCarInSlotAlpha();
    }
    detectOverlayCar();
}

void CarInSlot::detectOverlayCar() {
    if (!gameController || !gameController->currentDraggingCar) return;
    CarInSlot* dragged = gameController->currentDraggingCar->getComponent<CarInSlot>();
    const engine::Camera* cam = engine::Camera::main(world());
    if (!dragged || !cam) return;
    const engine::Vec3 origin = cam->screenToWorldPoint(world().screen().pointer);
    auto hits = engine::raycastAll(world(), origin, {0, 0, 1});
    // Only the first hit counts, and one farther than 100 units ends the test.
    if (hits.empty() || hits.front().distance > kPointerRayLength) return;
    engine::GameObject& hit = *hits.front().object;
    Log::info("Last Hit: " + hit.name);
    Log::info("GetSiblingIndex : " + std::to_string(hit.siblingIndex()));
    if (hit.name == "TrashBin") sell(*dragged);
    auto* target = hit.getComponent<CarInSlot>();
    if (!target) return;
    // A car dropped on its own slot would match its own level below and merge with itself.
    if (target->slotNumber == dragged->slotNumber) return;
    // An empty slot holds 0, so a level 3 car dropped there takes the swap path and simply moves.
    if (target->carID == dragged->carID)
        merge(*dragged, *target);
    else
        swap(*dragged, *target);
}

void CarInSlot::sell(CarInSlot& dragged) {
    auto& gc = *gameController;
    Log::info("Sell Car " + std::to_string(dragged.carID));
    gc.sellCar(dragged);
    SoundManager::PlaySound(GameSounds::Sale);
    dragged.isOnRoad = false;
    // Pays ten seconds of the car's rate, so a rate of 4 gives 40. It must come before upgradeCar,
    // which recomputes the rate as 0 for the emptied slot.
    gc.playerData->addGold(10 * dragged.carGoldPerSecond);
    gc.updatePlayerCurrentGold();
    gc.updateTextGoldPerSecond();
    dragged.carID = 0;
    dragged.upgradeCar();
    gc.saveData("Sell Car");
}

void CarInSlot::merge(CarInSlot& dragged, CarInSlot& target) {
    auto& gc = *gameController;
    auto& record = *gc.playerData;
    const std::int32_t level = target.carID;
    // Two level 3 cars give 10 * 3 + 10 = 40 experience.
    const std::int32_t amount = 10 * level + 10;
    // True when the resulting level was reached before or lies above 30. With a highest level of
    // 5, two level 4 cars merge here and two level 5 cars go to unlockCar. Worked out before
    // target.upgradeCar, which raises highestCarUnlocked.
    const bool ordinary = record.highestCarUnlocked >= level + 1 || level + 1 > kHighestOrdinaryLevel;
    if (ordinary) {
        if (target.mergeCarAnimation)
            if (auto* anim = target.mergeCarAnimation->getComponent<MergeCarAnimation>()) anim->mergeCar(level);
        gc.requestMergeCar(level);
        SoundManager::PlaySound(GameSounds::Merge);
        if (dragged.expPrefab) {
            auto& popup = world().instantiate(dragged.expPrefab, &target.gameObject());
            if (auto* award = popup.getComponent<AwardExp>()) award->showExpAnimation(amount);
        }
    } else {
        gc.unlockCar(level);
    }
    if (gc.uiController) gc.uiController->checkLevel6(amount);
    record.totalExp += amount;
    if (gc.uiController) gc.uiController->updateExpBar();
    if (dragged.isOnRoad) gc.removeOnRoadCar(dragged);
    dragged.carID = 0;
    dragged.isOnRoad = false;
    dragged.upgradeCar();
    if (target.isOnRoad) gc.removeOnRoadCar(target);
    // Two level 30 cars leave one level 30 car.
    if (target.carID < kHighestOrdinaryLevel) target.carID += 1;
    target.isOnRoad = false;
    target.upgradeCar();
    // The merge animation covers the slot and brings the car back when it ends.
    if (target.carImage) target.carImage->setAlpha(ordinary ? kEmptyAlpha : 1.0f);
    gc.saveData("Merge Car");
}

// Levels stay with their cars; only the places in the grid and the slot numbers are exchanged.
void CarInSlot::swap(CarInSlot& dragged, CarInSlot& target) {
    auto& gc = *gameController;
    // Read before the first move, which shifts the indexes of the siblings.
    const int draggedIndex = dragged.gameObject().siblingIndex();
    dragged.gameObject().setSiblingIndex(target.gameObject().siblingIndex());
    const std::int32_t draggedSlot = dragged.slotNumber;
    dragged.slotNumber = target.slotNumber;
    target.gameObject().setSiblingIndex(draggedIndex);
    target.slotNumber = draggedSlot;
    gc.refreshCarSlotGrid();
    // Copies the levels in child order, so both moves must be done. The save after it also writes
    // the road cars by slotNumber, which is why the numbers are exchanged first.
    gc.updateSavedCarInSlotList();
    gc.saveData("Swap Car Position");
}
