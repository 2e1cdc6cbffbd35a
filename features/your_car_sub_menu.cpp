#include "features/your_car_sub_menu.h"

#include "core/game_controller.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_list.h"
#include "features/row_user_vip_car.h"

void YourCarSubMenu::updateListCar() {
    if (!gridCar || !gameController || !rowVipCarPrefab) return;
    // A row that finds its car run out rebuilds the list while it is being
    // built; that rebuild is done here, after this one, on the cars left.
    if (building_) {
        buildAgain_ = true;
        return;
    }
    building_ = true;
    std::size_t total = 0;
    do {
        buildAgain_ = false;
        gridCar->clearRows();
        const auto cars = gameController->playerData->listVIPCar;
        for (const auto& car : cars) {
            auto& row = world().instantiate(rowVipCarPrefab, &gridCar->content());
            if (auto* r = row.getComponent<RowUserVipCar>()) r->updateInfo(car);
            if (buildAgain_) break;
        }
        total = gameController->playerData->listVIPCar.size();
    } while (buildAgain_);
    building_ = false;
    if (lblTotalCar) lblTotalCar->text = "Total : " + std::to_string(total) + " cars";
    gridCar->layout();
}

std::vector<RowUserVipCar*> YourCarSubMenu::rows() {
    std::vector<RowUserVipCar*> out;
    for (const auto& child : gridCar->content().children())
        if (!child->pendingDestroy())
            if (auto* row = child->getComponent<RowUserVipCar>()) out.push_back(row);
    return out;
}

void YourCarSubMenu::updateRowTimes() {
    // The rows this pass started with, even when one of them rebuilds the list.
    for (auto* row : rows()) row->updateTime();
}
