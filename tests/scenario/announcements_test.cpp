// Nothing ends or arrives without a word: the level-6 bonus, a VIP car whose
// time ran out, and a gifted VIP car with how long it earns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/label.h"
#include "features/popup_reward.h"
#include "records/tick_stamp.h"
#include "server/server_comunication.h"
#include "shell/dialog_tutorial.h"
#include "shell/ui_controller.h"
#include "tests/scenario/board_session.h"

namespace {

PlayerData boardWith(std::int32_t exp) {
    PlayerData record;
    record.listCarInSlotID = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    record.highestCarUnlocked = 5;  // an ordinary merge: no unlock screen
    record.totalExp = exp;
    return record;
}

// A VIP car of `level` made `agoSeconds` before the clock's now.
VipCarAttribute vipCar(std::int32_t level, std::int64_t agoSeconds, std::int64_t nowMicros) {
    VipCarAttribute car;
    car.uniqueID = "id" + std::to_string(level) + "-" + std::to_string(agoSeconds);
    car.carID = level;
    car.dederPerSecond = 0.00009f;
    car.createdTime = tickstamp::write({nowMicros - agoSeconds * 1'000'000, DateTimeKind::Local});
    car.lastGetDEderTime = car.createdTime;
    car.lifeTimeInSeconds = GameController::vipLifeTimeInSeconds(level);
    return car;
}

}  // namespace

TEST(Announcements, TheLevelSixBonusSaysSo) {
    for (const auto& [exp, bonus] : {std::pair{970, true}, std::pair{975, false}}) {
        SCOPED_TRACE(exp);
        BoardSession s(boardWith(exp), DialogTutorial::kFinished);
        s.drag(s.at(1), s.at(2).gameObject());
        EXPECT_FLOAT_EQ(s.record().totalDEder, bonus ? 5.0f : 0.0f);
        EXPECT_EQ(s.toast(), bonus ? UIController::kLevel6BonusMessage : "");
    }
}

TEST(Announcements, AVipCarWhoseTimeRanOutSaysSoWhenItLeaves) {
    const struct {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int64_t>> cars;  // level, made seconds ago
        std::size_t left;
        const char* toast;
    } cases[] = {
        {"one runs out", {{31, 3700}, {40, 10}}, 1, "Your level 31 VIP car has expired."},
        {"two run out at once", {{31, 3700}, {33, 10900}, {36, 100}}, 1, "2 of your VIP cars have expired."},
        {"none runs out", {{31, 100}}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardSession s({}, DialogTutorial::kFinished);
        for (const auto& [level, ago] : c.cars)
            s.record().listVIPCar.push_back(vipCar(level, ago, s.world().clock().nowUnixMicros()));
        s.step(3.1f);  // the first gold tick checks the lifetimes
        EXPECT_EQ(s.record().listVIPCar.size(), c.left);
        EXPECT_EQ(s.toast(), c.toast);
    }
    // A row of the VIP list whose time ran out removes its car the other way.
    BoardSession s({}, DialogTutorial::kFinished);
    s.record().listVIPCar.push_back(vipCar(34, 0, s.world().clock().nowUnixMicros()));
    s.gc().removeExpiredVipCar(s.record().listVIPCar.front().uniqueID);
    EXPECT_TRUE(s.record().listVIPCar.empty());
    EXPECT_EQ(s.toast(), "Your level 34 VIP car has expired.");
    s.step(3.5f);
    s.gc().removeExpiredVipCar("no such car");
    EXPECT_EQ(s.toast(), "");  // nothing left: nothing to say
}

TEST(Announcements, TheGiftPopupShowsTheCarAndHowLongItEarns) {
    const struct {
        std::int32_t level;
        const char* lifetime;
    } cases[] = {{31, "1 hour"}, {32, "2 hours"}, {35, "6 hours"}, {36, "1 day"},
                 {37, "7 days"}, {38, "30 days"}, {39, "1 year"},  {40, "100 years"}};
    BoardSession s({}, DialogTutorial::kFinished);
    auto& popup = *s.gc().uiController->dialogRewardMergeCar->getComponent<PopupReward>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(PopupReward::lifetimeText(GameController::vipLifeTimeInSeconds(c.level)), c.lifetime);
        ServerComunication::onCarMerge.raise(c.level, true);
        EXPECT_EQ(popup.lblAmountOrCarLevel->text, "You've got level " + std::to_string(c.level) + " car!");
        ASSERT_TRUE(popup.lblCarLifetime->gameObject().activeSelf());
        EXPECT_EQ(popup.lblCarLifetime->text, std::string("It earns DEder for ") + c.lifetime);
        s.step(3.5f);  // the popup closes itself
    }
    // The same popup in its other forms shows no lifetime.
    popup.showReward(PopupReward::GOLD, 6000);
    EXPECT_FALSE(popup.lblCarLifetime->gameObject().activeSelf());
}
