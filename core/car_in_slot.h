#pragma once
// One of the ten board slots and the car it holds (0: empty), with the
// gestures the player makes on it. The input layer calls the handlers through
// the slot's DragDropItem.
#include <cstdint>

#include "core/car_attribute.h"
#include "engine/core/world.h"

class GameController;
namespace engine {
class Label;
class Sprite;
class DragDropItem;
}  // namespace engine

class CarInSlot : public CarAttribute {
public:
    GameController* gameController = nullptr;
    engine::Sprite* carImage = nullptr;
    bool isOnRoad = false;
    engine::GameObject* mergeCarAnimation = nullptr;
    engine::GameObject* carLevelImage = nullptr;
    engine::Label* lvlCarLevel = nullptr;
    engine::GameObject* getBackImage = nullptr;
    MERGEROAD_REQUIRES(mergeCarAnimation, carLevelImage, lvlCarLevel, getBackImage)
    engine::World::Template expPrefab;  // the floating experience label of a merge

    void start() override;

    // Refresh after carID changed; also rewrites the saved board list.
    void upgradeCar();
    // The same refresh while the scene is laid out from the saved game.
    void initFromSave();
    void setOnRoadEffect(CarInSlot& carInSlotRef);
    void showGetBackImage(bool isShow);

    // ---- gestures ----
    void onPress(bool pressed);
    void onClick();
    void onDragStart();
    void onDragEnd();
    // The drop test at the end of every drag: sell, merge or swap.
    void detectOverlayCar();

private:
    void findController();
    void refresh(bool saveBoardList);
    void merge(CarInSlot& dragged, CarInSlot& target);
    void swap(CarInSlot& dragged, CarInSlot& target);
    void sell(CarInSlot& dragged);
};
