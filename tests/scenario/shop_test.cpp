/*
 * Drives the car shop through the rewarding-dialog scene and checks which levels it sells, what
 * they cost and where a bought car lands. A test usually sets the player record first, opens the
 * dialog so its rows read that record, presses a named button, then compares gold, board slots and
 * row labels. Two numbers in the record steer the results: the best level reached decides which
 * rows are unlocked, and the purchase count scales the prices. The last test also covers the spin
 * dialog, whose balance label follows the same record.
 */
#include <gtest/gtest.h>

#include "core/button_purchase_car.h"
#include "engine/ui/scroll_list.h"
#include "features/dialog_shop.h"
#include "features/shop_car_row.h"
#include "tests/scenario/reward_fixture.h"

namespace {

// The purchase count starts at 1 because prices are multiplied by it. The default gold is large so
// that a test about something else doesn't fail for lack of money.
PlayerData withBest(int highest, int purchased = 1, std::int64_t gold = 1'000'000'000) {
    PlayerData record;
    record.highestCarUnlocked = highest;
    record.purchasedCarCount = purchased;
    record.totalGold = gold;
    return record;
}

class ShopScene : public RewardScene {
protected:
    explicit ShopScene(const PlayerData& record = withBest(6)) : RewardScene(record) {}
    ShopCarRow& row(int level) {
        return *s.world().find("ShopCarRow" + std::to_string(level))->getComponent<ShopCarRow>();
    }
    // The buy button, the lock and the power text must agree, so a half-refreshed row counts as
    // not for sale.
    bool forSale(int level) {
        auto& r = row(level);
        return r.btnPurchaseCar->activeSelf() && !r.btnLock->activeSelf() && r.lblCarPower->text != "???";
    }
    // Gives 0 when no row is for sale. It reports the top level without checking that the levels
    // below it are for sale too.
    int highestForSale() {
        int best = 0;
        for (int level = 1; level <= 30; ++level)
            if (forSale(level)) best = level;
        return best;
    }
};

// The best level in the record, and the last level expected to be for sale with it.
struct Unlocks {
    int highest;
    int forSale;
};
class ShopUnlocks : public ShopScene, public ::testing::WithParamInterface<Unlocks> {
protected:
    // The parameter is read while the fixture is built, so the record already holds the best level
    // when the scene starts.
    ShopUnlocks() : ShopScene(withBest(GetParam().highest)) {}
};

TEST_P(ShopUnlocks, LevelsUpToFiveBelowTheBestAreForSaleAndTheRestLocked) {
    open(&UIController::openDialogShop);
    // Stops here if the list isn't complete, since the loop below dereferences a row for each of
    // the 30 levels.
    ASSERT_EQ(s.gc().uiController->dialogShop->getComponent<DialogShop>()->gridListCarInShop->rowCount(), 30u);
    for (int level = 1; level <= 30; ++level) {
        SCOPED_TRACE(level);
        const bool sale = level <= GetParam().forSale;
        EXPECT_EQ(forSale(level), sale);
        EXPECT_EQ(row(level).iconCar->color.r, sale ? 1.0f : 0.0f) << "locked cars are dark";
        if (!sale) {
            EXPECT_EQ(row(level).lblCarPower->text, "???");
        }
    }
}
// The last level for sale is the best minus 5, but at least 1: 12 gives 7 and 30 gives 25, while 0
// and 6 both give 1.
INSTANTIATE_TEST_SUITE_P(Best, ShopUnlocks,
                         ::testing::Values(Unlocks{0, 1}, Unlocks{6, 1}, Unlocks{12, 7}, Unlocks{30, 25}));

TEST_F(ShopScene, ARefreshAfterTheBestLevelRoseByTwoUnlocksTheRowsBetween) {
    s.record().highestCarUnlocked = 10;
    open(&UIController::openDialogShop);
    EXPECT_EQ(highestForSale(), 5);
    ui().closeDialogShop();
    // The limit moves from 10 - 5 = 5 to 12 - 5 = 7, so rows 6 and 7 must both unlock in one
    // refresh, not just the newest.
    s.record().highestCarUnlocked = 12;  // two merges while the shop was closed
    open(&UIController::openDialogShop);
    EXPECT_EQ(highestForSale(), 7);
    EXPECT_TRUE(row(5).btnPurchaseCarAds->activeSelf());
    EXPECT_FALSE(row(6).btnPurchaseCarAds->activeSelf()) << "a row unlocked in this scene has no advert button";
    EXPECT_FALSE(row(7).btnPurchaseCarAds->activeSelf());
}

TEST_F(ShopScene, PricesAndProductionUseTheShortGoldForm) {
    s.record().highestCarUnlocked = 30;
    s.record().purchasedCarCount = 3;
    open(&UIController::openDialogShop);
    for (int level : {1, 12, 25}) {
        SCOPED_TRACE(level);
        // Levels count from 1, the tables from 0.
        const auto i = static_cast<std::size_t>(level - 1);
        // A price is the table value times the purchase count, here 3, times 4. The power below is
        // the bare table value, whatever the count.
        EXPECT_EQ(row(level).lblCarPrice->text,
                  MyConstant::convertDisplayGold(GameController::carPriceTable[i] * 3 * 4));
        EXPECT_EQ(row(level).lblCarPower->text,
                  MyConstant::convertDisplayGold(GameController::carPowerTable[i]) + "/s");
    }
    EXPECT_EQ(row(12).lblCarName->text, "LEVEL 12 CAR");
}

TEST_F(ShopScene, BuyingTakesThePriceAndRaisesEveryPriceByTheSameFactor) {
    s.record().highestCarUnlocked = 30;
    s.record().purchasedCarCount = 2;
    open(&UIController::openDialogShop);
    std::vector<std::int64_t> before;
    // Copied before the press, because the purchase changes the price held in each row.
    for (int level = 1; level <= 30; ++level) before.push_back(row(level).carPrice);
    const std::int64_t gold = s.record().totalGold;
    press("btnShopBuy1");
    // The buyer pays the price shown at the press; the raise applies from the next car on.
    EXPECT_EQ(s.record().totalGold, gold - before[0]);
    EXPECT_EQ(s.at(1).carID, 1);
    // The count goes from 2 to 3, so prices grow by 3/2. Multiplying across keeps this in whole
    // numbers: a table value of 100 gives 800 before and 1200 after, and 1200 * 2 = 800 * 3.
    for (int level = 1; level <= 30; ++level)
        EXPECT_EQ(row(level).carPrice * 2, before[static_cast<std::size_t>(level - 1)] * 3) << level;
    EXPECT_EQ(label("lblGoldInShop"), MyConstant::convertDisplayGold(s.record().totalGold));
}

TEST_F(ShopScene, APressThatCannotBuyTakesNothing) {
    s.record().highestCarUnlocked = 30;
    open(&UIController::openDialogShop);
    // One gold short, the closest balance that must still be turned down.
    s.record().totalGold = row(3).carPrice - 1;
    press("btnShopBuy3");
    EXPECT_EQ(s.record().totalGold, row(3).carPrice - 1);
    EXPECT_EQ(s.at(1).carID, 0);
    EXPECT_TRUE(row(3).btnPurchaseCar->activeSelf()) << "the button stays; the press does nothing";

    // Plenty of gold again, so that the full board is what stops the second press.
    s.record().totalGold = 1'000'000'000;
    for (int i = 1; i <= 10; ++i) s.gc().addCarToInventory(1);
    // Read after the board is filled, so a difference can come from the press alone.
    const std::int64_t gold = s.record().totalGold;
    press("btnShopBuy2");
    EXPECT_EQ(s.toast(), "No slot left.");
    EXPECT_EQ(s.record().totalGold, gold);
}

TEST_F(ShopScene, ACarForAnAdvertLandsOnTheBoardAndRaisesThePurchaseButtonsPrice) {
    s.record().highestCarUnlocked = 12;
    s.gc().setCarPurchaseButton();  // offers level 7 at the price of one car received
    open(&UIController::openDialogShop);
    press("btnShopAd1");
    watch();
    EXPECT_EQ(s.at(1).carID, 1);
    // A car got for an advert counts as a purchase too, so the count goes from 1 to 2.
    EXPECT_EQ(s.record().purchasedCarCount, 2);
    EXPECT_EQ(row(4).carPrice, ButtonPurchaseCar::price(4, 2)) << "the rows show the raised prices";
    ui().closeDialogShop();
    s.step(0.5f);
    // The purchase button's offer (level 7) was set at count 1; it charges the price of now.
    const std::int64_t gold = s.record().totalGold;
    s.clickPurchase();
    EXPECT_EQ(s.record().totalGold, gold - ButtonPurchaseCar::price(7, 2));
    // Slot 1 holds the advert's car, so this one takes the next slot.
    EXPECT_EQ(s.at(2).carID, 7);
}

TEST_F(ShopScene, WithoutAnAdvertTheAdvertButtonOnlySaysSo) {
    open(&UIController::openDialogShop);
    press("btnShopAd1");
    watch(0);  // the one advert is used up by an early close
    press("btnShopAd1");
    EXPECT_EQ(s.toast(), "No ads avaiable.");
    EXPECT_FALSE(shown("AdvertOverlay"));
    EXPECT_EQ(s.at(1).carID, 0);
    EXPECT_FALSE(ads().isLoaded()) << "the shop requests no advert";
}

TEST_F(ShopScene, TheListScrollsAndItsRowsTakeClicksWhereTheyAre) {
    s.record().highestCarUnlocked = 30;
    s.record().totalGold = 1'000'000'000'000'000;
    open(&UIController::openDialogShop);
    auto& list = *ui().dialogShop->getComponent<DialogShop>()->gridListCarInShop;
    list.scrollToRow(20);
    s.step(0.1f);
    const std::int64_t gold = s.record().totalGold;
    // Read before the press, which raises it.
    const std::int64_t price = row(21).carPrice;
    press("btnShopBuy21");
    EXPECT_EQ(s.record().totalGold, gold - price);
    EXPECT_EQ(s.at(1).carID, 21);
}

}  // namespace

