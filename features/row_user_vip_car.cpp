/*
 * Shows a VIP car and the time it has left. updateInfo stores the car and draws it; updateTime
 * then compares its creation time with the game clock, and onEnable repeats that whenever the row
 * is shown again.
 */
#include "features/row_user_vip_car.h"

#include <cmath>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "records/tick_stamp.h"

std::string RowUserVipCar::timeLeftText(std::int64_t seconds) {
    // 5400 seconds give "1hr30m"; leftover seconds are dropped, so 59 seconds read "0hr0m".
    return std::to_string(seconds / 3600) + "hr" + std::to_string(seconds % 3600 / 60) + "m";
}

void RowUserVipCar::onEnable() {
    // The row can be enabled before updateInfo has given it a car, and an empty row must not be
    // taken for an expired one.
    if (holdsCar_) updateTime();
}

void RowUserVipCar::updateInfo(const VipCarAttribute& carInfo) {
    if (auto* hub = world().findWithTag(MyConstant::TAG_GAME_CONTROLLER))
        gameController = hub->getComponent<GameController>();
    vipCarInfo = carInfo;
    holdsCar_ = true;
    if (iconCar) iconCar->spriteName = "xe_" + std::to_string(carInfo.carID);
    if (lblLevel) lblLevel->text = "Lv." + std::to_string(carInfo.carID);
    timeCreated = carInfo.createdTime;
    totalLifeTimeInSecond = carInfo.lifeTimeInSeconds;
    updateTime();
}

void RowUserVipCar::updateTime() {
    if (!gameController) return;
    const auto clock = gameController->gameClock();
    const auto created = tickstamp::read(timeCreated, clock);
    const DateTime now{clock.nowUnixMicros(), DateTimeKind::Local};
    // Whole seconds, halves to the even neighbour.
    const double elapsed = created ? std::nearbyint(tickstamp::secondsBetween(*created, now)) : 0;
    // A lifetime of 86400 with 3600.4 seconds elapsed leaves 82800, shown as "23hr0m".
    const std::int64_t remaining = totalLifeTimeInSecond - static_cast<std::int64_t>(elapsed);
    if (remaining <= 0) {
        // Exactly 0 left is already expired. The car is removed before the refresh, so that the
        // rebuilt list no longer holds it.
        gameController->removeExpiredVipCar(vipCarInfo.uniqueID);
        gameController->refreshVipCarList();
        return;
    }
    if (lblTimeLeft) lblTimeLeft->text = timeLeftText(remaining);
}
