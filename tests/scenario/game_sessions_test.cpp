// Two runs of the game in one process: one after the other, and two at once.
// Each GameApp's session holds its run's state, so nothing of one reaches the other.
#include <gtest/gtest.h>

#include <memory>

#include "app/game_app.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "core/save_data.h"
#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "server/server_comunication.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

namespace {

struct GameRun {
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    std::unique_ptr<GameApp> app;

    // The game scene on a record with `gold` and two cars driving.
    GameController& play(std::int64_t gold) {
        app = std::make_unique<GameApp>(GameOptions{folder.path(), &clock, testsupport::kFixedSeed});
        auto record = std::make_shared<PlayerData>();
        record->totalGold = gold;
        record->listCarInSlotID = {5, 6, 0, 0, 0, 0, 0, 0, 0, 0};
        record->listCarOnRoadSlotNumber = {1, 2};
        record->highestCarUnlocked = 6;
        ServerComunication::onlinePlayerData = record;
        app->world().loadScene("GamePlay");
        app->world().frame(0);
        app->world().frame(0);
        return controller();
    }
    GameController& controller() {
        return *app->world().findWithTag(MyConstant::TAG_GAME_CONTROLLER)->getComponent<GameController>();
    }
    std::int64_t savedGold() const {
        PlayerData read;
        auto text = engine::readFile(folder.path() / "PlayerData.json");
        EXPECT_TRUE(PlayerData::fromJson(text.text, read)) << folder.path();
        return read.totalGold;
    }
};

TEST(GameSessions, ARunAfterAnotherStartsFromNothingTheFirstLeft) {
    GameRun first;
    first.play(111);
    ServerComunication::loginInfo = std::make_shared<LoginInfo>();
    ServerComunication::RESEND_TOKEN = "resend";
    GameController::spinRate[0] = 1;
    first.app->run(4);  // the time anchor, a gold tick
    first.controller().saveData("Quit");
    EXPECT_EQ(first.savedGold(), SaveData::playerData->totalGold);
    first.app.reset();
    EXPECT_EQ(GameSession::currentOrNull(), nullptr) << "the platform of the app that ended is nobody's";

    GameRun second;
    second.app = std::make_unique<GameApp>(GameOptions{second.folder.path(), &second.clock, testsupport::kFixedSeed});
    EXPECT_EQ(MyConstant::platform().dataFolder, second.folder.path());
    EXPECT_EQ(ServerComunication::loginInfo, nullptr);
    EXPECT_TRUE(ServerComunication::RESEND_TOKEN.empty());
    EXPECT_EQ(GameController::spinRate, GameController::defaultSpinRate);
    EXPECT_FALSE(GameController::serverTimeAnchor.value().has_value());
    EXPECT_EQ(SaveData::playerData->totalGold, PlayerData{}.totalGold);
    EXPECT_EQ(ServerComunication::instance(), nullptr);
}

TEST(GameSessions, TwoAppsAliveAtOnceEachKeepTheirOwnState) {
    GameRun a, b;
    GameController& gcA = a.play(1000);
    GameController& gcB = b.play(5000);
    // Each hub listens to its own session's events only.
    EXPECT_EQ(a.app->session().server.onGameSaved.size(), 1u);
    EXPECT_EQ(b.app->session().server.onGameSaved.size(), 1u);

    // Frames interleaved: every frame runs on its own app's session.
    for (int i = 0; i < 8 * 60; ++i) {
        a.app->world().frame(1.0f / 60);
        b.app->world().frame(1.0f / 60);
    }
    EXPECT_GT(gcA.playerData->totalGold, 1000);
    EXPECT_EQ(gcB.playerData->totalGold - gcA.playerData->totalGold, 4000) << "the same board earns the same";

    // A balance told to one session reaches that session's game only.
    a.app->session().makeCurrent();
    const float deder = gcB.playerData->totalDEder;
    a.app->session().server.onDEderBalance.raise(50, gcA.playerData->totalDEder);
    EXPECT_FLOAT_EQ(gcA.playerData->totalDEder, 50);
    EXPECT_FLOAT_EQ(gcB.playerData->totalDEder, deder);

    // Each saves into its own data folder, through its own session's platform.
    gcA.saveData("Quit");
    b.app->session().makeCurrent();
    gcB.saveData("Quit");
    EXPECT_EQ(a.savedGold(), gcA.playerData->totalGold);
    EXPECT_EQ(b.savedGold(), gcB.playerData->totalGold);
    EXPECT_EQ(a.app->session().save.playerData, gcA.playerData);
    EXPECT_EQ(b.app->session().save.playerData, gcB.playerData);

    // The first to end leaves the other whole.
    a.app.reset();
    EXPECT_EQ(&GameSession::current(), &b.app->session());
    b.app->run(4);
    EXPECT_EQ(MyConstant::platform().dataFolder, b.folder.path());
    EXPECT_GT(gcB.playerData->totalGold, 5000);
}

}  // namespace