namespace {

// The dialogs keep their own balance labels from the hub's balance event: they
// follow it while they show, and show the balance of the moment they open.
TEST_F(ShopScene, TheDialogsBalancesAreTheRecordsWhenTheyOpenAndFollowItWhileTheyShow) {
    // Holds member pointers to the open and close calls, so one loop runs the same steps on both
    // dialogs.
    struct Case {
        const char* dialog;
        void (UIController::*open)();
        void (UIController::*close)();
        const char* goldLabel;  // nullptr: the dialog shows no gold
        const char* dederLabel;
    };
    const Case cases[] = {
        {"DialogShop", &UIController::openDialogShop, &UIController::closeDialogShop, "lblGoldInShop",
         "lblTotalDEderInShop"},
        {"DialogSpin", &UIController::openDialogSpin, &UIController::closeDialogSpin, nullptr, "lblTotalDEderInSpin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        // Changed while the dialog was closed, with no word to anyone.
        s.record().totalGold = 4321;
        // The first pass leaves other balances behind, so the second dialog can show 2.50000 only
        // by reading the record as it opens. Both amounts used here are exact in binary, which
        // keeps the five decimals exact.
        s.record().totalDEder = 2.5f;
        open(c.open);
        // A null name must not reach label(), which builds a std::string from it.
        if (c.goldLabel) {
            EXPECT_EQ(label(c.goldLabel), "4K");
        }
        EXPECT_EQ(label(c.dederLabel), "2.50000");
        s.record().totalGold = 1'500'000;
        // Assigning the record tells nobody; this call and the DEder one below announce the new
        // balances to the open dialog.
        s.gc().updatePlayerCurrentGold();
        s.record().totalDEder = 0.125f;
        s.gc().updatePlayerCurrentDEder();
        if (c.goldLabel) {
            // The short form drops the fraction instead of rounding: 1'500'000 shows as 1M.
            EXPECT_EQ(label(c.goldLabel), "1M");
        }
        EXPECT_EQ(label(c.dederLabel), "0.12500");
        (ui().*c.close)();
        // Lets the closing finish, so the next dialog opens with this one gone.
        s.step(0.5f);
        EXPECT_FALSE(shown(c.dialog));
    }
}

}  // namespace
