// Reduced motion changes the look only: the same inputs give the same saved
// game with it on and off, while with it on no dialog scales, the wheel never
// turns between its rest and its prize, and the dialogs fade instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/game_app.h"
#include "app/headless.h"
#include "core/my_constant.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/render.h"
#include "features/dialog_spin.h"
#include "shell/dialog_settings.h"
#include "shell/reduce_motion.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

namespace {

// Buys, merges, drives, spins for DEder (the prize shows and closes), buys in the shop, opens the menu's wallet.
const char* kInputs =
    "wait 1; press ButtonPurchaseCar; wait 0.3; press ButtonPurchaseCar; wait 0.3;"
    "drag CarInSlotPrefab3 CarInSlotPrefab4; wait 1.5; drag CarInSlotPrefab1 StartPoint; wait 0.5;"
    "press btnSpin; wait 0.6; press btnSpinDEder; wait 7.5; press btnClose; wait 0.6;"
    "press btnShop; wait 0.6; press btnShopBuy1; wait 0.3; press btnClose; wait 0.6;"
    "press btnMenu; wait 0.6; press btnWallet; wait 0.5; press btnClose; wait 0.5; press btnClose; wait 4";

struct Watched {
    std::string record;
    float largestDialogScale = 0;  // the spin dialog's, while it opens and shows
    float smallestDialogScale = 1;
    int wheelAngles = 0;          // distinct rotations the wheel showed
    float lowestDialogAlpha = 1;  // the spin dialog's fade
};

Watched play(bool reduceMotion) {
    testsupport::TempFolder folder;
    {
        std::ofstream(folder.path() / "preferences.json") << R"({"int":{"tutorialStep":8,"reduceMotion":)"
                                                          << (reduceMotion ? 1 : 0) << R"(},"float":{},"string":{}})";
        std::ofstream(folder.path() / "PlayerData.json")
            << R"({"playerEmail":"","totalExp":400,"totalGold":5000000,"totalDEder":3,"lastTimeGetGold":"",)"
               R"("highestCarUnlocked":6,"listCarInSlotID":[2,0,0,0,3,0,0,0,0,0],"listCarOnRoadSlotNumber":[],)"
               R"("listVIPCar":[],"purchasedCarCount":4})";
    }
    engine::ManualClock clock;
    Watched w;
    {
        auto app = std::make_unique<GameApp>(GameOptions{folder.path(), &clock, testsupport::kFixedSeed});
        app->startOnLocalRecord();
        auto steps = parseScript(kInputs);
        EXPECT_TRUE(steps);
        ScriptPlayer player(*app, *steps);
        float lastAngle = 1e9f;
        engine::GameObject* spinDialog = nullptr;
        while (!player.done()) {
            player.beforeFrame();
            app->world().frame(1.0f / 60);
            clock.advanceSeconds(1.0 / 60);
            player.afterFrame(1.0f / 60);
            if (!spinDialog) spinDialog = app->world().find("DialogSpin");
            if (spinDialog && spinDialog->activeInHierarchy()) {
                const float s = spinDialog->transform().localScale.x;
                w.largestDialogScale = std::max(w.largestDialogScale, s);
                w.smallestDialogScale = std::min(w.smallestDialogScale, s);
                if (auto* g = spinDialog->getComponent<engine::AlphaGroup>())
                    w.lowestDialogAlpha = std::min(w.lowestDialogAlpha, g->alpha);
                const float a = spinDialog->getComponent<DialogSpin>()->spinWheel->transform().localRotation;
                if (std::fabs(a - lastAngle) > 1e-3f) ++w.wheelAngles, lastAngle = a;
            }
        }
        EXPECT_TRUE(player.errors().empty()) << player.errors().front();
        app->saveBeforeExit();
    }
    std::ifstream saved(folder.path() / "PlayerData.json");
    std::stringstream text;
    text << saved.rdbuf();
    w.record = text.str();
    GameApp::resetClassLevelState();
    return w;
}

}  // namespace

