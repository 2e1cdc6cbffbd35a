/*
 * Plays rewarded adverts through the dialogs that offer them, from the scene's first request to
 * the reward, and ends with how the settings file fills the advert options. Each scene test runs
 * on the board session `s` of RewardScene, and the fixtures differ only in the AdSettings they
 * hand it. A usual test opens a dialog, presses its button, lets `watch()` carry the advert
 * through and then compares gold, labels and the watch counter. Requests are answered over time,
 * so a test calls `s.settleAdverts()` before it relies on a new answer.
 */
#include <gtest/gtest.h>

#include "app/settings.h"
#include "engine/core/files.h"
#include "engine/ui/render.h"
#include "features/dialog_shop.h"
#include "features/dialog_spin.h"
#include "features/dialog_watch_ad_for_gold.h"
#include "tests/scenario/reward_fixture.h"

namespace {

class AdvertScene : public RewardScene {
protected:
    AdvertScene() = default;
    explicit AdvertScene(engine::AdSettings ads) : RewardScene({}, ads) {}
    std::int64_t gold() { return s.record().totalGold; }
    // Starts from the session's instant adverts and changes only how often and how late a request
    // is filled: (0, 0) never fills, (1, 0.3) fills after 0.3 s.
    static engine::AdSettings adverts(double fillRate, double fillDelaySeconds) {
        auto ads = BoardSession::instantAdverts();
        ads.fillRate = fillRate;
        ads.fillDelaySeconds = fillDelaySeconds;
        return ads;
    }
};

// Nothing here asks for an advert, so a loaded one can only come from the scene's own start.
TEST_F(AdvertScene, TheGameScenesStartRequestsOneAdvertThatTheDialogsFindLoaded) {
    ASSERT_TRUE(ads().rewardedAd);
    EXPECT_TRUE(ads().isLoaded());
    EXPECT_EQ(ads().rewardedAd->unitId(), engine::AdSettings{}.unitId);
}

TEST_F(AdvertScene, TwoRequestsInQuickSuccessionKeepTheSecondAndBothStillReport) {
    int loaded = 0;
    // The handler holds a reference to the local `loaded`, and the scene outlives the test body,
    // so it has to be unsubscribed before the test returns.
    ads().OnAdLoadedEvent.subscribe(this, [&loaded] { ++loaded; });
    ads().RequestAndLoadRewardedAd();
    auto first = ads().rewardedAd;
    ads().RequestAndLoadRewardedAd();
    // The second request takes over the field at once; the count of 2 below shows that the
    // replaced advert still raises its event.
    EXPECT_NE(ads().rewardedAd, first);
    s.settleAdverts();
    EXPECT_EQ(loaded, 2);
    ads().OnAdLoadedEvent.unsubscribe(this);
}

TEST_F(AdvertScene, GoldForAnAdvertCountsDownAndPaysTheBestCarsPowerTimes1500) {
    open(&UIController::openDialogWatchAdForGold);
    EXPECT_EQ(label("lblWatchTime"), "10/10");
    ASSERT_TRUE(shown("btnWatchAdActive"));
    // Read after the dialog opened and before the press, so the difference is the advert's payment
    // alone.
    const std::int64_t before = gold();
    press("btnWatchAdActive");
    EXPECT_EQ(MyConstant::getNoGoldWatchAdCount(), 9) << "spent when the advert starts";
    EXPECT_TRUE(shown("AdvertOverlay"));
    EXPECT_FALSE(shown("btnAdClose")) << "the close control comes at the end";
    EXPECT_EQ(label("lblCountdown"), "Reward in 5");
    watch();
    EXPECT_FALSE(shown("AdvertOverlay"));
    EXPECT_EQ(gold(), before + 6000) << "an empty board pays 4 × 1500";
    EXPECT_EQ(s.toast(), "You've got " + MyConstant::convertDisplayGold(6000) + " Gold");
    EXPECT_EQ(label("lblWatchTime"), "9/10");
    s.settleAdverts();
    EXPECT_TRUE(ads().isLoaded()) << "the reward asked for the next advert";
}

// The object of the frontmost picture drawn at a screen point (unrotated pictures).
const engine::GameObject* frontmostAt(const engine::World& world, engine::Vec2 p) {
    // The list is in painting order, so walking it backwards meets the frontmost picture first.
    const auto items = engine::buildDrawList(world);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->kind != engine::DrawItem::Kind::Picture) continue;
        // The axes span the full width and height, hence the halves: a picture 100 wide centred on
        // x = 50 covers 0 to 100, edges included. The absolute values let a mirrored picture with
        // a negative axis count too.
        if (std::abs(p.x - it->center.x) <= std::abs(it->axisX.x) / 2 &&
            std::abs(p.y - it->center.y) <= std::abs(it->axisY.y) / 2)
            return it->object;
    }
    // With no picture at the point the result is null, which `within` answers with false, so the
    // expectation fails instead of crashing.
    return nullptr;
}

