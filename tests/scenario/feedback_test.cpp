// What the player sees happen: the level-up popup, the unlock screen's title
// and turning rays, the cars driving under the login forms.
#include <gtest/gtest.h>

#include "app/game_app.h"
#include "core/my_constant.h"
#include "engine/ui/label.h"
#include "engine/ui/tween.h"
#include "shell/dialog_tutorial.h"
#include "shell/level_up_popup.h"
#include "tests/scenario/board_session.h"
#include "tests/support/fixed_seed.h"

namespace {

// The three values decide what a merge sets off: the IDs fill the ten slots in order with 0 for an
// empty one, `highest` settles whether the merged car is new, and `exp` how far the merge is from
// the next level.
PlayerData boardOf(std::array<std::int32_t, 10> ids, std::int32_t highest, std::int32_t exp) {
    PlayerData record;
    record.listCarInSlotID = ids;
    record.highestCarUnlocked = highest;
    record.totalExp = exp;
    return record;
}

}  // namespace

TEST(LevelUpPopup, AMergeThatRaisesTheLevelShowsItAndItClosesItself) {
    // Level 2 starts at 50 experience; a merge of level L gives 10 L + 10.
    struct Case {
        const char* name;
        std::int32_t exp;
        std::int32_t carLevel;
        bool shows;
    };
    // Merging two cars of level 3 gives 10 * 3 + 10 = 40, so 45 becomes 85 and passes 50; two of
    // level 1 give 20, which stays below it. With 5 as the highest unlocked car neither merge
    // opens the unlock screen, which would hold the popup back.
    for (const Case& c : {Case{"45 + 40", 45, 3, true}, Case{"0 + 20", 0, 1, false}}) {
        SCOPED_TRACE(c.name);
        BoardSession s(boardOf({c.carLevel, c.carLevel, 0, 0, 0, 0, 0, 0, 0, 0}, 5, c.exp), DialogTutorial::kFinished);
        engine::GameObject& popup = s.object("LevelUp");
        engine::GameObject& dialog = *popup.findChild("DialogLevelUp");
        s.step(0.5f);
        EXPECT_FALSE(dialog.activeSelf()) << "the level the scene starts at is no level-up";
        s.drag(s.at(1), s.at(2).gameObject());
        s.step(0.1f);
        ASSERT_EQ(dialog.activeSelf(), c.shows);
        if (!c.shows) continue;
        EXPECT_EQ(dialog.findChild("lblLevelUp")->getComponent<engine::Label>()->text, "Level 2!");
        // With the 0.1 s already run this stops 0.2 s short of the popup's time; the 0.8 s after
        // it ends 0.6 s past that time.
        s.step(LevelUpPopup::kShowSeconds - 0.3f);
        EXPECT_TRUE(dialog.activeSelf());
        s.step(0.8f);  // the close and its shrink
        EXPECT_FALSE(dialog.activeSelf());
    }
}

TEST(LevelUpPopup, ALevelReachedByAnUnlockingMergeShowsOnceTheUnlockScreenCloses) {
    // Car 3 is the highest unlocked, so this one merge both unlocks a car and lifts the experience
    // from 45 to 85, past the 50 of level 2.
    BoardSession s(boardOf({3, 3, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 45), DialogTutorial::kFinished);
    engine::GameObject& dialog = *s.object("LevelUp").findChild("DialogLevelUp");
    s.drag(s.at(1), s.at(2).gameObject());
    s.step(2.5f);
    // The level itself rises at once; just the popup waits for the unlock screen to close.
    EXPECT_EQ(s.gc().playerLevel, 2);
    EXPECT_FALSE(dialog.activeSelf());
    s.clickUnlockScreen();
    s.step(0.1f);
    EXPECT_TRUE(dialog.activeSelf());
}

TEST(UnlockScreen, IsTitledAndItsRaysTurnOnceTheRevealEnds) {
    // Starting from 0 the merge gives 40 experience, short of level 2, so no level-up popup mixes
    // in.
    BoardSession s(boardOf({3, 3, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 0), DialogTutorial::kFinished);
    s.drag(s.at(1), s.at(2).gameObject());
    auto* screen = s.gc().unlockNewCarScreen;
    ASSERT_TRUE(screen->activeSelf());
    auto* title = screen->findChild("lblTitle");
    ASSERT_TRUE(title && title->activeInHierarchy());
    EXPECT_EQ(title->getComponent<engine::Label>()->text, "New car!");
    s.step(2.5f);
    auto* rays = screen->findChild("lightEffect");
    ASSERT_TRUE(rays->activeInHierarchy());
    const float before = rays->transform().localRotation;
    s.step(1.0f);
    // The absolute difference accepts a turn in either direction.
    EXPECT_GT(std::abs(rays->transform().localRotation - before), 5.0f);
}

TEST(LoginScene, TheCarsUnderTheFormsDriveBothWays) {
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    // The class-level state outlives a GameApp, so it is reset before the app is made and again
    // after the inner block has destroyed it.
    GameApp::resetClassLevelState();
    {
        GameApp app(GameOptions{folder.path(), &clock, testsupport::kFixedSeed});
        app.start();
        std::vector<engine::GameObject*> cars;
        for (const auto& child : app.world().find("Road")->children())
            if (child->name == "CarOnRoad") cars.push_back(child.get());
        ASSERT_GE(cars.size(), 2u);
        std::vector<float> before;
        for (auto* car : cars) before.push_back(car->transform().localPosition.x);
        app.run(1.0);
        int right = 0, left = 0;
        for (std::size_t i = 0; i < cars.size(); ++i) {
            // A car that moved half a unit or less in the second counts for neither direction, so
            // standing cars cannot satisfy the checks.
            const float moved = cars[i]->transform().localPosition.x - before[i];
            right += moved > 0.5f;
            left += moved < -0.5f;
        }
        EXPECT_GT(right, 0);
        EXPECT_GT(left, 0);
    }
    GameApp::resetClassLevelState();
}
