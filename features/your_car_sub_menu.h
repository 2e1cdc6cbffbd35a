#pragma once
// The account menu's list of the player's VIP cars and their count.
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"

class GameController;
class RowUserVipCar;
namespace engine {
class Label;
class ScrollList;
}  // namespace engine

class YourCarSubMenu : public engine::Component {
public:
    engine::ScrollList* gridCar = nullptr;
    engine::Label* lblTotalCar = nullptr;
    engine::World::Template rowVipCarPrefab;
    GameController* gameController = nullptr;
    MERGEROAD_REQUIRES(gridCar, lblTotalCar, gameController)

    void onEnable() override { updateListCar(); }
    // Rebuilds every row from the player's VIP cars.
    void updateListCar();
    // The lifetime check's pass over the rows shown: each counts its time down.
    void updateRowTimes();
    std::vector<RowUserVipCar*> rows();

private:
    bool building_ = false;
    bool buildAgain_ = false;
};
