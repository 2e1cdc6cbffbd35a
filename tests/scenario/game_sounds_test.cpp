// The game's events play their sounds, and each scene its music, on the silent device.
#include <gtest/gtest.h>

#include "app/game_app.h"
#include "core/game_controller.h"
#include "shell/sound_manager.h"
#include "tests/scenario/board_session.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

namespace {

PlayerData boardOf(std::array<std::int32_t, 10> ids, std::int32_t highest, std::int64_t exp = 0) {
    PlayerData record;
    record.listCarInSlotID = ids;
    record.highestCarUnlocked = highest;
    record.totalExp = exp;
    return record;
}

// A sound's source joins a frame after the request, once its clip is loaded, and lives while it plays.
bool playing(BoardSession& s, const std::string& sound) {
    s.step(0.02f, 0.02f);
    return s.world().find("Sound: " + sound) != nullptr;
}

}  // namespace

TEST(GameSounds, TheBoardPlaysItsMusicAndASoundForEachOutcome) {
    BoardSession s(boardOf({3, 3, 1, 5, 0, 0, 0, 0, 0, 0}, 5));
    ASSERT_NE(SoundManager::Instance(), nullptr);
    EXPECT_EQ(SoundManager::Instance()->currentMusicName(), "game");
    EXPECT_TRUE(SoundManager::Instance()->currentMusicSource()->source().isPlaying());
    EXPECT_FALSE(playing(s, "levelup"));  // the level shown at the start is no level-up

    s.drag(s.at(1), s.at(2).gameObject());
    EXPECT_TRUE(playing(s, "merge"));
    EXPECT_FALSE(playing(s, "unlock"));

    s.clickPurchase();
    EXPECT_TRUE(playing(s, "purchase"));
    EXPECT_TRUE(playing(s, "click"));

    s.drag(s.at(3), s.object("TrashBin"));
    EXPECT_TRUE(playing(s, "sale"));

    s.drag(s.at(4), *s.world().findWithTag("StartPoint"));
    s.step(1.0f);
    EXPECT_FALSE(playing(s, "coin"));
    s.step(2.05f, 0.05f);
    EXPECT_TRUE(playing(s, "coin"));  // the gold tick
}

TEST(GameSounds, AnUnlockPlaysItsFanfareWhenTheNewCarShowsAndTheLevelUpFollowsWithItsPopup) {
    BoardSession s(boardOf({3, 0, 0, 3, 0, 0, 0, 0, 0, 0}, 3, GameController::expTable[0] - 10));
    s.drag(s.at(4), s.at(1).gameObject());
    EXPECT_FALSE(playing(s, "unlock"));
    s.step(2.1f);
    EXPECT_TRUE(playing(s, "unlock"));
    EXPECT_FALSE(playing(s, "levelup"));  // the level-up waits for the unlock screen
    s.clickUnlockScreen();
    EXPECT_TRUE(playing(s, "levelup"));
}

TEST(GameSounds, TheLoginSceneHasItsOwnTrack) {
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    GameApp::resetClassLevelState();
    {
        GameApp app(GameOptions{folder.path(), &clock, testsupport::kFixedSeed});
        app.start();
        app.run(0.1);
        ASSERT_NE(SoundManager::Instance(), nullptr);
        EXPECT_EQ(SoundManager::Instance()->currentMusicName(), "login");
    }
    GameApp::resetClassLevelState();
}
