/*
 * Checks a car's base attributes level by level, with levels of 0 and below giving zeros and an
 * empty picture, and the purchase price worked out from level and count.
 */
#include "core/car_attribute.h"

#include <gtest/gtest.h>

#include "core/button_purchase_car.h"

TEST(CarAttribute, EachLevelTakesItsPriceRateSpeedAndPicture) {
    struct Case {
        std::int32_t carID;
        std::int64_t price, goldPerSecond;
        float speed;
        const char* picture;
    };
    const Case cases[] = {
        {0, 0, 0, 0, ""},
        {-3, 0, 0, 0, ""},
        {1, 100, 1, 5.2f, "xe_1"},
        {5, 1944, 32, 6.0f, "xe_5"},
        {30, 220983347100, 3700904569, 11.0f, "xe_30"},
    };
    for (const auto& c : cases) {
        CarAttribute car;
        // Set beforehand so that the check for false below shows that updateBaseAttribute clears
        // the flag itself.
        car.isVipCar = true;
        car.carID = c.carID;
        car.updateBaseAttribute();
        SCOPED_TRACE(c.carID);
        EXPECT_EQ(car.carPrice, c.price);
        EXPECT_EQ(car.carGoldPerSecond, c.goldPerSecond);
        EXPECT_FLOAT_EQ(car.carSpeed, c.speed);
        EXPECT_EQ(car.carInSlotName, c.picture);
        EXPECT_FALSE(car.isVipCar);
    }
}

TEST(ButtonPurchaseCar, ThePriceGrowsWithEveryCarReceived) {
    // The price is the level's base price times the count times 4: 100 * 1 * 4 = 400 for level 1,
    // 210 * 1 * 4 = 840 for level 2.
    EXPECT_EQ(ButtonPurchaseCar::price(1, 1), 400);
    EXPECT_EQ(ButtonPurchaseCar::price(1, 2), 800);
    EXPECT_EQ(ButtonPurchaseCar::price(2, 1), 840);
    EXPECT_EQ(ButtonPurchaseCar::price(25, 3), 5410819838LL * 3 * 4);  // past 32 bits
}
