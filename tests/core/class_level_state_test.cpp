/*
 * Changes static state of several classes, calls the one reset and checks that each changed field
 * is back at its starting value, then that the registry of resets names the expected owners.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/game_app.h"
#include "core/game_controller.h"
#include "core/save_data.h"
#include "engine/core/class_level_state.h"
#include "engine/ui/render.h"
#include "server/server_comunication.h"

namespace {

// Everything that outlives a scene goes back to a new process's values in one call.
TEST(ClassLevelState, OneResetPutsEveryClassLevelFieldBack) {
    engine::SortingLayers::define("Dialog", 7);
    GameController::spinRate[0] = 1;
    ServerComunication::serverURL = "http://127.0.0.1:1/";
    ServerComunication::onlinePlayerData = std::make_shared<PlayerData>();
    // Written through without making a record first, so playerData must already hold one although
    // no scene has been loaded.
    SaveData::playerData->totalGold = 31337;

    GameApp::resetClassLevelState();

    EXPECT_EQ(engine::SortingLayers::value("Dialog"), 0);  // unknown again
    EXPECT_EQ(GameController::spinRate, GameController::defaultSpinRate);
    EXPECT_TRUE(ServerComunication::serverURL.empty());
    EXPECT_EQ(ServerComunication::onlinePlayerData, nullptr);
    EXPECT_EQ(SaveData::playerData->totalGold, PlayerData{}.totalGold);
    const auto owners = engine::ClassLevelState::owners();
    // Some owners listed here, such as AdSdk, have no field changed above, so for them the test
    // shows just that their reset is registered.
    for (const char* owner : {"SortingLayers", "Interactable focus request", "AdSdk", "ServerComunication",
                              "GameController::spinRate", "SaveData::playerData"})
        EXPECT_NE(std::find(owners.begin(), owners.end(), owner), owners.end()) << owner;
}

}  // namespace
