// The time away against a time service on loopback that answers early, zero,
// garbage or not at all before it answers right, and with the device's clock
// turned years either way: the gold and DEder paid add up to the real time
// (the time away's gold capped at three hours), and the time away is paid once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "backend/embedded_server.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "records/tick_stamp.h"
#include "server/server_comunication.h"
#include "shell/dialog_tutorial.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::ScriptedAnswer;

constexpr std::int64_t kLaunch = 1'767'225'600;  // the real time when the game starts again (2026-01-01)
constexpr std::int64_t kTenYears = 315'360'000;
constexpr std::int64_t kGoldPerSecond = 100;  // the saved road: a level-6 and a level-5 car
constexpr float kVipRate = 0.00009f;
constexpr std::int64_t kCap = 10800;

std::string stampAt(std::int64_t unixSeconds) {
    return tickstamp::write({unixSeconds * 1'000'000, DateTimeKind::Local});
}

class TimeAway : public ::testing::Test {
protected:
    TimeAway() {
        GameApp::resetClassLevelState();
        game_.script("/api/get_transfer_coin", ScriptedAnswer{200, R"({"success":{"deder_transfer_recieved":0}})"});
        game_.script("/api/savegame", ScriptedAnswer{200, R"({"success":1})"});
        game_.script("/api/updatexcoin", ScriptedAnswer{200, "{}"});
    }
    ~TimeAway() override {
        app_.reset();
        GameApp::resetClassLevelState();
    }

    // ---- what the time service answers ----
    enum class Answer { Right, ThreeHoursBehind, Zero, Garbage, NotWholeSeconds, Down };
    ScriptedAnswer answer(Answer a) {
        switch (a) {
            case Answer::Right:
                return {200, "", 0, "text/plain", [this] { return std::to_string(real_.nowUnixSeconds()); }};
            case Answer::ThreeHoursBehind:
                return {200, "", 0, "text/plain", [this] { return std::to_string(real_.nowUnixSeconds() - 3 * 3600); }};
            case Answer::Zero:
                return {200, "0", 0, "text/plain"};
            case Answer::Garbage:
                return {200, "<html>Sign in to the network</html>", 0, "text/html"};
            case Answer::NotWholeSeconds:
                return {200, "1767225600.5", 0, "text/plain"};
            case Answer::Down:
                break;
        }
        return {503, "", 0, "text/plain"};
    }
    void timeAnswers(const std::vector<Answer>& answers) {
        std::vector<ScriptedAnswer> scripted;
        for (Answer a : answers) scripted.push_back(answer(a));
        time_.script("/UnixTime/tounix", std::move(scripted));
    }

    // The game starts `away` seconds after its last tick paid the road and the
    // VIP car, on a device whose clock is `deviceOffset` seconds off.
    void launch(std::int64_t away, std::int64_t deviceOffset) {
        device_.set((kLaunch + deviceOffset) * 1'000'000);
        folder_ = std::make_unique<testsupport::TempFolder>();
        GameOptions options{folder_->path(), &device_, testsupport::kFixedSeed};
        options.serverURL = game_.baseUrl();
        options.timeServiceURL = time_.baseUrl();
        app_ = std::make_unique<GameApp>(options);
        MyConstant::setTutorialStep(DialogTutorial::kFinished);
        MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok");
        auto record = std::make_shared<PlayerData>();
        record->listCarInSlotID = {6, 5, 1, 0, 0, 0, 0, 0, 0, 0};
        record->listCarOnRoadSlotNumber = {1, 2};
        record->lastTimeGetGold = stampAt(kLaunch - away);
        VipCarAttribute car;
        car.uniqueID = "vip";
        car.carID = 36;  // a day of life
        car.lifeTimeInSeconds = GameController::vipLifeTimeInSeconds(36);
        car.dederPerSecond = kVipRate;
        car.createdTime = stampAt(kLaunch - away - 600);
        car.lastGetDEderTime = stampAt(kLaunch - away);
        record->listVIPCar = {car};
        createdTime_ = car.createdTime;
        auto& client = world().createObject("ServerComunication");
        client.tag = MyConstant::TAG_SERVER_COMUNICATION;
        client.addComponent<ServerComunication>();
        ServerComunication::onlinePlayerData = record;
        world().loadScene("GamePlay");
        world().frame(0);
        world().frame(0);
        settleNetwork();
    }

    engine::World& world() { return app_->world(); }
    GameController& gc() {
        return *world().findWithTag(MyConstant::TAG_GAME_CONTROLLER)->getComponent<GameController>();
    }
    // Every answer on its way is in before the game moves on: the back-off
    // and the ticks then follow game time alone.
    void settleNetwork() {
        for (int i = 0; i < 2000 && app_->http().inFlight() > 0; ++i) {
            app_->http().waitForActivity(5);
            world().frame(0);
        }
        ASSERT_EQ(app_->http().inFlight(), 0u) << "an answer did not come";
    }
    // Real time passes for the server and the device alike.
    void play(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) {
            real_.advanceSeconds(0.1);
            device_.advanceSeconds(0.1);
            world().frame(0.1f);
            settleNetwork();
        }
    }
    bool playUntilSettled(double limit = 120) {
        for (double t = 0; t < limit && gc().awaitingTrustedTime(); t += 0.1) play(0.1);
        return !gc().awaitingTrustedTime();
    }
    double playedSeconds() const { return static_cast<double>(real_.nowUnixMicros()) / 1e6 - kLaunch; }
    std::int64_t stampSeconds(const std::string& stamp) {
        const auto t = tickstamp::read(stamp, device_);
        EXPECT_TRUE(t) << stamp;
        return t ? engine::DeviceClock::floorDiv(t->unixMicros, 1'000'000) : 0;
    }

    engine::ManualClock real_;    // the time service's clock, and the world's
    engine::ManualClock device_;  // the device's, turned as a case says
    std::string createdTime_;
    testsupport::ScriptedServer game_;
    testsupport::ScriptedServer time_;
    std::unique_ptr<testsupport::TempFolder> folder_;  // a new device for each launch
    std::unique_ptr<GameApp> app_;
};

