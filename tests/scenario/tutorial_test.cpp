// The tutorial in the real game scene: where it starts, what moves it on,
// how it steps aside for the unlock screen, and a first-time player who does
// only what it shows.
#include <gtest/gtest.h>

#include <cmath>

#include "app/game_app.h"
#include "app/headless.h"
#include "core/button_purchase_car.h"
#include "core/my_constant.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/physics.h"
#include "engine/ui/drag_drop.h"
#include "engine/ui/input.h"
#include "engine/ui/label.h"
#include "engine/ui/tween.h"
#include "shell/dialog_tutorial.h"
#include "shell/tutorial_hand.h"
#include "shell/ui_controller.h"
#include "tests/scenario/board_session.h"
#include "tests/support/fixed_seed.h"

namespace {

// The ids run from slot 1 to slot 10, with 0 for an empty slot. The highest level is passed on its
// own and isn't derived from the ids, so a test can choose whether a merge reaches a new level. No
// car drives unless the caller also fills listCarOnRoadSlotNumber.
PlayerData boardOf(std::array<std::int32_t, 10> ids, std::int32_t highest, std::int64_t gold = 10000) {
    PlayerData record;
    record.listCarInSlotID = ids;
    record.highestCarUnlocked = highest;
    record.totalGold = gold;
    return record;
}

// Goes through the session's game controller, so a case that builds a new session has to ask for
// its tutorial again.
DialogTutorial& tutorialOf(BoardSession& s) { return *s.gc().dialogTutorial; }

// Reads the label the player sees, so a comparison with chatSteps or chatInstead checks the shown
// text and not just the step number.
std::string chatOf(DialogTutorial& t) { return t.chatText->getComponent<engine::Label>()->text; }

// Which overlay screen shows: 0 for none, 1 to 3, -1 for more than one.
int screenShown(DialogTutorial& t) {
    // Each screen's own flag is read, so a screen left on still counts while the tutorial object
    // above it is hidden.
    int shown = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i)
        if (engine::GameObject* screen = std::array{t.tutorialScreen1, t.tutorialScreen2, t.tutorialScreen3}[i];
            screen->activeSelf()) {
            shown = i + 1;
            ++count;
        }
    // With screens 1 and 3 both on, shown would be 3 and count 2; the -1 keeps such an overlap
    // from passing as screen 3.
    return count > 1 ? -1 : shown;
}

// Adds " (loop)" to the name of a looping animation, so one string comparison checks both. With
// nothing on track 0 the result is empty.
std::string npcAnimation(DialogTutorial& t) {
    auto* entry = t.tutorialNPC->getComponent<engine::SkeletonAnimation>()->current(0);
    return entry ? entry->animation + (entry->loop ? " (loop)" : "") : "";
}

// The child is dereferenced unchecked, so pass only a screen that has a TutorialHand of its own.
engine::GameObject& handOf(engine::GameObject& screen) { return *screen.findChild("TutorialHand"); }

}  // namespace

TEST(Tutorial, ANewInstallationStartsAtTheFirstTextWithoutAScreen) {
    BoardSession s;
    DialogTutorial& t = tutorialOf(s);
    EXPECT_EQ(MyConstant::getTutorialStep(), 0);
    EXPECT_TRUE(t.gameObject().activeInHierarchy());
    EXPECT_EQ(chatOf(t), t.chatSteps.at(0));
    // Steps 0 to 7 index this list directly, so adding or removing a text shifts what the step
    // numbers in the tests below mean.
    EXPECT_EQ(t.chatSteps.size(), 8u);
    EXPECT_EQ(screenShown(t), 0);
    EXPECT_TRUE(t.background->activeSelf());
    EXPECT_EQ(npcAnimation(t), "idle (loop)");
}