TEST(ReduceMotion, TheSameInputsMakeTheSameGameWithItOnAndOff) {
    GameApp::resetClassLevelState();
    const Watched moving = play(false), still = play(true);
    ASSERT_NE(moving.record.find("\"totalDEder\":"), std::string::npos);
    EXPECT_EQ(moving.record, still.record);
    // The inputs did what they say: gold spent, the spin paid for.
    EXPECT_EQ(moving.record.find("\"totalGold\":5000000,"), std::string::npos) << moving.record;
    EXPECT_EQ(moving.record.find("\"totalDEder\":3,"), std::string::npos) << moving.record;

    // With motion: the dialog bounces past its size and the wheel turns through many angles.
    EXPECT_GT(moving.largestDialogScale, 1.05f);
    EXPECT_LT(moving.smallestDialogScale, 0.5f);
    EXPECT_GT(moving.wheelAngles, 30);
    // Reduced: full size throughout, a fade instead, and the wheel at rest, then at its prize.
    EXPECT_FLOAT_EQ(still.largestDialogScale, 1);
    EXPECT_FLOAT_EQ(still.smallestDialogScale, 1);
    EXPECT_LT(still.lowestDialogAlpha, 0.2f);
    EXPECT_LE(still.wheelAngles, 2);
}

TEST(ReduceMotion, FollowsTheDeviceUntilThePlayerChoosesAndTheSwitchStoresTheChoice) {
    GameApp::resetClassLevelState();
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    auto app = std::make_unique<GameApp>(GameOptions{folder.path(), &clock, testsupport::kFixedSeed});
    MyConstant::setTutorialStep(8);
    app->startOnLocalRecord();
    EXPECT_FALSE(ReduceMotion::isOn());
    ReduceMotion::setDeviceDefault(true);  // the page's prefers-reduced-motion
    EXPECT_TRUE(ReduceMotion::isOn());
    auto run = [&](const std::string& script) {
        auto steps = parseScript(script);
        ASSERT_TRUE(steps);
        EXPECT_TRUE(runScript(*app, *steps, {}).empty());
    };
    run("wait 0.5; press btnSettings; wait 0.6");
    auto* settings = app->world().find("DialogSettings")->getComponent<DialogSettings>();
    EXPECT_TRUE(settings->toggleReduceMotion->isOn);  // the dialog shows what holds
    run("press toggleReduceMotion; wait 0.2");
    EXPECT_FALSE(ReduceMotion::isOn());  // the player's choice wins over the device's
    EXPECT_EQ(app->platform().preferences->getInt(ReduceMotion::KEY, -1), 0);
    run("press toggleReduceMotion; wait 0.2");
    EXPECT_TRUE(ReduceMotion::isOn());
    ReduceMotion::setDeviceDefault(false);
    EXPECT_TRUE(ReduceMotion::isOn());
    app.reset();
    GameApp::resetClassLevelState();
}

namespace {

// A motion that only decorates, or the merge's flight, watched frame by frame in both settings.
struct MotionCase {
    const char* what;
    int tutorialStep;   // the stored step (8: past the tutorial)
    bool login;         // the login scene; else the game scene on `save`
    const char* save;   // the saved game's JSON ("": none)
    const char* shows;  // an object to show first ("": none)
    const char* inputs;
    const char* object;                                     // watched while active
    std::function<float(const engine::GameObject&)> moved;  // where it stands
    std::function<float(const engine::GameObject&)> faded;  // nullptr: no fade to see
};

struct Motion {
    std::string record;
    int moves = 0;  // frames at which the watched object stood elsewhere than the frame before
    int fades = 0;  // frames at which its fade changed
    int framesShown = 0;
};

Motion watch(const MotionCase& c, bool reduceMotion) {
    testsupport::TempFolder folder;
    std::ofstream(folder.path() / "preferences.json")
        << R"({"int":{"tutorialStep":)" << c.tutorialStep << R"(,"reduceMotion":)" << (reduceMotion ? 1 : 0)
        << R"(},"float":{},"string":{}})";
    if (*c.save) std::ofstream(folder.path() / "PlayerData.json") << c.save;
    engine::ManualClock clock;
    Motion m;
    {
        auto app = std::make_unique<GameApp>(GameOptions{folder.path(), &clock, testsupport::kFixedSeed});
        if (c.login)
            app->start();
        else
            app->startOnLocalRecord();
        if (*c.shows)
            app->world().forEachObject([&](engine::GameObject& o) {
                if (o.name == c.shows) o.setActive(true);
            });
        auto steps = parseScript(c.inputs);
        EXPECT_TRUE(steps);
        ScriptPlayer player(*app, *steps);
        float lastMove = NAN, lastFade = NAN;
        while (!player.done()) {
            player.beforeFrame();
            app->world().frame(1.0f / 60);
            clock.advanceSeconds(1.0 / 60);
            player.afterFrame(1.0f / 60);
            const engine::GameObject* o = app->world().find(c.object);
            if (!o) continue;
            ++m.framesShown;
            const float at = c.moved(*o);
            if (!std::isnan(lastMove) && std::fabs(at - lastMove) > 1e-3f) ++m.moves;
            lastMove = at;
            if (!c.faded) continue;
            const float alpha = c.faded(*o);
            if (!std::isnan(lastFade) && std::fabs(alpha - lastFade) > 1e-3f) ++m.fades;
            lastFade = alpha;
        }
        EXPECT_TRUE(player.errors().empty()) << player.errors().front();
        app->saveBeforeExit();
    }
    std::ifstream saved(folder.path() / "PlayerData.json");
    std::stringstream text;
    text << saved.rdbuf();
    m.record = text.str();
    GameApp::resetClassLevelState();
    return m;
}

const engine::GameObject& slotOf(const engine::GameObject& animation, const char* slot) {
    return *animation.getComponent<engine::SkeletonAnimation>()->slotObject(slot);
}

}  // namespace

