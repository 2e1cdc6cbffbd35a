/*
 * Shows one VIP level and its car count. The level comes from the row's place in the grid, the
 * count from the carPos passed in, so the two agree only while rows are added in carPos order from
 * 0.
 */
#include "features/row_car_statistic.h"

#include <array>

#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "features/row_refferal_user.h"
#include "records/server_records.h"

void RowCarStatistic::start() {
    pos = rowPosition(gameObject());
    // The first row is level 31, the tenth (pos 9) level 40.
    const std::string level = std::to_string(pos + 31);
    if (iconCar) iconCar->spriteName = "xe_" + level;
    if (lblLevel) lblLevel->text = "Lv. " + level;
}

void RowCarStatistic::setData(const CarStatistic& statistic, std::int32_t carPos) {
    // Indexed by carPos, so the order must follow the levels: carPos 2 reads car_33.
    static constexpr std::array<std::string CarStatistic::*, 10> kLevels = {
        &CarStatistic::car_31, &CarStatistic::car_32, &CarStatistic::car_33, &CarStatistic::car_34,
        &CarStatistic::car_35, &CarStatistic::car_36, &CarStatistic::car_37, &CarStatistic::car_38,
        &CarStatistic::car_39, &CarStatistic::car_40};
    if (carPos < 0 || carPos >= 10 || !lblAmount) return;
    lblAmount->text = "x " + statistic.*kLevels[static_cast<std::size_t>(carPos)];
}
