// The spin and advert counters are the server's for one of its days: a
// counter at zero says when it comes back (the server's next midnight, by the
// server's time the game holds), and when that day comes the game asks the
// server for its counters again.
#include <gtest/gtest.h>

#include <string>

#include "features/dialog_spin.h"
#include "features/dialog_watch_ad_for_gold.h"
#include "features/free_count_report.h"
#include "server/server_comunication.h"
#include "tests/scenario/account_session.h"
#include "tests/scenario/reward_fixture.h"

namespace {

// 2027-01-02 00:00:00 UTC: a midnight of the server's.
constexpr std::int64_t kMidnight = 1798848000;

TEST(DailyCounters, TheTimeLeftRunsToTheNextMidnightUtc) {
    const struct {
        std::int64_t now;
        std::int64_t left;
        const char* text;
    } cases[] = {
        {kMidnight, 86400, "24h 0m"},
        {kMidnight - 1, 1, "1s"},
        {kMidnight - 3725, 3725, "1h 2m"},
        {kMidnight - 725, 725, "12m 5s"},
        {kMidnight - 60, 60, "1m 0s"},
        {kMidnight + 1, 86399, "23h 59m"},
        {-1, 1, "1s"},  // before 1970 the days still turn at midnight
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(secondsToNextDay(c.now), c.left);
        EXPECT_EQ(timeLeftText(secondsToNextDay(c.now)), c.text);
    }
    EXPECT_EQ(timeLeftText(0), "0s");
    EXPECT_EQ(timeLeftText(-5), "0s");
}

class CounterScene : public RewardScene {
protected:
    // The time service says it is 1 h 2 m 5 s before the server's midnight.
    void serverTimeBeforeMidnight(std::int64_t seconds) {
        s.gc().onGetRealTime(std::to_string(kMidnight - seconds), true);
    }
};

TEST_F(CounterScene, ASpinCounterAtZeroSaysWhenItComesBackAndCountsDown) {
    const struct {
        int freeSpins, dederSpins;
        std::string line;  // empty: the dialog's hint
    } cases[] = {
        {5, 5, ""},
        {0, 5, "Free spins are back in 1h 2m"},
        {5, 0, "DEder spins are back in 1h 2m"},
        {0, 0, "No spins left today. More in 1h 2m"},
    };
    serverTimeBeforeMidnight(3725);
    open(&UIController::openDialogSpin);
    DialogSpin& spin = *ui().dialogSpin->getComponent<DialogSpin>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        serverTimeBeforeMidnight(3725);
        MyConstant::setFreeSpinWatchAdCount(c.freeSpins);
        MyConstant::setDEderSpinCount(c.dederSpins);
        s.step(1.0f);
        EXPECT_EQ(spin.lblRefill->text, c.line.empty() ? spin.spinHint : c.line);
    }
    serverTimeBeforeMidnight(3605);  // the server's time two minutes on
    s.step(0.1f);
    EXPECT_EQ(spin.lblRefill->text, "No spins left today. More in 1h 0m");
    // A press on a used-up spin says the same instead of nothing.
    s.step(3.5f);
    press("btnSpinAds");
    EXPECT_EQ(s.toast(), spin.lblRefill->text);
}

TEST_F(CounterScene, TheAdvertCounterAtZeroSaysWhenItComesBack) {
    for (const int left : {3, 0}) {
        SCOPED_TRACE(left);
        serverTimeBeforeMidnight(725);  // the time runs on from each answer
        MyConstant::setNoGoldWatchAdCount(left);
        open(&UIController::openDialogWatchAdForGold);
        auto& watch = *ui().dialogWatchAdForGold->getComponent<DialogWatchAdForGold>();
        EXPECT_EQ(label("lblWatchTime"), std::to_string(left) + "/10");
        EXPECT_EQ(watch.lblRefill->gameObject().activeSelf(), left == 0);
        if (left == 0) {
            EXPECT_EQ(watch.lblRefill->text, "More adverts in 12m 5s");
        }
        watch.close();
        s.step(0.5f);
    }
}

using CounterRefill = AccountSession;

// Against the stand-in server on loopback: this device has used up its free
// spins (the server was not told, so its record still holds five). The day
// turning by the server's time makes the game ask, and it takes the server's.
TEST_F(CounterRefill, TheServersNextDayBringsTheCountersBackFromTheServer) {
    launch();
    registerAccount("dee@example.com", "secret-42");
    signIn("dee@example.com", "secret-42");
    ASSERT_TRUE(onBoard());
    GameController& gc = *controller();
    ASSERT_TRUE(until([&gc] { return !gc.unixTimeString.empty(); }));  // the game's own time answer is in
    // The server's next midnight after that answer: a time earlier than the
    // game's stamps would not be taken.
    const std::int64_t midnight = (std::stoll(gc.unixTimeString) / 86400 + 1) * 86400;
    MyConstant::setFreeSpinWatchAdCount(0);
    gc.onGetRealTime(std::to_string(midnight - 60), true);
    frames(3);
    EXPECT_EQ(MyConstant::getFreeSpinWatchAdCount(), 0);  // the same day: nothing to ask
    gc.onGetRealTime(std::to_string(midnight + 10), true);
    ASSERT_TRUE(until([] { return MyConstant::getFreeSpinWatchAdCount() == 5; }));
    EXPECT_EQ(MyConstant::getDEderSpinCount(), 5);
    EXPECT_EQ(MyConstant::getNoGoldWatchAdCount(), 10);
}

}  // namespace