TEST(ReduceMotion, DecorationsStandStillAndAMergeFadesInPlaceWithTheSameGame) {
    GameApp::resetClassLevelState();
    const char* board =
        R"({"playerEmail":"","totalExp":400,"totalGold":5000,"totalDEder":0,"lastTimeGetGold":"",)"
        R"("highestCarUnlocked":6,"listCarInSlotID":[6,6,2,2,0,0,0,0,0,0],"listCarOnRoadSlotNumber":[],)"
        R"("listVIPCar":[],"purchasedCarCount":4})";
    const char* driving =
        R"({"playerEmail":"","totalExp":400,"totalGold":5000,"totalDEder":0,"lastTimeGetGold":"",)"
        R"("highestCarUnlocked":6,"listCarInSlotID":[6,6,2,2,0,0,0,0,0,0],"listCarOnRoadSlotNumber":[1,2],)"
        R"("listVIPCar":[],"purchasedCarCount":4})";
    auto rotation = [](const engine::GameObject& o) { return o.transform().localRotation; };
    auto height = [](const engine::GameObject& o) { return o.transform().localPosition.y; };
    auto labelAlpha = [](const engine::GameObject& o) { return o.getComponent<engine::Label>()->color.a; };
    const MotionCase cases[] = {
        {"the loading spinner", 8, false, board, "dialogLoading", "wait 2", "Spinner", rotation, nullptr},
        {"the unlock screen's rays", 8, false, board, "",
         "wait 0.5; drag CarInSlotPrefab1 CarInSlotPrefab2; wait 4; press tapToContinue; wait 1", "lightEffect",
         rotation, nullptr},
        {"the tutorial's pulse", 0, false, "", "",
         "wait 1; press btnTutorialNext; wait 0.3; press btnTutorialNext; wait 0.3; press btnTutorialNext; "
         "wait 0.5; press TutorialPurchaseCar; wait 2",
         "Target", [](const engine::GameObject& o) { return o.transform().localScale.x; }, nullptr},
        {"the login screen's cars", 0, true, "", "", "wait 3", "CarOnRoad",
         [](const engine::GameObject& o) { return o.transform().localPosition.x; }, nullptr},
        {"a merge's flight", 8, false, board, "", "wait 0.5; drag CarInSlotPrefab3 CarInSlotPrefab4; wait 1.5",
         "mergeCarAnimation", [](const engine::GameObject& o) { return slotOf(o, "xe_1").transform().localPosition.x; },
         [](const engine::GameObject& o) { return slotOf(o, "xe_3").getComponent<engine::Sprite>()->color.a; }},
        {"a merge's experience number", 8, false, board, "",
         "wait 0.5; drag CarInSlotPrefab3 CarInSlotPrefab4; wait 1.5", "AwardExp", height, labelAlpha},
        {"a gold tick's number", 8, false, driving, "", "wait 7", "lblGoldAdded", height, labelAlpha},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Motion moving = watch(c, false), still = watch(c, true);
        EXPECT_EQ(moving.record, still.record);
        EXPECT_GT(moving.framesShown, 30);
        EXPECT_EQ(still.framesShown, moving.framesShown);  // shown as long, only without the motion
        EXPECT_GT(moving.moves, 20);
        EXPECT_LE(still.moves, 1);  // at most the step to its resting place
        if (c.faded) {
            EXPECT_GT(still.fades, 10);  // a fade in its place
        }
    }
}
