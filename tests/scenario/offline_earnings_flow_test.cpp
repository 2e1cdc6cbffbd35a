// Earnings while away from end to end: a guest plays against the stand-in
// server on loopback, closes the game, and comes back two hours later by the
// server's clock, which the test holds.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "app/game_app.h"
#include "app/headless.h"
#include "backend/embedded_server.h"
#include "core/car_in_slot.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/ui/label.h"
#include "features/dialog_gold_offline.h"
#include "login/group_signin.h"
#include "shell/ui_controller.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

namespace {

class OfflineEarningsFlow : public ::testing::Test {
protected:
    OfflineEarningsFlow() {
        GameApp::resetClassLevelState();
        backend::BackendSettings settings;
        settings.withTestHashing();
        settings.workerThreads = 2;
        settings.clock = &serverClock_;
        server_ = backend::EmbeddedServer::start(serverFolder_.path(), settings);
    }
    ~OfflineEarningsFlow() override {
        app_.reset();
        GameApp::resetClassLevelState();
    }

    // A new process of the game on the same device.
    void launch() {
        app_.reset();
        GameApp::resetClassLevelState();
        GameOptions options{device_.path(), &deviceClock_, testsupport::kFixedSeed};
        options.serverURL = server_->baseUrl();
        options.timeServiceURL = options.serverURL;
        app_ = std::make_unique<GameApp>(options);
        app_->start();
    }
    void quit() {
        app_->saveBeforeExit();
        app_.reset();
    }
    // Both clocks move on: real time passes while the game is closed.
    void timePasses(double seconds) {
        serverClock_.advanceSeconds(seconds);
        deviceClock_.advanceSeconds(seconds);
    }

    engine::World& world() { return app_->world(); }
    // Frames of no game time while waiting on the network, so that however slow
    // an answer is, it comes before the first gold tick (3 s of game time).
    bool until(const std::function<bool()>& done, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            app_->http().waitForActivity(5);
            world().frame(0);
        }
        return true;
    }
    GameController* controller() {
        auto* o = world().findWithTag(MyConstant::TAG_GAME_CONTROLLER);
        return o ? o->getComponent<GameController>() : nullptr;
    }
    bool onBoard() {
        return until([&] {
            return world().activeScene() == "GamePlay" && !world().sceneSwitchPending() && controller() &&
                   controller()->gameLoaded();
        });
    }
    void play(const std::string& script) {
        auto steps = parseScript(script);
        ASSERT_TRUE(steps);
        EXPECT_TRUE(runScript(*app_, std::move(*steps), {}).empty()) << script;
    }

    engine::ManualClock serverClock_;
    engine::ManualClock deviceClock_;
    testsupport::TempFolder serverFolder_;
    testsupport::TempFolder device_;
    std::unique_ptr<backend::EmbeddedServer> server_;
    std::unique_ptr<GameApp> app_;
};

TEST_F(OfflineEarningsFlow, TwoHoursAwayWithCarsOnTheRoadArePaidAndShownOnReturn) {
    launch();
    ASSERT_TRUE(until([&] { return world().find("GroupSignin") != nullptr; }));
    world().find("GroupSignin")->getComponent<GroupSignin>()->requestPlayAsGuest();
    ASSERT_TRUE(onBoard());
    play(
        "wait 0.5; press ButtonPurchaseCar; wait 0.3; press ButtonPurchaseCar; wait 0.3;"
        "drag CarInSlotPrefab1 StartPoint; wait 0.3; drag CarInSlotPrefab2 StartPoint; wait 0.5");
    const std::int64_t perSecond = controller()->getTotalGoldPerSec();
    ASSERT_GT(perSecond, 0);
    EXPECT_FALSE(world().find("DialogGoldOffline"));  // nothing was owed at the first start
    const std::int64_t goldAtClose = controller()->playerData->totalGold;
    quit();

    timePasses(2 * 3600);
    launch();
    ASSERT_TRUE(onBoard());
    ASSERT_TRUE(until([&] { return world().find("DialogGoldOffline") != nullptr; }));
    auto* popup = world().find("DialogGoldOffline")->getComponent<DialogGoldOffline>();
    EXPECT_EQ(popup->lblCoinAmount->text, MyConstant::convertDisplayGold(7200 * perSecond) + " Gold");
    // Its slots show the get-back marker again; a press on the popup finds it while it shows.
    GameController& gc = *controller();
    EXPECT_EQ(gc.playerData->totalGold, goldAtClose + 7200 * perSecond);
    ASSERT_EQ(gc.listCarOnRoad.size(), 2u);
    for (std::int32_t slot : gc.playerData->listCarOnRoadSlotNumber)
        EXPECT_TRUE(gc.getCarFromSlotNumber(slot)->getBackImage->activeSelf()) << slot;
    play("press DialogGoldOffline");
    play("wait 3.5");
    EXPECT_FALSE(world().find("DialogGoldOffline"));  // closed by itself
}

}  // namespace
