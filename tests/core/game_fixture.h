#pragma once
// A fresh device for each test: data folder, manual clock, stores bound to
// MyConstant, a world with the game scenes, and clean class-level state.
#include <gtest/gtest.h>

#include <memory>

#include "app/game_app.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "core/save_data.h"
#include "server/server_comunication.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

class GameFixture : public ::testing::Test {
protected:
    GameFixture() { resetClassState(); }

    // The game's class-level names stand for this one until app() makes its own.
    GameSession session;
    ~GameFixture() override { resetClassState(); }

    static void resetClassState() { GameApp::resetClassLevelState(); }

    GameApp& app() {
        if (!app_) {
            GameOptions options{folder.path(), &clock, testsupport::kFixedSeed};
            options.backgroundFileWrites = backgroundFileWrites;
            app_ = std::make_unique<GameApp>(options);
        }
        return *app_;
    }
    // A new process on the same data folder.
    void restart() {
        app_.reset();
        resetClassState();
    }

    GameController* controller() {
        auto* obj = app().world().findWithTag(MyConstant::TAG_GAME_CONTROLLER);
        return obj ? obj->getComponent<GameController>() : nullptr;
    }
    void startGamePlay(std::shared_ptr<PlayerData> record = std::make_shared<PlayerData>()) {
        GameApp& game = app();  // its session holds the record the scene starts on
        ServerComunication::onlinePlayerData = std::move(record);
        game.world().loadScene("GamePlay");
        app().world().frame(0);
        app().world().frame(0);  // starts run on the first frame of the scene
    }

    testsupport::TempFolder folder;
    engine::ManualClock clock;
    bool backgroundFileWrites = false;  // set before the first app()

private:
    std::unique_ptr<GameApp> app_;
};
