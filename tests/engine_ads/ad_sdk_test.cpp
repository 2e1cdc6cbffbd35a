/*
 * Checks a simulated rewarded-advert SDK from the load request to the reward. A worker thread
 * answers loads, the answers wait in the world's main-thread queue, and a frame delivers them as
 * events, which the fixture collects as words in order. A test calls start first, then creates an
 * advert, loads it, settles, and where needed shows, plays and closes it. Fill delays follow the
 * manual clock, while an advert's playing time follows the world's frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/ads/ad_sdk.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Stands in for the game's overlay: remembers what it was told.
struct RecordingPresenter : AdPresenter {
    std::vector<std::string> calls;
    void showAdvert(const std::string& unitId) override { calls.push_back("show " + unitId); }
    void hideAdvert() override { calls.push_back("hide"); }
};

// Answers loads without delay and, by default, fills them all, so tests about other things don't
// depend on timing or chance. The five advert seconds are the figure the countdown checks rely on.
AdSettings quick(double fillRate = 1) {
    AdSettings s;
    s.fillDelaySeconds = 0;
    s.fillRate = fillRate;
    s.advertSeconds = 5;
    return s;
}

struct AdSdkTest : ::testing::Test {
    ManualClock clock;
    World world{clock};
    std::unique_ptr<AdSdk> sdk;
    RecordingPresenter presenter;
    std::vector<std::string> events;

    void start(AdSettings settings) {
        // The new SDK is constructed before the assignment destroys the old one. Tests that start
        // several therefore reset sdk at the end of each round, so that two don't exist side by
        // side.
        sdk = std::make_unique<AdSdk>(world, clock, settings);
        sdk->setPresenter(&presenter);
    }
    // The handlers write to the fixture's event list, so an advert is meant for use within its
    // test.
    std::shared_ptr<RewardedAd> advert(const std::string& unit = "unit-1") {
        auto ad = RewardedAd::create(unit);
        ad->OnAdLoaded.subscribe(this, [this] { events.push_back("loaded"); });
        ad->OnAdFailedToLoad.subscribe(this, [this] { events.push_back("failed"); });
        ad->OnAdClosed.subscribe(this, [this] { events.push_back("closed"); });
        ad->OnUserEarnedReward.subscribe(this, [this] { events.push_back("reward"); });
        return ad;
    }
    // A load without a test device fails, as the table of load cases shows, so requests carry one
    // by default.
    static AdRequest request(const std::string& device = "7E57DE71CE00000000000000000000AD") {
        return AdRequest::Builder().AddTestDevice(device).Build();
    }
    // Lets the worker finish, then runs one frame to deliver.
    void settle() {
        // A failed assertion here leaves this helper but not the calling test.
        ASSERT_TRUE(sdk->waitUntilIdle(5000));
        // A zero-length frame drains the queue without moving an advert's countdown.
        world.frame(0);
    }
    void play(double seconds) {
        // Steps of 0.5 s, so 4.5 s makes nine frames and 0 s none. The small margin keeps rounding
        // in the sum from adding a frame.
        for (double t = 0; t < seconds - 1e-9; t += 0.5) world.frame(0.5f);
    }
    // The SDK holds a pointer to presenter, which is declared after sdk and would be destroyed
    // before it. Ending the SDK here keeps the presenter, the events and the world alive until it
    // is gone.
    ~AdSdkTest() override { sdk.reset(); }
};

TEST_F(AdSdkTest, CallbacksComeFromTheWorkerOnlyThroughTheMainThreadQueue) {
    start(quick());
    auto ad = advert();
    std::thread::id raisedOn;
    ad->OnAdLoaded.subscribe(&raisedOn, [&raisedOn] { raisedOn = std::this_thread::get_id(); });
    ad->LoadAd(request());
    ASSERT_TRUE(sdk->waitUntilIdle(5000));
    // The worker has answered, yet nothing reached the game before a frame drained the queue.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_FALSE(world.mainThread().empty());
    world.frame(0);
    EXPECT_EQ(events, (std::vector<std::string>{"loaded"}));
    EXPECT_TRUE(ad->IsLoaded());
    // The handler ran on the thread that called world.frame, not on the worker that produced the
    // answer.
    EXPECT_EQ(raisedOn, std::this_thread::get_id());
}

// The last two cases keep a fill rate of 1, so their failure comes from what was asked and not
// from chance.
TEST_F(AdSdkTest, LoadsFillOrFailByRateAndRequest) {
    struct Case {
        const char* name;
        double fillRate;
        std::string unit;
        std::string device;
        bool loaded;
    } const cases[] = {
        {"filled", 1, "unit-1", "7E57DE71CE00000000000000000000AD", true},
        {"no fill", 0, "unit-1", "7E57DE71CE00000000000000000000AD", false},
        {"no unit", 1, "", "7E57DE71CE00000000000000000000AD", false},
        {"no test device", 1, "unit-1", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(quick(c.fillRate));
        events.clear();
        auto ad = advert(c.unit);
        ad->LoadAd(c.device.empty() ? AdRequest::Builder().Build() : request(c.device));
        settle();
        EXPECT_EQ(ad->IsLoaded(), c.loaded);
        EXPECT_EQ(events, (std::vector<std::string>{c.loaded ? "loaded" : "failed"}));
        ad->Show();  // an advert that has not loaded shows nothing
        EXPECT_EQ(sdk->showing(), c.loaded);
        if (sdk->showing()) sdk->closeAdvert();
        // Delivers the closing events now, so none is left in the queue for the next case.
        settle();
        sdk.reset();
    }
}

TEST_F(AdSdkTest, AFillRateBetweenTheEndsFillsThatShareOfLoads) {
    start(quick(0.3));
    int loaded = 0;
    for (int i = 0; i < 400; ++i) {
        auto ad = advert();
        ad->LoadAd(request());
        settle();
        loaded += ad->IsLoaded() ? 1 : 0;
    }
    // 0.3 of 400 loads is 120, with a standard deviation of about 9. The bounds lie 40 away on
    // either side, more than four deviations, so chance alone hardly ever fails the test.
    EXPECT_GT(loaded, 80);
    EXPECT_LT(loaded, 160);
}

// The reward depends on the time watched by the moment of closing: 5 s or more earns it, 4.5 s
// does not. When earned, it is reported before the close.
TEST_F(AdSdkTest, WatchedToTheEndEarnsTheRewardAndAnEarlyCloseDoesNot) {
    struct Case {
        double watched;
        std::vector<std::string> after;
    } const cases[] = {
        {5.0, {"loaded", "reward", "closed"}},
        {6.5, {"loaded", "reward", "closed"}},
        {4.5, {"loaded", "closed"}},
        {0.0, {"loaded", "closed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.watched);
        start(quick());
        events.clear();
        presenter.calls.clear();
        auto ad = advert();
        ad->LoadAd(request());
        settle();
        ad->Show();
        EXPECT_TRUE(sdk->showing());
        play(c.watched);
        // Half-second steps are exact in binary, so the countdown can be compared for equality.
        // Watching 6.5 s leaves 0, not -1.5.
        EXPECT_EQ(sdk->secondsLeft(), std::max(0.0, 5.0 - c.watched));
        sdk->closeAdvert();
        settle();
        EXPECT_EQ(events, c.after);
        EXPECT_EQ(presenter.calls, (std::vector<std::string>{"show unit-1", "hide"}));
        // A used advert neither shows again nor answers as loaded.
        EXPECT_FALSE(ad->IsLoaded());
        ad->Show();
        EXPECT_FALSE(sdk->showing());
        sdk.reset();
    }
}

// Eight seconds is past the advert's five, yet it stays on screen at zero and reports neither
// reward nor closing until it is closed.
TEST_F(AdSdkTest, NothingIsReportedWhileTheAdvertPlays) {
    start(quick());
    auto ad = advert();
    ad->LoadAd(request());
    settle();
    ad->Show();
    play(8);
    settle();
    EXPECT_EQ(events, (std::vector<std::string>{"loaded"}));
    EXPECT_TRUE(sdk->showing());
    EXPECT_EQ(sdk->secondsLeft(), 0);
}

// The fill delay is on the platform's clock: a wait in real time fills nothing
// (and returns at once, as nothing can come); the frame that moves a manual
// clock past the delay wakes the worker at once (settle waits 5 s of real time,
// the delay is 30 s), and not a moment before.
TEST_F(AdSdkTest, AFillIsDueByTheClockNotByRealTime) {
    AdSettings slow = quick();
    slow.fillDelaySeconds = 30;
    start(slow);
    const auto passes = [&](double seconds) {  // the clock moves, then a frame
        // The clock has to move before the frame, because the frame is what makes the worker look
        // at the clock again.
        clock.advanceSeconds(seconds);
        world.frame(0);
    };
    auto first = advert();
    first->LoadAd(request());
    EXPECT_FALSE(sdk->waitUntilIdle(5000)) << "nothing is due before the clock moves";
    passes(30);
    settle();
    EXPECT_TRUE(first->IsLoaded());

    auto second = advert();
    second->LoadAd(request());
    // The second load was made at 30 s on the clock, so it is due at 60; this stops at 59.9.
    passes(29.9);
    EXPECT_FALSE(sdk->waitUntilIdle(5000)) << "0.1 s still to go on the clock";
    EXPECT_FALSE(second->IsLoaded());
    passes(0.1);
    settle();
    EXPECT_TRUE(second->IsLoaded());
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "loaded"}));
}

TEST_F(AdSdkTest, AnSdkEndingWithALoadOnItsWayDeliversNothing) {
    AdSettings slow = quick();
    slow.fillDelaySeconds = 30;
    start(slow);
    auto ad = advert();
    ad->LoadAd(request());
    EXPECT_EQ(sdk->inFlight(), 1);
    sdk.reset();  // does not wait the 30 s
    // Would deliver anything the ending SDK had left in the queue. The advert outlives the SDK and
    // can still be asked whether it is loaded.
    world.frame(0);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ad->IsLoaded());
}

}  // namespace
