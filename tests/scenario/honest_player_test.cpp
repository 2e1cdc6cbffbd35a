// An honest player, scripted through the headless game's own input, as fast as
// the headless game lets it play: a guest, the tutorial, purchases and merges
// (some of them answered with VIP gifts), the road, a DEder spin the server draws, hours away
// between sessions, and a transfer once honest play reached level 15. The game
// and the server share one manual clock. The server never cuts its reports,
// believes all its experience, and ends with the game's balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/game_app.h"
#include "app/headless.h"
#include "backend/embedded_server.h"
#include "backend/storage.h"
#include "core/button_purchase_car.h"
#include "core/car_in_slot.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/core/physics.h"
#include "shell/dialog_tutorial.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr float kFrame = 1.0f / 60;

class HonestPlayer : public ::testing::Test {
protected:
    HonestPlayer() {
        GameApp::resetClassLevelState();
        settings.withTestHashing();
        settings.workerThreads = 4;
        settings.clock = &clock;
        // The first merges' draws win a level-40 car: the gift's way through server and game, not luck.
        settings.drawBelow = [this](std::uint32_t bound) {
            // The server's wheel stops on its first segment: a level-31 car the server grants as it draws.
            if (bound == kWheelTotal) return 0u;
            ++draws;
            return draws <= 2 * kGifts && draws % 2 == 1 ? 0u : bound - 1;
        };
        server = backend::EmbeddedServer::start(serverFolder.path(), settings);
    }
    ~HonestPlayer() override {
        app.reset();
        GameApp::resetClassLevelState();
    }

    void launch() {
        app.reset();
        GameApp::resetClassLevelState();
        GameOptions options{device.path(), &clock};
        options.serverURL = server->baseUrl();
        options.timeServiceURL = options.serverURL;
        app = std::make_unique<GameApp>(options);
        app->start();
    }
    void quit() {
        app->saveBeforeExit();
        settle();
        app.reset();
    }

    // Frames of 1/60 s: the device's clock and the server's move with them. What
    // is on its way lands first, in frames of no game time, so the play is the
    // same however fast the machine runs it.
    void frame() {
        for (int i = 0; i < 2000 && app->http().inFlight() > 0; ++i) {
            app->http().waitForActivity(5);
            app->world().frame(0);
        }
        ASSERT_EQ(app->http().inFlight(), 0u) << "an answer did not come";
        if (app->ads().inFlight() > 0) app->ads().waitForActivity(4);
        clock.set(clock.nowUnixMicros() + 16'667);
        app->world().frame(kFrame);
        ++framesPlayed;
    }
    void settle() {
        for (int i = 0; i < 600 && app->http().inFlight() > 0; ++i) frame();
    }
    void play(const std::string& script) {
        auto steps = parseScript(script);
        ASSERT_TRUE(steps) << script;
        ScriptPlayer player(*app, *steps);
        while (!player.done()) {
            player.beforeFrame();
            frame();
            player.afterFrame(kFrame);
        }
        ASSERT_TRUE(player.errors().empty()) << player.errors().front();
    }
    GameController* gc() {
        auto* o = app->world().findWithTag(MyConstant::TAG_GAME_CONTROLLER);
        return o ? o->getComponent<GameController>() : nullptr;
    }
    bool onBoard() {
        for (int i = 0; i < 1200; ++i) {
            if (gc() && gc()->gameLoaded()) return true;
            frame();
        }
        return false;
    }
    std::string pixel(const engine::GameObject& o) {
        const auto p = engine::Camera::main(app->world())->worldToScreenPoint(o.transform().position());
        return std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(p.y));
    }
    CarInSlot& slot(std::size_t i) { return *gc()->listCarInSlot[i]; }

    // One move of the fastest honest play: merge a pair, else buy, else send a car to the road.
    // False when none is left: the player then waits for gold.
    bool move() {
        auto& cars = gc()->listCarInSlot;
        for (std::size_t i = 0; i < cars.size(); ++i)
            for (std::size_t j = i + 1; j < cars.size(); ++j)
                if (cars[i]->carID > 0 && cars[i]->carID < 30 && cars[i]->carID == cars[j]->carID) {
                    const bool unlocks = cars[i]->carID + 1 > gc()->playerData->highestCarUnlocked;
                    play("drag " + pixel(cars[i]->gameObject()) + " " + pixel(cars[j]->gameObject()));
                    if (unlocks) closeUnlockScreen();
                    ++merges;
                    return true;
                }
        const bool freeSlot = std::any_of(cars.begin(), cars.end(), [](CarInSlot* c) { return c->carID == 0; });
        auto& button = *gc()->buttonPurchaseCar->getComponent<ButtonPurchaseCar>();
        if (freeSlot && gc()->playerData->totalGold >= button.carPrice) {
            play("press ButtonPurchaseCar");
            return true;
        }
        for (auto* car : cars)
            if (car->carID > 0 && !car->isOnRoad && gc()->listCarOnRoad.size() < 10) {
                play("drag " + pixel(car->gameObject()) + " StartPoint");
                return true;
            }
        return false;
    }
    // The unlock screen of a new level: tapped as soon as it offers the tap.
    void closeUnlockScreen() {
        auto* screen = gc()->unlockNewCarScreen;
        for (int i = 0; i < 600 && screen->activeSelf(); ++i) {
            if (screen->findChild("tapToContinue")->activeInHierarchy()) {
                play("press tapToContinue; wait 0.3");
                return;
            }
            frame();
        }
    }

