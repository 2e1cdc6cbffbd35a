#pragma once
// One VIP car in the account menu's list: its picture, level and time left.
#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "records/vip_car_attribute.h"

class GameController;
namespace engine {
class Label;
class Sprite;
}  // namespace engine

class RowUserVipCar : public engine::Component {
public:
    engine::Sprite* iconCar = nullptr;
    engine::Label* lblLevel = nullptr;
    engine::Label* lblTimeLeft = nullptr;
    std::string timeCreated;
    std::int64_t totalLifeTimeInSecond = 0;
    // A copy: the list of cars may change under the row, which needs only the identifier.
    VipCarAttribute vipCarInfo;
    GameController* gameController = nullptr;
    MERGEROAD_REQUIRES(iconCar, lblLevel, lblTimeLeft)

    void onEnable() override;
    void updateInfo(const VipCarAttribute& carInfo);
    // Counts the time left down; a car whose time is up is removed and the list rebuilt.
    void updateTime();

    // "25hr1m": whole hours, then whole minutes of the rest.
    static std::string timeLeftText(std::int64_t seconds);

private:
    bool holdsCar_ = false;
};