// An object counts as within itself; the walk then climbs the parents until it meets the ancestor
// or runs out.
bool within(const engine::GameObject* o, const engine::GameObject& ancestor) {
    for (; o; o = o->parent())
        if (o == &ancestor) return true;
    return false;
}

TEST_F(AdvertScene, APlayingAdvertCoversTheDialogsAndItsCloseControlIsOnTop) {
    open(&UIController::openDialogWatchAdForGold);
    press("btnWatchAdActive");
    s.step(1);
    auto& overlay = s.object("AdvertOverlay");
    for (const char* name : {"lblWatchTime", "btnGoldForAd"})
        EXPECT_TRUE(within(frontmostAt(s.world(), s.screenOf(s.object(name))), overlay)) << name;
    // Together with the first second this makes 5.5 s, past the countdown of 5, when the close
    // control is there.
    s.step(4.5f);
    auto& close = s.object("btnAdClose");
    // Compared with the close control itself, since a picture of the overlay lying over it would
    // also be within the overlay.
    EXPECT_TRUE(within(frontmostAt(s.world(), s.screenOf(close)), close));
}

TEST_F(AdvertScene, AnEarlyCloseGrantsNothingAndTheWatchStaysSpent) {
    open(&UIController::openDialogWatchAdForGold);
    const std::int64_t before = gold();
    press("btnWatchAdActive");
    // Closes after 3 of the 5 seconds, before the reward is due.
    watch(3);
    EXPECT_FALSE(shown("AdvertOverlay"));
    EXPECT_EQ(gold(), before);
    EXPECT_EQ(MyConstant::getNoGoldWatchAdCount(), 9);
    // The shown advert is used up, and the next one is asked for by the reward, which never came.
    EXPECT_FALSE(ads().isLoaded());
}

TEST_F(AdvertScene, TheLastWatchLeavesTheButtonUntilTheDialogShowsAgain) {
    MyConstant::setNoGoldWatchAdCount(1);
    open(&UIController::openDialogWatchAdForGold);
    press("btnWatchAdActive");
    watch();
    EXPECT_EQ(label("lblWatchTime"), "0/10");
    // Has the next advert ready, so the press below does nothing because the count is 0 and not
    // because no advert is loaded.
    s.settleAdverts();
    const std::int64_t before = gold();
    press("btnWatchAdActive");  // still shown; does nothing
    EXPECT_FALSE(shown("AdvertOverlay"));
    EXPECT_EQ(gold(), before);
    auto* dialog = ui().dialogWatchAdForGold->getComponent<DialogWatchAdForGold>();
    dialog->close();
    // Gives the dialog time to finish closing; the button is hidden only when it shows again and
    // finds the count at 0.
    s.step(0.5f);
    open(&UIController::openDialogWatchAdForGold);
    EXPECT_FALSE(shown("btnWatchAdActive"));
}

TEST_F(AdvertScene, WithBothTheShopAndTheSpinShownOneRewardReachesBoth) {
    s.record().highestCarUnlocked = 12;
    // One non-zero rate leaves the spin a single possible outcome, so the gold at the end is
    // certain.
    GameController::spinRate.fill(0);
    GameController::spinRate[10] = 1;  // gold
    open(&UIController::openDialogShop);
    open(&UIController::openDialogSpin);
    // Sets the shop's pending car directly, so that the one advert started by the spin finds both
    // dialogs waiting for a reward.
    ui().dialogShop->getComponent<DialogShop>()->rewardCarID = 3;
    // Both are up, one over the other: the spin is started by its operation.
    ui().dialogSpin->getComponent<DialogSpin>()->getSpinWithAds();
    const std::int64_t before = gold();
    watch();
    EXPECT_EQ(s.at(1).carID, 3) << "the shop's car";
    EXPECT_TRUE(ui().dialogSpin->getComponent<DialogSpin>()->isSprinning) << "the spin's turn";
    // The reward only starts the spin; its gold is checked after the wheel has had time to stop.
    s.step(4);
    EXPECT_EQ(gold(), before + 6000);
}

