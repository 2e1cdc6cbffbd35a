#pragma once
// One statistics row: how many cars of one VIP level exist.
#include <cstdint>

#include "engine/core/object.h"

struct CarStatistic;
namespace engine {
class Label;
class Sprite;
}  // namespace engine

class RowCarStatistic : public engine::Component {
public:
    engine::Sprite* iconCar = nullptr;
    engine::Label* lblLevel = nullptr;
    engine::Label* lblAmount = nullptr;
    MERGEROAD_REQUIRES(iconCar, lblLevel, lblAmount)
    std::int32_t pos = 0;  // in the grid, from 0

    void start() override;
    // The count of level 31 + carPos as the server wrote it; carPos outside 0-9 changes nothing.
    void setData(const CarStatistic& statistic, std::int32_t carPos);
};