    static constexpr int kGifts = 3;
    static constexpr std::uint32_t kWheelTotal = 10'000'000;
    int draws = 0;
    int merges = 0;
    long long framesPlayed = 0;
    engine::ManualClock clock;
    backend::BackendSettings settings;
    testsupport::TempFolder serverFolder, device;
    std::unique_ptr<backend::EmbeddedServer> server;
    std::unique_ptr<GameApp> app;
};

TEST_F(HonestPlayer, IsNeverCutAndTheServerBelievesAllItsPlay) {
    engine::LogCapture log;
    const auto started = clock.nowUnixSeconds();
    launch();
    play("wait 1; press btnPlayAsGuest; wait 2");
    ASSERT_TRUE(onBoard());
    for (int i = 0; i < 12 && MyConstant::getTutorialStep() < DialogTutorial::kFinished; ++i)
        play("press btnTutorialNext; wait 0.6");
    ASSERT_EQ(MyConstant::getTutorialStep(), DialogTutorial::kFinished);

    // Sessions of play at full speed, three hours away between them.
    bool spun = false;
    int session = 0;
    for (; session < 200 && gc()->playerLevel < 15; ++session) {
        for (int m = 0; m < 1000 && gc()->playerLevel < 15 && move(); ++m) {
        }
        if (!spun && gc()->playerData->totalDEder >= 0.5f) {
            play("press btnSpin; wait 0.6; press btnSpinDEder; wait 6; press btnClose; wait 0.6");
            spun = true;
        }
        if (session % 10 == 0)
            std::printf("session %d: level %d, %d experience, gold %lld, best car %d, cars bought %d\n", session,
                        gc()->playerLevel, gc()->playerData->totalExp,
                        static_cast<long long>(gc()->playerData->totalGold), gc()->playerData->highestCarUnlocked,
                        gc()->playerData->purchasedCarCount);
        quit();
        clock.advanceSeconds(3 * 3600);
        launch();
        ASSERT_TRUE(onBoard()) << "session " << session;
        play("wait 4");
    }
    ASSERT_GE(gc()->playerLevel, 15);
    EXPECT_TRUE(spun);

    // Level 15 by honest play: the wallet sends DEder, and the server agrees.
    auto storage = backend::openStorage((serverFolder.path() / backend::EmbeddedServer::kDatabaseName).string(), 1);
    std::int64_t friendId = 0;
    ASSERT_EQ(storage->createAccount({"friend@example.com", "friend", "h", false, true, "FRIEND", "0xfriend", ""},
                                     clock.nowUnixSeconds(), friendId),
              backend::CreateResult::Created);
    const float before = gc()->playerData->totalDEder;
    ASSERT_GT(before, 60.5f);
    play(
        "press btnMenu; wait 0.6; press btnWallet; wait 0.5; press ipToID; type 0xfriend; press ipDEder; type 60.5; "
        "press btnTransfer; wait 2");
    settle();
    EXPECT_NEAR(gc()->playerData->totalDEder, before - 60.5f, 0.01);  // and the cars' ticks meanwhile
    EXPECT_NEAR(storage->accountForDay(friendId, 0, {})->deder, 60.5, 1e-9);
    play("press btnClose; wait 4");
    settle();

    auto account = storage->accountByEmail(MyConstant::getGuestEmail());
    ASSERT_TRUE(account);
    auto book = storage->book(account->id, clock.nowUnixSeconds(), settings.ledgerRules());
    ASSERT_TRUE(book);
    const auto& record = *gc()->playerData;
    EXPECT_EQ(backend::believedExperience(*book, clock.nowUnixSeconds(), settings.ledgerRules()), record.totalExp)
        << "the server held back honest experience";
    EXPECT_NEAR(book->balance, record.totalDEder, 1e-3) << "the server's balance is not the game's";
    // The report of the merge into level 6 may arrive before its save; it is held until the save, then
    // taken whole. No report stays cut.
    EXPECT_LT(book->wanted, 0);
    const auto lines = log.lines();
    const auto cuts = std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.find(" cut to ") != std::string::npos; });
    EXPECT_LE(cuts, 2) << log.text();
    if (cuts > 0) {
        EXPECT_TRUE(log.contains("taken whole after its save")) << log.text();
    }
    EXPECT_FALSE(log.contains("never granted")) << log.text();
    EXPECT_GE(book->gifts.size(), 1u);

    std::printf(
        "honest player: %lld frames, %d merges, level %d (%d experience), %.5f DEder, %zu VIP gifts, "
        "%lld s of server time, %ld reports cut\n",
        framesPlayed, merges, gc()->playerLevel, record.totalExp, static_cast<double>(record.totalDEder),
        book->gifts.size(), static_cast<long long>(clock.nowUnixSeconds() - started), static_cast<long>(cuts));
}

}  // namespace
