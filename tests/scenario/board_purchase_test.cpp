// The purchase button: its offer, its price and what it does when tapped.
#include <gtest/gtest.h>

#include "core/button_purchase_car.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "tests/scenario/board_session.h"

namespace {

ButtonPurchaseCar& button(BoardSession& s) { return *s.gc().buttonPurchaseCar->getComponent<ButtonPurchaseCar>(); }
// Judged by the button's resting tint alone: a red channel below 1 counts as grey.
bool grey(BoardSession& s) { return s.gc().buttonPurchaseCar->getComponent<engine::Button>()->defaultColor.r < 1; }

}  // namespace

// A default record starts with 10000 gold and a purchase count of 1, and the expected sums rest on
// that: 10000 - 400 = 9600, then 9600 - 800 = 8800.
TEST(BoardPurchase, ANewAccountBuysLevelOneAndThePriceGrows) {
    BoardSession s;
    EXPECT_EQ(button(s).purchaseCarID, 1);
    EXPECT_EQ(button(s).lblCarPrice->text, "400");
    s.clickPurchase();
    EXPECT_EQ(s.at(1).carID, 1);
    EXPECT_EQ(s.record().totalGold, 9600);
    EXPECT_EQ(s.record().purchasedCarCount, 2);
    EXPECT_EQ(button(s).carPrice, 800);
    EXPECT_EQ(button(s).lblCarPrice->text, "800");
    // The label cuts down to whole thousands, so 9600 reads 9K and not 10K.
    EXPECT_EQ(s.gc().lblTotalGold->text, "9K");
    s.clickPurchase();
    EXPECT_EQ(s.at(2).carID, 1);
    EXPECT_EQ(s.record().totalGold, 8800);
}

// The offered level trails the highest one by five but stops at 1: 6 gives 1, 7 gives 2, 30 gives
// 25. The last price, 21643279352, does not fit in 32 bits, hence the 64-bit field.
TEST(BoardPurchase, TheOfferFollowsTheHighestLevel) {
    struct Case {
        std::int32_t highest, offered;
        std::int64_t price;
    };
    const Case cases[] = {{0, 1, 400}, {6, 1, 400}, {7, 2, 840}, {30, 25, 5410819838LL * 4}};
    for (const auto& c : cases) {
        PlayerData record;
        record.highestCarUnlocked = c.highest;
        BoardSession s(record);
        SCOPED_TRACE(c.highest);
        EXPECT_EQ(button(s).purchaseCarID, c.offered);
        EXPECT_EQ(button(s).carPrice, c.price);
        EXPECT_EQ(button(s).imgCarImage->spriteName, "xe_" + std::to_string(c.offered));
    }
}

TEST(BoardPurchase, GoldEqualToThePriceBuysOneShortOpensTheDialog) {
    PlayerData exact;
    exact.totalGold = 400;
    BoardSession s(exact);
    EXPECT_FALSE(grey(s));
    s.clickPurchase();
    EXPECT_EQ(s.record().totalGold, 0);
    EXPECT_EQ(s.at(1).carID, 1);
    EXPECT_TRUE(grey(s));  // 0 gold against 800

    // One gold short must change nothing: gold, board position and purchase count keep their
    // values while the dialog opens.
    PlayerData shortBy1;
    shortBy1.totalGold = 399;
    BoardSession t(shortBy1);
    EXPECT_TRUE(grey(t));
    t.clickPurchase();
    EXPECT_TRUE(t.notEnoughMoneyShown());
    EXPECT_EQ(t.record().totalGold, 399);
    EXPECT_EQ(t.at(1).carID, 0);
    EXPECT_EQ(t.record().purchasedCarCount, 1);
}

TEST(BoardPurchase, AFullBoardTakesNoGold) {
    PlayerData full;
    full.listCarInSlotID = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    full.highestCarUnlocked = 10;
    BoardSession s(full);
    // Read before the tap, so that the last check shows a refused purchase leaves the price where
    // it was.
    const std::int64_t price = button(s).carPrice;
    s.clickPurchase();
    EXPECT_EQ(s.toast(), "No slot left.");
    EXPECT_EQ(s.record().totalGold, 10000);
    EXPECT_EQ(s.record().purchasedCarCount, 1);
    EXPECT_EQ(button(s).carPrice, price);
}

// Positions count from 1, so the zeros at indexes 3 and 6 are positions 4 and 7. The first car
// takes 4, the lower one.
TEST(BoardPurchase, ANewCarGoesToTheFirstFreeBoardPosition) {
    PlayerData record;
    record.listCarInSlotID = {1, 1, 1, 0, 1, 1, 0, 1, 1, 1};
    BoardSession s(record);
    EXPECT_TRUE(s.gc().addCarToInventory(2));
    EXPECT_EQ(s.at(4).carID, 2);
    // A swap moves the last empty slot to position 2; the next car goes there.
    s.drag(s.at(2), s.at(7).gameObject());
    EXPECT_TRUE(s.gc().addCarToInventory(3));
    EXPECT_EQ(s.at(2).carID, 3);
    // The record is kept by board position: the dragged car now stands at 7, level 3 at 2 and
    // level 2 at 4.
    EXPECT_EQ(s.record().listCarInSlotID, (std::array<std::int32_t, 10>{1, 3, 1, 2, 1, 1, 1, 1, 1, 1}));
}

TEST(BoardQueries, TheBestRateNeverFallsBelowFourAndUnknownSlotsAreNone) {
    struct Case {
        std::array<std::int32_t, 10> board;
        std::int64_t best;
    };
    // An empty board, the `{}` case with ten zeros, still answers 4; level 3 lifts the result to
    // 7.
    const Case cases[] = {{{1, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 4}, {{1, 0, 0, 2, 3, 0, 0, 0, 0, 0}, 7}, {{}, 4}};
    for (const auto& c : cases) {
        PlayerData record;
        record.listCarInSlotID = c.board;
        BoardSession s(record);
        EXPECT_EQ(s.gc().getHighestCarPower(), c.best);
        EXPECT_EQ(s.gc().getCarFromSlotNumber(11), nullptr);
        for (int i = 0; i < 10; ++i) EXPECT_FALSE(s.slot(i).isOnRoad);
    }
}
