/*
 * Checks how total experience becomes a level, a bar and the level 6 reward. The rig creates the
 * game controller, the UI controller and the widgets they write to, and connects them by hand. A
 * test sets totalExp, calls one level operation and reads the widgets and player data straight
 * away, with no frame in between.
 */
#include "shell/ui_controller.h"

#include <gtest/gtest.h>

#include <climits>

#include "core/game_controller.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

namespace {

struct LevelRig {
    GameSession session;  // the hub listens to its server events
    // Declared before the world, which is built from it; members are initialised in this order.
    engine::ManualClock clock;
    engine::World world{clock};
    GameController* gc = nullptr;
    UIController* levels = nullptr;
    engine::Sprite* bar = nullptr;
    engine::Sprite* menuBar = nullptr;
    engine::Label* label = nullptr;
    engine::Label* menuLabel = nullptr;
    engine::Label* expLabel = nullptr;
    engine::Label* dederLabel = nullptr;

    LevelRig() {
        // Built but never stepped: only the level operations run.
        auto& hub = world.createObject("GameController");
        gc = &hub.addComponent<GameController>();
        levels = &hub.addComponent<UIController>();
        levels->gameController = gc;
        bar = &world.createObject("imgLevelBar").addComponent<engine::Sprite>();
        menuBar = &world.createObject("lblBarInMenu").addComponent<engine::Sprite>();
        label = &world.createObject("lblLevel").addComponent<engine::Label>();
        menuLabel = &world.createObject("lblLevelInMenu").addComponent<engine::Label>();
        dederLabel = &world.createObject("lblTotalDEder").addComponent<engine::Label>();
        levels->imgLevelBar = bar;
        levels->lblBarInMenu = menuBar;
        levels->lblLevel = label;
        levels->lblLevelInMenu = menuLabel;
        expLabel = &world.createObject("lblExpInMenu").addComponent<engine::Label>();
        levels->lblExpInMenu = expLabel;
        gc->lblTotalDEder = dederLabel;
    }
};

// Level and fill come from the experience gained inside the level's band. Level 6 begins at 975
// and is 655 wide, so a total of 990 is 15 / 655.
struct BandCase {
    std::int32_t totalExp;
    std::int32_t level;
    float fill;
    const char* exp = nullptr;  // the menu's numbers on the bar, where checked
};

}  // namespace

TEST(LevelBar, TheBarFollowsTheBandOfTheTotal) {
    const BandCase cases[] = {
        {0, 1, 0.0f, "0 / 50"},
        {49, 1, 0.98f, "49 / 50"},
        {50, 2, 0.0f},
        {974, 5, 408.0f / 409, "408 / 409"},
        {975, 6, 0.0f},
        {990, 6, 15.0f / 655, "15 / 655"},
        {74937, 14, 28146.0f / 28147},
        {74938, 15, 0.0f},
        {221537868, 31, 83076748.0f / 83076749},
        // Past the whole table: still the top level, bar full.
        {221537869, 31, 1.0f, "83076749 / 83076749"},
        {INT32_MAX, 31, 1.0f},
    };
    for (const auto& c : cases) {
        // A fresh rig for each case keeps an earlier level or label text from passing for the new
        // result.
        LevelRig rig;
        rig.gc->playerData->totalExp = c.totalExp;
        rig.levels->updateExpBar();
        SCOPED_TRACE(c.totalExp);
        EXPECT_EQ(UIController::getCurrentLevel(c.totalExp), c.level);
        EXPECT_EQ(rig.gc->playerLevel, c.level);
        // For the last point of the table the fill equals a full bar: floats near 83 million lie 8
        // apart, so 83076748 and 83076749 round to the same value and their quotient is 1.
        EXPECT_NEAR(rig.bar->fillAmount, c.fill, 1e-6f);
        EXPECT_FLOAT_EQ(rig.menuBar->fillAmount, rig.bar->fillAmount);
        EXPECT_EQ(rig.label->text, std::to_string(c.level));
        EXPECT_EQ(rig.menuLabel->text, "Level " + std::to_string(c.level));
        if (c.exp) {
            EXPECT_EQ(rig.expLabel->text, c.exp);
        }
    }
}

TEST(LevelBar, CrossingIntoLevelSixPaysFiveDEderOnce) {
    struct Case {
        std::int32_t before, added;
        float dederAfter;
    };
    // Level 6 starts at 975. 970 + 20 passes it and 974 + 1 just reaches it, so both pay. 975 is
    // already there, 950 + 20 falls short, and 560 + 20 enters level 5, which pays nothing.
    const Case cases[] = {{970, 20, 5.0f}, {974, 1, 5.0f}, {975, 20, 0.0f}, {950, 20, 0.0f}, {560, 20, 0.0f}};
    for (const auto& c : cases) {
        LevelRig rig;
        engine::LogCapture log;
        rig.gc->playerData->totalExp = c.before;
        // Compares the stored total with that total plus the amount, so it has to run before the
        // experience is added. Afterwards the total would already be past 975 and the reward would
        // be missed.
        rig.levels->checkLevel6(c.added);
        SCOPED_TRACE(c.before);
        EXPECT_FLOAT_EQ(rig.gc->playerData->totalDEder, c.dederAfter);
        EXPECT_EQ(log.contains("Add DEder By Level 6:5"), c.dederAfter > 0);
        // The label starts empty and is written just when the reward is paid.
        EXPECT_EQ(rig.dederLabel->text.empty(), c.dederAfter == 0);
        EXPECT_EQ(rig.gc->playerData->totalExp, c.before);  // the caller adds the experience
    }
}