TEST(Tutorial, TheContinueControlWalksTheStepsAndTheirScreensSayingWhatAnEmptyBoardAllows) {
    BoardSession s;
    DialogTutorial& t = tutorialOf(s);
    auto* pop = t.chatBubble->getComponent<engine::TweenScale>();
    // What each step shows after one more press of the continue control. With
    // nothing bought, the road and the merge steps ask for a purchase first.
    using Instead = std::string DialogTutorial::ChatInstead::*;
    // One row for each press, starting from step 0, so the first press lands on step 1. A null
    // instead means the step's own text; otherwise it picks the member of chatInstead that
    // replaces it. The background is on exactly in the rows without a screen.
    const struct {
        std::int32_t step;
        int screen;
        bool background;
        Instead instead;
    } expected[] = {{1, 0, true, nullptr},  {2, 0, true, nullptr},
                    {3, 1, false, nullptr}, {4, 2, false, &DialogTutorial::ChatInstead::noCarToDrive},
                    {5, 1, false, nullptr}, {6, 3, false, &DialogTutorial::ChatInstead::noPairToMerge},
                    {7, 0, true, nullptr}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.step);
        s.press(s.object("btnTutorialNext"));
        EXPECT_EQ(MyConstant::getTutorialStep(), e.step);
        // The null check has to come first, as a null member pointer can't be applied to
        // chatInstead. In the row for step 4 the label must hold noCarToDrive, and in the row for
        // step 5 chatSteps.at(5).
        EXPECT_EQ(chatOf(t), e.instead ? t.chatInstead.*e.instead : t.chatSteps.at(static_cast<std::size_t>(e.step)));
        EXPECT_EQ(screenShown(t), e.screen);
        EXPECT_EQ(t.background->activeSelf(), e.background);
        EXPECT_TRUE(pop->isPlaying());  // the bubble pops up with each new text
        // Time moves on only after the check for the pop, which may be over half a second later.
        s.step(0.5f);
    }
    EXPECT_EQ(npcAnimation(t), "hoan-thanh (loop)");
    // The loop pressed seven times and stopped at step 7; this eighth press finishes the tutorial
    // and hides it.
    s.press(s.object("btnTutorialNext"));
    EXPECT_EQ(MyConstant::getTutorialStep(), DialogTutorial::kFinished);
    EXPECT_FALSE(t.gameObject().activeSelf());
}

namespace {
// Where the hand's way starts and ends: a slot (1 to 10, the slot's place as
// the scene set it up), the road's entry (-1) or the purchase button's car (0).
engine::Vec3 pointOf(BoardSession& s, int where) {
    // The two special values are handled before the slot lookup, which would turn them into
    // negative indexes.
    if (where == -1) return s.object("StartPoint").transform().position();
    // Aims at the car's picture inside the button, not at the button's own centre.
    if (where == 0) return s.object("ButtonPurchaseCar").findChild("imgCarImage")->transform().position();
    // slot() counts from 0, so slot 1 of the tables is index 0.
    return s.slot(where - 1).gameObject().transform().position();
}
}  // namespace

