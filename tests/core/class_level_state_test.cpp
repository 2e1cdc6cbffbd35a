#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/game_app.h"
#include "core/game_controller.h"
#include "core/game_session.h"
#include "core/save_data.h"
#include "engine/core/class_level_state.h"
#include "engine/ui/render.h"
#include "server/server_comunication.h"

namespace {

// The process-wide tables and hooks go back to a new process's values in one call; the
// state of a run is its session's, so none of it is registered here.
TEST(ClassLevelState, OneResetPutsEveryProcessWideTableBackAndNoRunStateIsAmongThem) {
    engine::SortingLayers::define("Dialog", 7);

    GameApp::resetClassLevelState();

    EXPECT_EQ(engine::SortingLayers::value("Dialog"), 0);  // unknown again
    const auto owners = engine::ClassLevelState::owners();
    auto registered = [&](const char* owner) { return std::find(owners.begin(), owners.end(), owner) != owners.end(); };
    for (const char* owner :
         {"SortingLayers", "AdSdk", "engine::afterWrite", "DialogMenu::links", "ReduceMotion device default"})
        EXPECT_TRUE(registered(owner)) << owner;
    for (const char* owner : {"ServerComunication", "GameController::spinRate", "GameController::serverTimeAnchor",
                              "SaveData::playerData", "SoundManager", "Interactable focus request"})
        EXPECT_FALSE(registered(owner)) << owner << " is a session's";
}

// Everything a run changes at class level is its session's: the next session starts from
// a new process's values, with no reset in between.
TEST(GameSession, ANewSessionStartsFromNothingTheLastOneLeft) {
    {
        GameSession first;
        GameController::spinRate[0] = 1;
        GameController::serverTimeAnchor = engine::AnchoredClock::Anchor{};
        ServerComunication::serverURL = "http://127.0.0.1:1/";
        ServerComunication::onlinePlayerData = std::make_shared<PlayerData>();
        ServerComunication::loginDEder = 12;
        ServerComunication::RESEND_TOKEN = "resend";
        auto kept = ServerComunication::onGameSaved.subscribe([](const std::string&, bool) {});
        kept.release();
        SaveData::playerData->totalGold = 31337;
        EXPECT_EQ(&GameSession::current(), &first);
    }
    EXPECT_EQ(GameSession::currentOrNull(), nullptr) << "nothing points at the session that ended";

    GameSession second;
    EXPECT_EQ(GameController::spinRate, GameController::defaultSpinRate);
    EXPECT_FALSE(GameController::serverTimeAnchor.value().has_value());
    EXPECT_TRUE(ServerComunication::serverURL.empty());
    EXPECT_EQ(ServerComunication::onlinePlayerData, nullptr);
    EXPECT_TRUE(std::isnan(ServerComunication::loginDEder));
    EXPECT_TRUE(ServerComunication::RESEND_TOKEN.empty());
    EXPECT_TRUE(ServerComunication::onGameSaved.empty());
    EXPECT_EQ(SaveData::playerData->totalGold, PlayerData{}.totalGold);
}

// Sessions alive together each keep their own; when the current one ends the newest
// other takes over.
TEST(GameSession, TwoAliveAtOnceKeepTheirOwnFields) {
    GameSession a;
    ServerComunication::RESEND_TOKEN = "a";
    GameController::spinRate[3] = 3;
    auto b = std::make_unique<GameSession>();
    EXPECT_EQ(&GameSession::current(), b.get());
    EXPECT_TRUE(ServerComunication::RESEND_TOKEN.empty());
    EXPECT_EQ(GameController::spinRate[3], GameController::defaultSpinRate[3]);
    ServerComunication::RESEND_TOKEN = "b";

    a.makeCurrent();
    EXPECT_EQ(ServerComunication::RESEND_TOKEN, "a");
    EXPECT_EQ(GameController::spinRate[3], 3);
    b->makeCurrent();
    EXPECT_EQ(ServerComunication::RESEND_TOKEN, "b");
    b.reset();
    EXPECT_EQ(&GameSession::current(), &a);
    EXPECT_EQ(a.server.RESEND_TOKEN, "a");
}

}  // namespace