TEST_F(AdvertScene, TheGoldDialogOpensFromTheNotEnoughMoneyDialogAndFromTheGoldCounter) {
    ui().openDialogNotEnoughMoney();
    s.step(0.5f);
    press("btnWatchAdForGold");
    s.step(0.5f);
    EXPECT_TRUE(shown("DialogWatchAdForGold"));
    EXPECT_FALSE(shown("dialogNotEnoughMoney"));
    ui().dialogWatchAdForGold->getComponent<DialogWatchAdForGold>()->close();
    s.step(0.5f);
    EXPECT_FALSE(shown("DialogWatchAdForGold"));
    press("btnGoldForAd");
    s.step(0.5f);
    EXPECT_TRUE(shown("DialogWatchAdForGold"));
}

class NoFillScene : public AdvertScene {
protected:
    NoFillScene() : AdvertScene(adverts(0, 0)) {}
};

// The gold dialog shows the failure in its label and hides the button, while the spin and the shop
// keep theirs and answer the press with a toast. The spin count stays at 5: a press without an
// advert costs no turn.
TEST_F(NoFillScene, AFailedFillIsToldInEachDialogInItsOwnWords) {
    EXPECT_FALSE(ads().isLoaded());
    open(&UIController::openDialogWatchAdForGold);
    EXPECT_EQ(label("lblWatchTime"), "No Ads");
    EXPECT_FALSE(shown("btnWatchAdActive"));
    ui().dialogWatchAdForGold->getComponent<DialogWatchAdForGold>()->close();
    s.step(0.5f);

    open(&UIController::openDialogSpin);
    press("btnSpinAds");
    EXPECT_EQ(s.toast(), "No Ads available.");
    EXPECT_EQ(MyConstant::getFreeSpinWatchAdCount(), 5);
    ui().closeDialogSpin();

    open(&UIController::openDialogShop);
    press("btnShopAd1");
    EXPECT_EQ(s.toast(), "No ads avaiable.");
    EXPECT_FALSE(shown("AdvertOverlay"));
}

}  // namespace

namespace {

class SlowFillScene : public AdvertScene {
protected:
    SlowFillScene() : AdvertScene(adverts(1, 0.3)) {}
};

TEST_F(SlowFillScene, AnAnswerArrivingAfterItsSceneHasGoneReachesNobody) {
    ads().RequestAndLoadRewardedAd();
    s.world().loadScene("GamePlay");  // the old manager goes before the fill comes
    // Frames of zero length let the scene switch happen without using up any of the 0.3 s, so the
    // old request is still unanswered when its manager goes.
    s.world().frame(0);
    s.world().frame(0);
    // Looked up again because the controller of the old scene is gone with it.
    auto* fresh = s.world().findWithTag("GameController")->getComponent<GameController>();
    int loaded = 0;
    fresh->adManager->OnAdLoadedEvent.subscribe(this, [&loaded] { ++loaded; });
    s.settleAdverts();
    EXPECT_EQ(loaded, 1) << "only the new scene's own request";
    EXPECT_TRUE(fresh->adManager->isLoaded());
    fresh->adManager->OnAdLoadedEvent.unsubscribe(this);
}

}  // namespace

namespace {

TEST(AdvertSettings, TheSettingsFileGivesTheAdvertsAndBadOrMissingOnesKeepTheirDefaults) {
    const engine::AdSettings defaults;
    testsupport::TempFolder folder;
    ASSERT_TRUE(engine::writeFileAtomic(
        folder / "settings.json",
        R"({"adFillDelaySeconds": 0, "adFillRate": 0.25, "adLengthSeconds": 8, "adUnitId": "u-7"})"));
    const auto ads = GameSettings::load(folder.path()).ads;
    EXPECT_EQ(ads.fillDelaySeconds, 0);
    EXPECT_EQ(ads.fillRate, 0.25);
    EXPECT_EQ(ads.advertSeconds, 8);
    EXPECT_EQ(ads.unitId, "u-7");
    // The file has no such key, so the default stays while its neighbours change.
    EXPECT_EQ(ads.testDeviceId, defaults.testDeviceId);

    // Replaces the whole file. A rate of 2, a negative length and an empty unit id are each
    // refused on their own, and loading still succeeds.
    ASSERT_TRUE(engine::writeFileAtomic(folder / "settings.json",
                                        R"({"adFillRate": 2, "adLengthSeconds": -1, "adUnitId": ""})"));
    const auto bad = GameSettings::load(folder.path()).ads;
    EXPECT_EQ(bad.fillRate, defaults.fillRate);
    EXPECT_EQ(bad.advertSeconds, defaults.advertSeconds);
    EXPECT_EQ(bad.unitId, defaults.unitId);
}

}  // namespace