TEST(Tutorial, TheTextAndTheHandFollowWhatIsOnTheBoard) {
    using Instead = std::string DialogTutorial::ChatInstead::*;
    // Ten different levels fill every slot and leave no two cars to merge.
    const std::array<std::int32_t, 10> full = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // In the row "a pair off the road keeps the driving car", slots 1, 3 and 4 all hold level 1
    // and slot 1 drives. The hand must go from slot 4 to slot 3, though slot 1 would match too.
    // When only slots 1 and 2 match and slot 1 drives, the way is from 2 to 1, so the driving car
    // is the one that stays put.
    const struct {
        const char* name;
        std::int32_t step;
        std::array<std::int32_t, 10> board;
        std::vector<std::int32_t> onRoad;
        Instead instead;  // nullptr: the step's own text
        int screen;
        int from, to;  // where the hand's way starts and ends; from 0 to 0 is a tap on the purchase button
    } cases[] = {
        {"a car to drive", 4, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, nullptr, 2, 1, -1},
        {"the car is not in the first slot", 4, {0, 0, 3, 0, 0, 0, 0, 0, 0, 0}, {}, nullptr, 2, 3, -1},
        {"the only car drives already",
         4,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1},
         &DialogTutorial::ChatInstead::noCarToDrive,
         2,
         0,
         0},
        {"two cars to merge", 6, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {}, nullptr, 3, 2, 1},
        {"a pair off the road keeps the driving car", 6, {1, 0, 1, 1, 0, 0, 0, 0, 0, 0}, {1}, nullptr, 3, 4, 3},
        {"the car off the road onto the driving one", 6, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {1}, nullptr, 3, 2, 1},
        {"no two cars of one level",
         6,
         {2, 1, 0, 0, 0, 0, 0, 0, 0, 0},
         {},
         &DialogTutorial::ChatInstead::noPairToMerge,
         3,
         0,
         0},
        {"a full board without a pair", 5, full, {}, &DialogTutorial::ChatInstead::boardFull, 1, 0, 0},
        {"a full board with a pair",
         3,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 9},
         {},
         &DialogTutorial::ChatInstead::boardFull,
         1,
         10,
         9},
        {"the new car waits to drive",
         7,
         {2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {},
         &DialogTutorial::ChatInstead::driveNewCar,
         2,
         1,
         -1},
        {"the best car is the one to drive",
         7,
         {1, 0, 3, 0, 0, 0, 0, 0, 0, 0},
         {},
         &DialogTutorial::ChatInstead::driveNewCar,
         2,
         3,
         -1},
        {"a car drives", 7, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1}, nullptr, 0, 0, 0},
        {"nothing to drive", 7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, nullptr, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A highest level of 10 covers every car in the table, so no board holds a level that
        // isn't unlocked yet.
        PlayerData record = boardOf(c.board, 10);
        record.listCarOnRoadSlotNumber = c.onRoad;
        BoardSession s(record, c.step);
        s.step(0.2f);
        DialogTutorial& t = tutorialOf(s);
        EXPECT_EQ(chatOf(t), c.instead ? t.chatInstead.*c.instead : t.chatSteps.at(static_cast<std::size_t>(c.step)));
        // Stops the test here on a wrong screen, as the hand's way below would otherwise be read
        // from a screen that isn't showing.
        ASSERT_EQ(screenShown(t), c.screen);
        EXPECT_EQ(t.background->activeSelf(), c.screen == 0);
        // Without a screen there is no hand to check, and c.screen - 1 would index the array at
        // -1.
        if (c.screen == 0) continue;
        engine::GameObject* screen = std::array{t.tutorialScreen1, t.tutorialScreen2, t.tutorialScreen3}[c.screen - 1];
        auto* path = handOf(*screen).getComponent<engine::TweenPosition>();
        // The tween's ends are relative to the screen the hand sits in, while pointOf gives world
        // positions. Both ends go through the screen's transform before they are compared.
        const engine::Vec3 from = screen->transform().transformPoint(path->from);
        const engine::Vec3 to = screen->transform().transformPoint(path->to);
        const engine::Vec3 wantTo = pointOf(s, c.to);
        EXPECT_NEAR(to.x, wantTo.x, 1e-3f);
        EXPECT_NEAR(to.y, wantTo.y, 1e-3f);
        if (c.from == 0) continue;  // a tap comes in from beside its target
        const engine::Vec3 wantFrom = pointOf(s, c.from);
        EXPECT_NEAR(from.x, wantFrom.x, 1e-3f);
        EXPECT_NEAR(from.y, wantFrom.y, 1e-3f);
    }
}

TEST(Tutorial, APurchaseWithTheRealButtonTurnsTheRoadStepBackToItsOwnText) {
    BoardSession s({}, 4);
    DialogTutorial& t = tutorialOf(s);
    // The replacement text must show first; otherwise the check after the purchase could pass
    // without the purchase having changed anything.
    ASSERT_EQ(chatOf(t), t.chatInstead.noCarToDrive);
    s.press(s.object("ButtonPurchaseCar"));
    s.step(0.2f);
    // An empty board puts the bought car in the first slot, which is index 0 here and number 1 for
    // pointOf below.
    ASSERT_GT(s.slot(0).carID, 0);
    EXPECT_EQ(chatOf(t), t.chatSteps.at(4));
    auto* path = handOf(*t.tutorialScreen2).getComponent<engine::TweenPosition>();
    EXPECT_NEAR(t.tutorialScreen2->transform().transformPoint(path->from).x, pointOf(s, 1).x, 1e-3f);
    EXPECT_NEAR(t.tutorialScreen2->transform().transformPoint(path->to).y, pointOf(s, -1).y, 1e-3f);
}

