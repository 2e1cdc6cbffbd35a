/*
 * Drives the prize wheel from its weight tables to the prize popup. Two plain tests check the draw
 * and the stop angles as pure functions; the scene tests press the real buttons and step game
 * time. The scene tests that need a known prize leave one segment with any weight, open the
 * dialog, press, wait out the rotations, then read the player's record and the popup. That order
 * matters, because the dialog reads the total weight at opening. Spins are counted from log lines,
 * so the log capture must exist before the press.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>

#include "features/dialog_spin.h"
#include "features/free_count_report.h"
#include "features/popup_reward.h"
#include "tests/scenario/reward_fixture.h"

namespace {

TEST(SpinOdds, EveryOutcomeHasExactlyItsWeightsChancesByEnumeration) {
    const auto count = [](std::span<const std::int32_t> weights) {
        const std::int64_t total = std::accumulate(weights.begin(), weights.end(), std::int64_t{0});
        std::vector<std::int64_t> hits(weights.size());
        // Feeding each roll from 0 to total - 1 exactly once makes the hits equal the weights with
        // no sampling error, so the comparisons below can be exact.
        for (std::int64_t r = 0; r < total; ++r) ++hits[DialogSpin::pickWeighted(weights, r)];
        return hits;
    };
    const auto deder = count(GameController::dederRate);
    for (std::size_t i = 0; i < deder.size(); ++i) EXPECT_EQ(deder[i], GameController::dederRate[i]) << i;
    EXPECT_EQ(GameController::dederSpinReward[DialogSpin::pickWeighted(GameController::dederRate, 99)], 1.0f)
        << "the 1.0 prize is reachable";
    const auto wheel = count(GameController::defaultSpinRate);
    // The message prints i + 1 because segments are numbered from 1 while the table is indexed
    // from 0.
    for (std::size_t i = 0; i < wheel.size(); ++i) EXPECT_EQ(wheel[i], GameController::defaultSpinRate[i]) << i + 1;
}

// With 13 segments of about 27.69 degrees, segment 1 stops at about 13.85 and segment 13 at about
// 346.15; another half width closes the circle at 360.
TEST(SpinOdds, TheThirteenSegmentsShareTheWholeTurnAndEachStopIsASegmentsMiddle) {
    const float width = 360.0f / 13;
    EXPECT_NEAR(DialogSpin::stopAngle(1), width / 2, 1e-4f);
    for (int s = 1; s < 13; ++s) EXPECT_NEAR(DialogSpin::stopAngle(s + 1) - DialogSpin::stopAngle(s), width, 1e-4f);
    EXPECT_NEAR(DialogSpin::stopAngle(13) + width / 2, 360.0f, 1e-3f);  // the last ends where the first begins
}

class SpinScene : public RewardScene {
protected:
    DialogSpin& spin() { return *ui().dialogSpin->getComponent<DialogSpin>(); }
    PopupReward& popup() { return *spin().popupReward; }
    // Only `segment` can be drawn (the total the dialog read at opening stays 1).
    static void onlySegment(int segment) {
        // The table is class-level, so it is cleared first to drop the weights an earlier call
        // left. Segment 11 then sets index 10 to 1, and the weights sum to 1.
        GameController::spinRate.fill(0);
        GameController::spinRate[static_cast<std::size_t>(segment - 1)] = 1;
    }
    int spinsIn(const engine::LogCapture& log) {
        int n = 0;
        // Comparing rfind from position 0 with 0 accepts the text only at the start of a line, so
        // a line that merely mentions it is not counted.
        for (const auto& line : log.lines()) n += line.rfind("resultIndex: ", 0) == 0 ? 1 : 0;
        return n;
    }
    // From the press to the prize: both rotations.
    void untilPrize() { s.step(3.8f); }
};

TEST_F(SpinScene, ADEderSpinOfExactlyHalfADEderLeavesNothingAndPaysTheDrawnPrize) {
    // A spin costs 0.5, which a float holds exactly, so the balance can be compared with 0 without
    // a tolerance.
    s.record().totalDEder = 0.5f;
    onlySegment(11);
    open(&UIController::openDialogSpin);
    EXPECT_EQ(spin().rewardGold, 6000) << "an empty board's gold prize is 4 × 1500";
    EXPECT_EQ(label("lblDEderWatchTime"), "5/5");
    press("btnSpinDEder");
    EXPECT_EQ(s.record().totalDEder, 0.0f);
    EXPECT_EQ(MyConstant::getDEderSpinCount(), 4);
    EXPECT_EQ(spin().lblDEderWatchTime->text, "4/5");
    EXPECT_EQ(label("lblTotalDEderInSpin"), "0.00000");
    EXPECT_TRUE(spin().isSprinning);
    // Read after the press and before the prize, so the later difference of 6000 is the prize
    // alone.
    const std::int64_t gold = s.record().totalGold;
    untilPrize();
    EXPECT_FALSE(spin().isSprinning);
    EXPECT_EQ(spin().spinWheel->transform().localRotation, DialogSpin::stopAngle(11));
    EXPECT_EQ(s.record().totalGold, gold + 6000);
    EXPECT_TRUE(shown("PopupReward"));
    EXPECT_EQ(popup().lblCoinAmount->text, "6000 Gold");
    EXPECT_TRUE(popup().iconGold->activeSelf());
    EXPECT_FALSE(popup().iconCar->activeSelf());
    s.step(3.5f);
    EXPECT_FALSE(shown("PopupReward")) << "the popup closes itself after 3 s";
}

TEST_F(SpinScene, TheWheelStopsWithTheDrawnSegmentUnderThePointer) {
    // Three paid spins at 0.5 each take at most 1.5, so the balance lasts for every segment tried.
    s.record().totalDEder = 2;
    for (int segment : {1, 7, 12}) {
        SCOPED_TRACE(segment);
        onlySegment(segment);
        open(&UIController::openDialogSpin);
        press("btnSpinDEder");
        untilPrize();
        const auto art = s.object("SegmentArt" + std::to_string(segment)).transform().position();
        const auto centre = spin().spinWheel->transform().position();
        // The angle is measured from the wheel's centre, where 90 degrees points along positive y.
        // One degree of tolerance is far below a segment's half width of about 13.85.
        const float degrees = std::atan2(art.y - centre.y, art.x - centre.x) * 180 / 3.14159265f;
        EXPECT_NEAR(degrees, 90, 1) << "the prize's picture sits under the pointer";
        // The popup must close itself before the dialog is closed and opened again for the next
        // segment.
        s.step(3.5f);
        ui().closeDialogSpin();
    }
}

TEST_F(SpinScene, PressesThatMayNotSpinChangeNothing) {
    // Each case breaks one condition only: 0.49 is just under the price with spins left, and 3.0
    // is plenty with no spins left.
    struct Case {
        const char* name;
        float deder;
        int dederSpins;
        const char* toast;  // nullptr: when the used-up spins come back
    } const cases[] = {
        {"too little DEder", 0.49f, 5, "You don't have enough DEder!"},
        {"no DEder spins left", 3.0f, 0, nullptr},
    };
    // The dialog is opened once, before the cases set their values, so a refusal has to follow the
    // balance and count as they are at the press.
    open(&UIController::openDialogSpin);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.record().totalDEder = c.deder;
        MyConstant::setDEderSpinCount(c.dederSpins);
        s.step(3.5f);  // any earlier toast has gone
        engine::LogCapture log;
        press("btnSpinDEder");
        EXPECT_EQ(s.record().totalDEder, c.deder);
        EXPECT_EQ(MyConstant::getDEderSpinCount(), c.dederSpins);
        EXPECT_FALSE(spin().isSprinning);
        EXPECT_EQ(s.toast(),
                  c.toast ? c.toast : "DEder spins are back in " + timeLeftText(secondsToCounterRefill(s.gc())));
        EXPECT_EQ(spinsIn(log), 0);
    }
}

TEST_F(SpinScene, OneMoreSpinTwiceTurnsTheWheelThreeTimesForOnePayment) {
    s.record().totalDEder = 2;
    onlySegment(13);
    open(&UIController::openDialogSpin);
    engine::LogCapture log;
    press("btnSpinDEder");
    untilPrize();
    EXPECT_TRUE(popup().lblMoreTurn->activeSelf());
    EXPECT_TRUE(spin().isSprinning) << "one more spin keeps both buttons inactive";
    // Neither press may have an effect while the free turn is pending; the spin count and both
    // daily counters further down would show it.
    press("btnSpinDEder");
    press("btnSpinAds");
    // Long enough for the popup's 3 s, yet shorter than a full spin, so the second turn is still
    // running when the log is counted.
    s.step(3.2f);  // the popup closes and starts the second spin
    EXPECT_EQ(spinsIn(log), 2);
    untilPrize();  // one more spin again
    // Changed between the second result and the third draw. Segment 1 pays a car, which ends the
    // chain; leaving 13 in place would grant yet another turn.
    onlySegment(1);
    s.step(3.2f);
    untilPrize();
    EXPECT_EQ(spinsIn(log), 3);
    EXPECT_FALSE(spin().isSprinning);
    // One payment for three turns; the VIP car has begun to earn a little since.
    EXPECT_NEAR(s.record().totalDEder, 1.5f, 0.001f);
    // Three turns used one DEder spin, 5 to 4, and the pressed advert button used none.
    EXPECT_EQ(MyConstant::getDEderSpinCount(), 4);
    EXPECT_EQ(MyConstant::getFreeSpinWatchAdCount(), 5);
    ASSERT_EQ(s.record().listVIPCar.size(), 1u);
    EXPECT_EQ(s.record().listVIPCar[0].carID, 31);
    EXPECT_EQ(popup().lblAmountOrCarLevel->text, "You've got level 31 car!");
    EXPECT_EQ(popup().iconCar->getComponent<engine::Sprite>()->spriteName, "xe_31");
}

TEST_F(SpinScene, TheDEderPrizeIsDrawnFromItsWeights) {
    // The spin takes the whole balance, so what the record holds afterwards is the prize itself.
    s.record().totalDEder = 0.5f;
    onlySegment(12);
    open(&UIController::openDialogSpin);
    press("btnSpinDEder");
    untilPrize();
    const float prize = s.record().totalDEder;
    EXPECT_GE(prize, 0.1f);
    EXPECT_LE(prize, 1.0f);
    EXPECT_EQ(popup().lblCoinAmount->text, MyConstant::formatFloat(prize) + " DEder");
    EXPECT_TRUE(popup().iconDEder->activeSelf());
}

// The count falls at the press and the spin waits for the reward. Over the three presses it goes
// from 5 to 4, stays at 4 when no advert is loaded, then drops to 3.
TEST_F(SpinScene, TheAdvertSpinStartsWhenTheRewardArrivesAndAnEarlyCloseKeepsTheCountSpent) {
    onlySegment(11);
    open(&UIController::openDialogSpin);
    engine::LogCapture log;
    press("btnSpinAds");
    EXPECT_EQ(MyConstant::getFreeSpinWatchAdCount(), 4);
    EXPECT_EQ(spinsIn(log), 0) << "no spin before the reward";
    watch(2);  // closed early
    EXPECT_EQ(spinsIn(log), 0);
    EXPECT_EQ(MyConstant::getFreeSpinWatchAdCount(), 4);
    EXPECT_FALSE(ads().isLoaded()) << "an early close requests no new advert";

    press("btnSpinAds");  // no advert: a toast and a new request, no count spent
    EXPECT_EQ(s.toast(), "No Ads available.");
    EXPECT_EQ(MyConstant::getFreeSpinWatchAdCount(), 4);
    // The failed press asked for an advert; it has to arrive before the next press can show one.
    s.settleAdverts();
    ASSERT_TRUE(ads().isLoaded());

    press("btnSpinAds");
    watch();
    EXPECT_EQ(spinsIn(log), 1);
    EXPECT_EQ(spin().lblFreeSpinWatchTime->text, "3/5");
    s.settleAdverts();
    EXPECT_TRUE(ads().isLoaded()) << "the granted reward asked for the next advert";
}

TEST_F(SpinScene, ARewardWhileTheDialogIsHiddenDoesNotSpin) {
    open(&UIController::openDialogSpin);
    ui().closeDialogSpin();
    s.step(0.5f);
    engine::LogCapture log;
    // The event is raised directly, with no advert shown, so only the hidden dialog can be what
    // holds the spin back.
    ads().OnUserEarnedRewardEvent.raise();
    EXPECT_EQ(spinsIn(log), 0);
}

TEST_F(SpinScene, PopupAmountsAreInTheGeneralFloatForm) {
    const struct {
        int form;
        float amount;
        // Form 1 is worded as gold and form 2 as DEder. 15000000 switches to an exponent, while
        // 6000 stays in plain digits.
        const char* text;
    } cases[] = {{1, 15000000, "1.5E+07 Gold"}, {1, 6000, "6000 Gold"}, {2, 0.3f, "0.3 DEder"}};
    for (const auto& c : cases) {
        popup().showReward(c.form, c.amount);
        EXPECT_EQ(popup().lblCoinAmount->text, c.text);
    }
}

TEST_F(SpinScene, TheMergeGiftPopupShowsItsCar) {
    ui().openDialogMercarReward(35);
    // This dialog carries a PopupReward of its own, separate from the wheel's, so the wheel is
    // never opened here.
    auto* gift = ui().dialogRewardMergeCar->getComponent<PopupReward>();
    ASSERT_NE(gift, nullptr);
    EXPECT_TRUE(ui().dialogRewardMergeCar->activeSelf());
    EXPECT_EQ(gift->iconCar->getComponent<engine::Sprite>()->spriteName, "xe_35");
    EXPECT_EQ(gift->lblAmountOrCarLevel->text, "You've got level 35 car!");
    s.step(3.5f);
    EXPECT_FALSE(ui().dialogRewardMergeCar->activeSelf());
}

}  // namespace