TEST_F(TimeAway, WhateverTheTimeServiceAnswersFirstTheRealTimeIsPaidOnce) {
    using enum Answer;
    struct Case {
        const char* name;
        std::int64_t away;
        std::int64_t deviceOffset;
        std::vector<Answer> answers;
        const char* logged;  // what the game made of the first answer
    };
    const Case cases[] = {
        {"three hours early, ten seconds away", 10, 0, {ThreeHoursBehind, Right}, "earlier than the last time stamp"},
        {"zero", 7200, 0, {Zero, Right}, "before the game existed"},
        {"garbage", 7200, 0, {Garbage, NotWholeSeconds, Right}, "not a whole number of seconds"},
        {"none, then right", 7200, 0, {Down, Down, Down, Right}, "The time is asked again in 4 s"},
        {"five hours away: the gold stops at three", 5 * 3600, 0, {Right}, "Difference: 18000"},
        {"device ten years ahead", 7200, kTenYears, {Down, Down, Down, Right}, "Difference: 72"},
        {"device ten years behind", 7200, -kTenYears, {Down, Down, Down, Right}, "Difference: 72"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.reset();
        GameApp::resetClassLevelState();
        real_.set(kLaunch * 1'000'000);
        timeAnswers(c.answers);
        engine::LogCapture log;
        launch(c.away, c.deviceOffset);
        ASSERT_TRUE(playUntilSettled());
        EXPECT_TRUE(log.contains(c.logged)) << log.text();

        auto expectPaidFor = [&](double seconds) {
            const double goldSeconds = std::min<double>(c.away, kCap) + seconds;
            // The settlement pays whole seconds of an answer in whole seconds;
            // the ticks pay 3 s at a time.
            EXPECT_NEAR(static_cast<double>(gc().playerData->totalGold - 10000), goldSeconds * kGoldPerSecond,
                        3 * kGoldPerSecond);
            EXPECT_NEAR(gc().playerData->totalDEder, (c.away + seconds) * kVipRate, 3 * kVipRate);
        };
        expectPaidFor(playedSeconds());
        // The stamps follow the real time, whatever the device's clock says.
        EXPECT_NEAR(stampSeconds(gc().playerData->lastTimeGetGold), kLaunch + playedSeconds(), 3);
        ASSERT_EQ(gc().playerData->listVIPCar.size(), 1u) << "the day-long car is not run out";
        EXPECT_NEAR(stampSeconds(gc().playerData->listVIPCar[0].lastGetDEderTime), kLaunch + playedSeconds(), 3);
        EXPECT_EQ(gc().playerData->listVIPCar[0].createdTime, createdTime_);

        // Back from the background a little later: that time, and nothing twice.
        play(7);
        world().setApplicationPaused(true);
        real_.advanceSeconds(40);
        device_.advanceSeconds(40);
        world().setApplicationPaused(false);
        ASSERT_TRUE(playUntilSettled());
        expectPaidFor(playedSeconds());
    }
}

TEST_F(TimeAway, WhenTheTimeServiceIsBackTheNextAnswerOfTheGameServerAsksAtOnce) {
    timeAnswers({Answer::Down});
    launch(7200, 0);
    play(20);  // failures at 0, 1, 3 s ... and the back-off grows
    ASSERT_TRUE(gc().awaitingTrustedTime());
    const std::size_t asked = time_.received("/UnixTime/tounix").size();
    EXPECT_GE(asked, 5u) << "each answer of the game server sent it again";
    EXPECT_NEAR(stampSeconds(gc().playerData->lastTimeGetGold), kLaunch - 7200 + 18, 1)
        << "only the six ticks' 18 s, no clock's reading";

    timeAnswers({Answer::Right});
    play(3.5);  // the next tick's save gets its answer: far sooner than the back-off
    EXPECT_FALSE(gc().awaitingTrustedTime());
    EXPECT_EQ(time_.received("/UnixTime/tounix").size(), asked + 1);
    EXPECT_NEAR(static_cast<double>(gc().playerData->totalGold - 10000), (7200 + playedSeconds()) * kGoldPerSecond,
                3 * kGoldPerSecond);
}

}  // namespace

namespace {

TEST(TimeServiceAddress, TheEmbeddedServerTellsTheTimeOnlyWhenNoTimeServiceIsGiven) {
    const std::string timeService = "http://127.0.0.1:9/";
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "--time-url given" : "no time service given");
        GameApp::resetClassLevelState();
        testsupport::TempFolder folder;
        engine::ManualClock clock;
        GameOptions options{folder.path(), &clock, testsupport::kFixedSeed};
        backend::BackendSettings embedded;
        embedded.withTestHashing();
        embedded.workerThreads = 2;
        options.embeddedServer = embedded;
        if (given) options.timeServiceURL = timeService;
        auto app = std::make_unique<GameApp>(options);
        ASSERT_NE(app->embeddedServer(), nullptr);
        EXPECT_EQ(ServerComunication::serverURL, app->embeddedServer()->baseUrl());
        EXPECT_EQ(ServerComunication::timeServiceURL, given ? timeService : app->embeddedServer()->baseUrl());
        app.reset();
    }
    GameApp::resetClassLevelState();
}

}  // namespace