TEST(Tutorial, SendingACarOntoTheRoadMovesItOnOnlyUpToStepSix) {
    // Steps 2, 4 and 6 each move on by one. Step 7 stays, and step 8 lies past the last one. The
    // row from 6 to 7 expects no screen, because the level 2 car is already driving and the last
    // text doesn't have to ask for it.
    const struct {
        std::int32_t before;
        std::int32_t after;
        int screen;
    } cases[] = {{2, 3, 1}, {4, 5, 1}, {6, 7, 0}, {7, 7, 0}, {8, 8, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        BoardSession s(boardOf({2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2), c.before);
        s.drag(s.at(1), s.object("StartPoint"));
        // Makes sure that the drag really put the car on the road; a missed drop would make the
        // rows that expect no change pass for the wrong reason.
        ASSERT_EQ(s.gc().listCarOnRoad.size(), 1u);
        EXPECT_EQ(MyConstant::getTutorialStep(), c.after);
        DialogTutorial& t = tutorialOf(s);
        EXPECT_EQ(t.gameObject().activeSelf(), c.after <= DialogTutorial::kLastStep);
        // In the row for step 8 the tutorial is hidden, so its screen value is never compared.
        if (c.after <= DialogTutorial::kLastStep) {
            EXPECT_EQ(screenShown(t), c.screen);
        }
    }
}

TEST(Tutorial, AnUnlockingMergeStepsAsideAndTheLastStepEndsWithACarDriving) {
    // With another car on the road the last text follows the unlock screen;
    // with none, the last step first asks to drive the new car.
    const struct {
        const char* name;
        std::array<std::int32_t, 10> board;
        std::vector<std::int32_t> onRoad;
    } cases[] = {{"nothing drives", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
                 {"another car drives", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerData record = boardOf(c.board, 1);
        // Road entries are slot numbers from 1, so {3} means the third car drives. The merge of
        // slots 1 and 2 leaves it alone.
        record.listCarOnRoadSlotNumber = c.onRoad;
        BoardSession s(record, 6);
        DialogTutorial& t = tutorialOf(s);
        ASSERT_EQ(screenShown(t), 3);
        // Two cars of level 1 become level 2, above the record's highest level of 1, so the merge
        // opens the unlock screen.
        s.drag(s.at(2), s.at(1).gameObject());
        // The step is already 7 while the tutorial is hidden behind the unlock screen. Closing
        // that screen only brings the tutorial back and doesn't move it on.
        EXPECT_EQ(MyConstant::getTutorialStep(), 7);
        EXPECT_FALSE(t.gameObject().activeSelf());
        EXPECT_FALSE(t.tutorialScreen3->activeSelf());
        EXPECT_TRUE(s.gc().unlockNewCarScreen->activeSelf());

        s.step(2.5f);  // the reveal ends
        s.clickUnlockScreen();
        EXPECT_FALSE(s.gc().unlockNewCarScreen->activeSelf());
        EXPECT_TRUE(t.gameObject().activeSelf());
        EXPECT_EQ(npcAnimation(t), "hoan-thanh (loop)");
        if (c.onRoad.empty()) {
            EXPECT_EQ(chatOf(t), t.chatInstead.driveNewCar);
            EXPECT_EQ(screenShown(t), 2);
            EXPECT_FALSE(t.background->activeSelf());
            // Slot 1 holds the merged level 2 car, as the drag above went from slot 2 to slot 1.
            s.drag(s.at(1), s.object("StartPoint"));
            s.step(0.2f);
            EXPECT_EQ(MyConstant::getTutorialStep(), 7);  // the last text stays for the player to read
        }
        // From here both cases must agree: a car earns on the road, and the last step shows its
        // own text without a screen.
        EXPECT_GT(s.gc().getTotalGoldPerSec(), 0);
        EXPECT_EQ(chatOf(t), t.chatSteps.back());
        EXPECT_TRUE(t.background->activeSelf());
        EXPECT_EQ(screenShown(t), 0);
    }
}

TEST(Tutorial, AMergeIntoAReachedLevelLeavesTheStep) {
    // Two cars of level 3 make level 4, which the record has already reached, so no unlock follows
    // and the step stays at 6.
    BoardSession s(boardOf({3, 3, 0, 0, 0, 0, 0, 0, 0, 0}, 4), 6);
    s.drag(s.at(1), s.at(2).gameObject());
    EXPECT_EQ(s.at(2).carID, 4);
    EXPECT_EQ(MyConstant::getTutorialStep(), 6);
    EXPECT_TRUE(tutorialOf(s).gameObject().activeSelf());
    // The merge used up the only pair, but step 6 keeps its screen even with nothing left to
    // merge.
    EXPECT_EQ(screenShown(tutorialOf(s)), 3);
}

TEST(Tutorial, AFinishedTutorialNeverShowsEvenAfterAnUnlock) {
    // The merge goes from level 1 to 2 with a highest level of 1, so it unlocks a car. Closing the
    // unlock screen is what brings an unfinished tutorial back, so this is the moment it could
    // wrongly reappear.
    BoardSession s(boardOf({1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 1), DialogTutorial::kFinished);
    DialogTutorial& t = tutorialOf(s);
    EXPECT_FALSE(t.gameObject().activeSelf());
    s.drag(s.at(1), s.at(2).gameObject());
    s.step(2.5f);
    s.clickUnlockScreen();
    EXPECT_FALSE(t.gameObject().activeSelf());
    EXPECT_EQ(MyConstant::getTutorialStep(), DialogTutorial::kFinished);
}

TEST(Tutorial, ItsPurchaseButtonShowsTheRealPriceBuysTheLowestCarAndAlwaysMovesOn) {
    // A best level of 10 makes the real button offer level 5; the tutorial buys level 1.
    const struct {
        const char* name;
        std::int64_t gold;
        bool bought;
    } cases[] = {{"enough gold", 100000, true}, {"too little gold", 10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardSession s(boardOf({10, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, c.gold), 3);
        auto& real = *s.gc().buttonPurchaseCar->getComponent<ButtonPurchaseCar>();
        EXPECT_EQ(real.purchaseCarID, 5);
        auto& button = s.object("TutorialPurchaseCar");
        // Compared before the press, because the press changes the real button's offer from level
        // 5 to level 1.
        EXPECT_EQ(button.findChild("lblCarPriceTutorial")->getComponent<engine::Label>()->text, real.lblCarPrice->text);
        s.press(button);
        EXPECT_EQ(real.purchaseCarID, 1);
        // Slot 1 holds the level 10 car, so a bought car lands in slot 2. With 10 gold that slot
        // stays empty and the notice about missing money shows instead.
        EXPECT_EQ(s.at(2).carID, c.bought ? 1 : 0);
        EXPECT_EQ(s.notEnoughMoneyShown(), !c.bought);
        // The step goes from 3 to 4 in both cases, so a player without enough gold isn't held at
        // the purchase.
        EXPECT_EQ(MyConstant::getTutorialStep(), 4);
        EXPECT_EQ(screenShown(tutorialOf(s)), 2);
    }
}

TEST(Tutorial, TheHandMovesDropsAndStartsOverHalfASecondLater) {
    BoardSession s({}, 4);
    engine::GameObject& hand = handOf(*tutorialOf(s).tutorialScreen2);
    auto* path = hand.getComponent<engine::TweenPosition>();
    auto* skeleton = hand.getComponent<engine::SkeletonAnimation>();
    ASSERT_TRUE(path->isPlaying());
    EXPECT_EQ(skeleton->current(0)->animation, "move");
    // Runs 0.1 seconds past the end of the way, so the hand has arrived and is in its pause before
    // the next lap.
    s.step(path->duration + 0.1f, 0.05f);
    EXPECT_FALSE(path->isPlaying());
    EXPECT_EQ(skeleton->current(0)->animation, "drop");
    EXPECT_FALSE(skeleton->current(0)->loop);
    EXPECT_NEAR(hand.transform().localPosition.x, path->to.x, 1e-4f);
    // The pause began about 0.1 seconds before this wait, so the new lap has already run for about
    // that long when it ends. The hand has left its start by then, which is why the check below
    // compares distances and not an exact position.
    s.step(TutorialHand::kRestartDelay, 0.05f);
    EXPECT_TRUE(path->isPlaying());
    EXPECT_EQ(skeleton->current(0)->animation, "move");
    EXPECT_LT(std::fabs(hand.transform().localPosition.x - path->from.x),
              std::fabs(hand.transform().localPosition.x - path->to.x));  // back near the start
    // Hidden with its screen, the hand's loop waits: no lap is pending.
    tutorialOf(s).tutorialScreen2->setActive(false);
    EXPECT_FALSE(hand.getComponent<TutorialHand>()->isInvoking());
}

// A first-time player who reads nothing and only does what the tutorial
// shows: presses where a still hand taps, drags from where a hand starts on a
// car to where it ends, taps to close the unlock screen, and otherwise
// presses the continue control.
TEST(Tutorial, AFirstTimePlayerWhoFollowsTheHandFinishesIt) {
    // The folder and the clock are declared before the app that uses them, so they are destroyed
    // after it.
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    // The tutorial step and other state are held at class level and outlive a single app. They are
    // reset before the app is built, so an earlier test can't decide where this player starts.
    GameApp::resetClassLevelState();
    GameApp app(GameOptions{folder.path(), &clock, testsupport::kFixedSeed});
    app.startOnLocalRecord();
    // A failed ASSERT in here leaves only this lambda, so the test itself goes on with its next
    // turn.
    auto play = [&app](const std::string& script) {
        auto steps = parseScript(script);
        ASSERT_TRUE(steps);
        const auto errors = runScript(app, *steps, {});
        ASSERT_TRUE(errors.empty()) << errors.front();
    };
    play("wait 1");
    auto* gc = app.world().findWithTag(MyConstant::TAG_GAME_CONTROLLER)->getComponent<GameController>();
    DialogTutorial& t = *gc->dialogTutorial;
    auto* cam = engine::Camera::main(app.world());
    // Turns a world position into the "x,y" text that the script's press and drag commands take,
    // rounded to whole pixels.
    auto pixel = [cam](engine::Vec3 world) {
        const engine::Vec2 p = cam->worldToScreenPoint(world);
        return std::to_string(static_cast<int>(std::lround(p.x))) + "," +
               std::to_string(static_cast<int>(std::lround(p.y)));
    };
    std::vector<std::string> actions;
    // The limit of 20 turns makes a tutorial that is stuck fail below, with the list of actions,
    // instead of looping forever.
    for (int turn = 0; turn < 20 && MyConstant::getTutorialStep() < DialogTutorial::kFinished; ++turn) {
        engine::GameObject* screen = nullptr;
        for (auto* candidate : {t.tutorialScreen1, t.tutorialScreen2, t.tutorialScreen3})
            if (candidate->activeInHierarchy()) screen = candidate;
        auto* unlockTap = gc->unlockNewCarScreen->findChild("tapToContinue");
        std::string action;
        // The unlock screen comes before any hand. Until tapToContinue is active the player waits,
        // and each wait of half a second uses up one of the 20 turns.
        if (gc->unlockNewCarScreen->activeSelf()) {
            action = unlockTap->activeInHierarchy() ? "press tapToContinue" : "wait 0.5";
        } else if (screen) {
            auto* path = handOf(*screen).getComponent<engine::TweenPosition>();
            const engine::Vec3 from = screen->transform().transformPoint(path->from);
            const engine::Vec3 to = screen->transform().transformPoint(path->to);
            // Tells a drag from a tap by where the hand's way begins. If that point hits a slot
            // with a car in it, the hand shows a drag. A tap comes in from beside its target, so
            // only the end point is pressed. Empty slots are skipped, since there is nothing in
            // them to drag.
            bool startsOnCar = false;
            for (auto* car : gc->listCarInSlot)
                if (car->carID > 0 && car->gameObject().getComponent<engine::DragDropItem>()->hitTest(from))
                    startsOnCar = true;
            action = startsOnCar ? "drag " + pixel(from) + " " + pixel(to) : "press " + pixel(to);
        } else {
            action = "press btnTutorialNext";
        }
        actions.push_back(action);
        play(action + "; wait 0.6");
    }
    EXPECT_EQ(MyConstant::getTutorialStep(), DialogTutorial::kFinished) << ::testing::PrintToString(actions);
    EXPECT_FALSE(t.gameObject().activeSelf());
    // It bought, drove, merged and drove the new car on its way, and the road earns.
    EXPECT_EQ(gc->playerData->highestCarUnlocked, 2);
    EXPECT_EQ(gc->playerData->purchasedCarCount, 3);
    int drags = 0;
    // rfind with position 0 matches only at the very start, so this counts the actions that begin
    // with "drag". The three expected are the first car onto the road, the merge, and the new car
    // onto the road.
    for (const auto& a : actions) drags += a.rfind("drag", 0) == 0;
    EXPECT_EQ(drags, 3) << ::testing::PrintToString(actions);
    EXPECT_GT(gc->getTotalGoldPerSec(), 0);
}

// The guide never stands in the way: at every step each control of the bars
// and the board takes a press anywhere on it (the tutorial's own purchase
// button stands for the real one while it shows), and the bottom bar opens
// its dialogs.
TEST(Tutorial, AtEveryStepTheBarsAndTheBoardAnswer) {
    std::vector<std::string> controls = {"btnSpin",    "btnShop",     "btnTop",       "btnMenu",
                                         "btnAccount", "btnSettings", "btnGoldForAd", "ButtonPurchaseCar"};
    for (int i = 1; i <= 10; ++i) controls.push_back("CarInSlotPrefab" + std::to_string(i));
    for (std::int32_t step = 0; step <= DialogTutorial::kLastStep; ++step) {
        SCOPED_TRACE(step);
        // A new session for each step, so dialogs opened or steps moved on in one pass can't
        // affect the next. The board holds a pair and a third car, and the highest level matches
        // the best car on it.
        BoardSession s(boardOf({1, 1, 2, 0, 0, 0, 0, 0, 0, 0}, 2), step);
        s.step(0.5f);
        ASSERT_TRUE(tutorialOf(s).gameObject().activeSelf());
        auto* cam = engine::Camera::main(s.world());
        for (const auto& name : controls) {
            SCOPED_TRACE(name);
            engine::GameObject& control = s.object(name);
            auto* own = control.getComponent<engine::Interactable>();
            ASSERT_NE(own, nullptr);
            // Steps 3 and 5 show the first overlay screen, whose purchase button lies over the
            // real one and must be the one to take the press.
            const bool standIn = name == "ButtonPurchaseCar" && (step == 3 || step == 5);
            const std::string expected = standIn ? "TutorialPurchaseCar" : name;
            const engine::Vec2 size = own->hitRectSize();
            // Puts the test points at 90% of the way from the centre to each edge. A hit area 2
            // units wide is tried at -0.9, 0 and 0.9, which keeps clear of the exact border, where
            // rounding could decide the result.
            const engine::Vec2 half{size.x * 0.45f, size.y * 0.45f};
            for (const engine::Vec2 corner : {engine::Vec2{0, 0}, engine::Vec2{-1, -1}, engine::Vec2{-1, 1},
                                              engine::Vec2{1, -1}, engine::Vec2{1, 1}}) {
                const engine::Vec3 world =
                    control.transform().transformPoint({corner.x * half.x, corner.y * half.y, 0});
                // Asks the input system what a press at this point would reach and presses
                // nothing, so the step and the board stay as they were for the next control.
                engine::Interactable* hit = s.input().widgetAt(cam->worldToScreenPoint(world));
                ASSERT_NE(hit, nullptr);
                EXPECT_EQ(hit->gameObject().name, expected);
            }
        }
        auto& ui = *s.gc().uiController;
        // Each row pairs a button with the dialog it must open and the member function that closes
        // it again.
        const struct {
            const char* button;
            engine::GameObject* dialog;
            void (UIController::*close)();
        } bar[] = {{"btnSpin", ui.dialogSpin, &UIController::closeDialogSpin},
                   {"btnShop", ui.dialogShop, &UIController::closeDialogShop},
                   {"btnTop", ui.dialogTop, &UIController::closeDialogTop},
                   {"btnMenu", ui.dialogMenu, &UIController::closeDialogMenu}};
        for (const auto& b : bar) {
            SCOPED_TRACE(b.button);
            s.press(s.object(b.button));
            s.step(0.4f);
            EXPECT_TRUE(b.dialog->activeSelf());
            (ui.*b.close)();
            // Each dialog is closed and given a moment before the next button is pressed, so that
            // it isn't still in the way of the bar.
            s.step(0.1f);
        }
    }
}
