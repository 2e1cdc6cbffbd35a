// Merging, swapping and selling by dragging board cars, as a player would.
#include <gtest/gtest.h>

#include "core/merge_car_animation.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/physics.h"
#include "engine/ui/drag_drop.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "shell/award_exp.h"
#include "shell/ui_controller.h"
#include "tests/scenario/board_session.h"

namespace {

// Builds a saved game from the slots' car levels, where index 0 is slot 1 and 0 means empty. Slot
// numbers in road count from 1 and name the cars already driving. Fields not set here keep their
// defaults, such as the 10000 gold the selling test counts from. The highest level decides whether
// a merge counts as a new level.
PlayerData boardOf(std::array<std::int32_t, 10> ids, std::int32_t highest, std::vector<std::int32_t> road = {}) {
    PlayerData record;
    record.listCarInSlotID = ids;
    record.highestCarUnlocked = highest;
    record.listCarOnRoadSlotNumber = std::move(road);
    return record;
}

// Tests read a slot's state from this: 0.01 for an empty slot or a car hidden behind its merge
// animation, 0.5 while its copy is dragged, 1 when plainly shown.
float alphaOf(CarInSlot& car) { return car.gameObject().getComponent<engine::Sprite>()->alpha(); }

// Looks at direct children only and skips a pop-up already marked for destruction, so one that has
// finished counts as gone even before it is removed from the tree.
AwardExp* popupOn(CarInSlot& car) {
    for (const auto& child : car.gameObject().children())
        if (auto* award = child->getComponent<AwardExp>(); award && !child->pendingDestroy()) return award;
    return nullptr;
}

}  // namespace

TEST(BoardMerge, TwoCarsOfAReachedLevelMergeWithTheAnimationAndThePopup) {
    // Level 4 is already reached, so merging two cars of level 3 takes the ordinary path without
    // the unlock screen.
    BoardSession s(boardOf({3, 3, 0, 0, 0, 0, 0, 0, 0, 0}, 4));
    // Capturing starts after the session is up, so saves made during start-up are not counted.
    engine::LogCapture log;
    s.drag(s.at(1), s.at(2).gameObject());

    CarInSlot& target = s.at(2);
    EXPECT_EQ(s.at(1).carID, 0);
    EXPECT_EQ(target.carID, 4);
    // The experience is ten times the level after the merged one: (3 + 1) × 10 = 40.
    EXPECT_EQ(s.record().totalExp, 40);
    EXPECT_TRUE(log.contains("requestMergeCar {\"currentlevelcar\":3}"));
    EXPECT_FALSE(s.gc().unlockNewCarScreen->activeSelf());
    ASSERT_NE(popupOn(target), nullptr);
    EXPECT_EQ(popupOn(target)->lblAmount->text, "40");
    EXPECT_TRUE(target.mergeCarAnimation->activeSelf());
    auto* anim = target.mergeCarAnimation->getComponent<engine::SkeletonAnimation>();
    // The slot names belong to the skeleton and stay fixed, while the pictures in them are
    // swapped: slot xe_1 shows the cars going in and slot xe_3 the car coming out.
    EXPECT_EQ(anim->slotSprite("xe_1")->spriteName, "xe_3");
    EXPECT_EQ(anim->slotSprite("xe_3")->spriteName, "xe_4");
    EXPECT_FLOAT_EQ(alphaOf(target), 0.01f);
    EXPECT_EQ(BoardSession::saves(log), 1);
    EXPECT_EQ(s.saved().listCarInSlotID, (std::array<std::int32_t, 10>{0, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.saved().totalExp, 40);

    // The animation ends between 0.5 and 1 second after the drop, and the car's own picture comes
    // back then.
    s.step(0.5f);
    EXPECT_FLOAT_EQ(alphaOf(target), 0.01f);  // still covered by the animation
    s.step(0.5f);
    EXPECT_FLOAT_EQ(alphaOf(target), 1.0f);
    EXPECT_FALSE(target.mergeCarAnimation->activeSelf());
    EXPECT_TRUE(log.contains("An animation ended!"));
    s.step(0.2f);
    EXPECT_EQ(popupOn(target), nullptr);  // the pop-up removed itself after its rise
}

TEST(BoardMerge, AMergeIntoANewLevelPlaysTheUnlockScreenInstead) {
    // The highest level is 3, so the resulting 4 is new. Experience is paid as in an ordinary
    // merge, but the animation, the pop-up and the merge request are left out.
    BoardSession s(boardOf({3, 0, 0, 3, 0, 0, 0, 0, 0, 0}, 3));
    engine::LogCapture log;
    s.drag(s.at(4), s.at(1).gameObject());

    CarInSlot& target = s.at(1);
    EXPECT_EQ(target.carID, 4);
    EXPECT_EQ(s.record().highestCarUnlocked, 4);
    EXPECT_EQ(s.record().totalExp, 40);
    EXPECT_FLOAT_EQ(alphaOf(target), 1.0f);
    EXPECT_EQ(popupOn(target), nullptr);
    EXPECT_FALSE(log.contains("requestMergeCar"));
    EXPECT_FALSE(target.mergeCarAnimation->activeSelf());

    auto* screen = s.gc().unlockNewCarScreen;
    ASSERT_TRUE(screen->activeSelf());
    EXPECT_EQ(screen->findChild("lblCarPower")->getComponent<engine::Label>()->text, "15/s");
    auto* reveal = screen->findChild("unlockNewCarAnimation")->getComponent<engine::SkeletonAnimation>();
    EXPECT_EQ(reveal->slotSprite("xe_2")->spriteName, "xe_3");
    EXPECT_EQ(reveal->slotSprite("xe_3")->spriteName, "xe_4");
    EXPECT_FALSE(screen->findChild("tapToContinue")->activeSelf());
    // The collider is on while the reveal plays and off once the tap prompt is up. Tests therefore
    // step 2.1 seconds before they click the screen away.
    EXPECT_TRUE(screen->getComponent<engine::BoxCollider>()->enabled());

    s.step(2.1f);
    EXPECT_TRUE(screen->findChild("tapToContinue")->activeSelf());
    EXPECT_TRUE(screen->findChild("lightEffect")->activeSelf());
    EXPECT_FALSE(screen->getComponent<engine::BoxCollider>()->enabled());
    s.clickUnlockScreen();
    EXPECT_FALSE(screen->activeSelf());
}

TEST(BoardMerge, ClosingTheUnlockScreenOffersACarMatchingTheNewLevel) {
    // Merging two cars of level 8 raises the highest level to 9, which moves the offer from level
    // 3 to level 4. The new offer is read after the unlock screen has been closed.
    BoardSession s(boardOf({8, 8, 0, 0, 0, 0, 0, 0, 0, 0}, 8));
    EXPECT_EQ(s.gc().buttonPurchaseCar->findChild("imgCarImage")->getComponent<engine::Sprite>()->spriteName, "xe_3");
    s.drag(s.at(1), s.at(2).gameObject());
    s.step(2.1f);
    s.clickUnlockScreen();
    EXPECT_EQ(s.gc().buttonPurchaseCar->findChild("imgCarImage")->getComponent<engine::Sprite>()->spriteName, "xe_4");
}

TEST(BoardMerge, TwoTopLevelCarsGiveOneTopLevelCar) {
    BoardSession s(boardOf({30, 30, 0, 0, 0, 0, 0, 0, 0, 0}, 30));
    engine::LogCapture log;
    s.drag(s.at(2), s.at(1).gameObject());
    EXPECT_EQ(s.at(1).carID, 30);
    EXPECT_EQ(s.at(2).carID, 0);
    // The car stays at level 30, yet the experience is counted as if it had gone up: (30 + 1) × 10
    // = 310.
    EXPECT_EQ(s.record().totalExp, 310);
    EXPECT_TRUE(log.contains("requestMergeCar {\"currentlevelcar\":30}"));
    auto* anim = s.at(1).mergeCarAnimation->getComponent<engine::SkeletonAnimation>();
    EXPECT_EQ(anim->slotSprite("xe_3")->spriteName, "xe_30");
    EXPECT_EQ(popupOn(s.at(1))->lblAmount->text, "310");
}

TEST(BoardMerge, ADrivingCarLeavesTheRoadBeforeTheMerge) {
    // The car in slot 1 is driving, and level 6 is already reached, so no unlock screen comes
    // between.
    BoardSession s(boardOf({5, 5, 0, 0, 0, 0, 0, 0, 0, 0}, 6, {1}));
    ASSERT_EQ(s.gc().listCarOnRoad.size(), 1u);
    engine::LogCapture log;
    s.drag(s.at(1), s.at(2).gameObject());
    EXPECT_TRUE(s.gc().listCarOnRoad.empty());
    EXPECT_EQ(BoardSession::saves(log), 2);  // the road change, then the merge
    EXPECT_EQ(s.at(2).carID, 6);
    EXPECT_FALSE(s.at(2).isOnRoad);
    EXPECT_FALSE(s.at(1).isOnRoad);
    EXPECT_TRUE(s.saved().listCarOnRoadSlotNumber.empty());
    // The road car's object is looked for after a further step, since its removal need not be
    // complete at the moment of the drop.
    s.step(0.1f);
    EXPECT_EQ(s.world().find("CarOnRoad"), nullptr);
}

TEST(BoardSwap, ACarDroppedOnAnotherSlotTradesPlaces) {
    struct Case {
        const char* name;
        std::array<std::int32_t, 10> before;
        int from, to;
        std::array<std::int32_t, 10> after;
    };
    // Slots count from 1. No two cars in a row share a level, so no drop can turn into a merge.
    // The first two rows drag in opposite directions and must give the same board.
    const Case cases[] = {
        {"onto a car", {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}, 1, 3, {3, 2, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"backwards", {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}, 3, 1, {3, 2, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"onto an empty slot", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 5, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardSession s(boardOf(c.before, 3));
        // The references are taken before the drag because at() finds a slot by its current
        // number. Afterwards the same number leads to the other object, which is what the address
        // checks below rely on.
        CarInSlot& moved = s.at(c.from);
        CarInSlot& other = s.at(c.to);
        // Copied before the drag, since the layout then moves the other slot away from this place.
        const engine::Vec3 toPlace = other.transform().localPosition;
        engine::LogCapture log;
        s.drag(moved, other.gameObject());
        EXPECT_EQ(&s.at(c.to), &moved);
        EXPECT_EQ(&s.at(c.from), &other);
        EXPECT_EQ(moved.slotNumber, c.to);
        EXPECT_EQ(other.slotNumber, c.from);
        EXPECT_EQ(moved.transform().localPosition, toPlace);  // the grid laid it out again
        EXPECT_EQ(s.record().listCarInSlotID, c.after);
        EXPECT_EQ(s.saved().listCarInSlotID, c.after);
        EXPECT_EQ(BoardSession::saves(log), 1);
    }
}

TEST(BoardSwap, ADropOntoItsOwnSlotChangesAndSavesNothing) {
    BoardSession s(boardOf({1, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 2));
    const std::string before = s.savedText();
    engine::LogCapture log;
    // The dragged car and its target trivially have the same level, but a car must not merge with
    // itself, so the drop has to be recognised as its own slot first.
    s.drag(s.at(2), s.at(2).gameObject());
    EXPECT_EQ(BoardSession::saves(log), 0);
    EXPECT_EQ(s.savedText(), before);
    EXPECT_EQ(s.at(2).carID, 2);
    EXPECT_FLOAT_EQ(alphaOf(s.at(2)), 1.0f);
}

TEST(BoardSell, TheBinPaysTenSecondsOfTheCarAndTakesItsRoadCar) {
    // Both cars drive, so the income is 1330 + 7 = 1337 a second, displayed as 1K. Selling the
    // level 10 car pays 1330 × 10 = 13300 and leaves 7 a second.
    BoardSession s(boardOf({10, 3, 0, 0, 0, 0, 0, 0, 0, 0}, 10, {1, 2}));
    EXPECT_EQ(s.gc().lblTotalGoldPerSec->text, "1K/s");  // 1337
    s.drag(s.at(1), s.object("TrashBin"));
    EXPECT_EQ(s.record().totalGold, 10000 + 13300);
    EXPECT_EQ(s.at(1).carID, 0);
    EXPECT_FALSE(s.at(1).isOnRoad);
    EXPECT_EQ(s.gc().listCarOnRoad.size(), 1u);
    EXPECT_EQ(s.gc().lblTotalGoldPerSec->text, "7/s");
    // The total of 23300 is displayed in whole thousands.
    EXPECT_EQ(s.gc().lblTotalGold->text, "23K");
    const PlayerData saved = s.saved();
    EXPECT_EQ(saved.totalGold, 23300);
    EXPECT_EQ(saved.listCarOnRoadSlotNumber, std::vector<std::int32_t>{2});
    EXPECT_EQ(saved.listCarInSlotID[0], 0);
}

TEST(BoardDrag, AnEmptySlotCannotBeDraggedAndADragShowsACopyUnderThePointer) {
    BoardSession s(boardOf({4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4));
    auto* empty = s.at(2).gameObject().getComponent<engine::DragDropItem>();
    EXPECT_FALSE(empty->interactable);
    EXPECT_EQ(s.at(2).lvlCarLevel->text, "0");
    EXPECT_FLOAT_EQ(alphaOf(s.at(2)), 0.01f);
    // The attempt on the empty slot must start no drag in the item and leave the controller's own
    // drag flag unset.
    s.beginDrag(s.at(2));
    EXPECT_FALSE(empty->dragging());
    EXPECT_FALSE(s.gc().isDragCar);
    // Lifts the pointer so that the next drag begins with a fresh press.
    s.release();

    auto* handle = s.at(1).gameObject().getComponent<engine::DragDropItem>();
    s.beginDrag(s.at(1));
    s.step(0.1f);
    ASSERT_NE(handle->dragCopy(), nullptr);
    EXPECT_EQ(handle->dragCopy()->name, "dragClone");
    EXPECT_EQ(handle->dragCopy()->getComponent<engine::Sprite>()->spriteName, "xe_4");
    EXPECT_FALSE(handle->dragCopy()->findChild("carLevelImage")->activeSelf());
    EXPECT_FLOAT_EQ(alphaOf(s.at(1)), 0.5f);
    s.moveTo(s.at(7).gameObject());
    // The copy keeps the grip: the pointer went down on the car's centre.
    EXPECT_NEAR(handle->dragCopy()->transform().position().x, s.at(7).transform().position().x, 1e-4f);
    EXPECT_NEAR(handle->dragCopy()->transform().position().y, s.at(7).transform().position().y, 1e-4f);
    s.release();
    EXPECT_FALSE(handle->dragging());
    // The drop trades the two slots, so number 7 now leads to the slot that holds the car.
    EXPECT_EQ(s.at(7).carID, 4);
    // The copy is looked for after a step, as the drag ends before its object need be gone.
    s.step(0.1f);
    EXPECT_EQ(s.world().find("dragClone"), nullptr);
}

TEST(BoardMerge, TheMergeThatReachesLevelSixPaysTheBonusAndRefreshesTheLevel) {
    PlayerData record = boardOf({1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 2);
    // Two cars of level 1 give (1 + 1) × 10 = 20 experience, which takes 970 to 990 and across the
    // start of level 6. The resulting level 2 car is already reached, so no unlock screen blocks
    // the second drag.
    record.totalExp = 970;
    BoardSession s(record);
    s.drag(s.at(1), s.at(2).gameObject());
    EXPECT_FLOAT_EQ(s.record().totalDEder, 5.0f);
    EXPECT_EQ(s.record().totalExp, 990);
    EXPECT_EQ(s.gc().playerLevel, 6);
    EXPECT_FLOAT_EQ(s.saved().totalDEder, 5.0f);
    s.step(0.1f);
    // Slot 1 is empty after the merge, so this drop earns no experience. The bonus belongs to
    // reaching the level, not to being at it.
    s.drag(s.at(2), s.at(1).gameObject());  // a swap: no second bonus
    EXPECT_FLOAT_EQ(s.record().totalDEder, 5.0f);
}

TEST(BoardInput, DialogsAndTheUnlockScreenKeepThePointerFromTheBoard) {
    // Slots 3 and 4 hold equal cars that would merge if a drag got through, so their unchanged
    // levels prove that the pointer was kept away. Slots 1 and 2 are there to bring up the reveal,
    // since level 4 is new.
    PlayerData record = boardOf({3, 3, 1, 1, 0, 0, 0, 0, 0, 0}, 3);
    record.totalGold = 0;
    BoardSession s(record);
    s.clickPurchase();  // no gold: the dialog opens over the board
    s.step(0.5f);
    ASSERT_TRUE(s.notEnoughMoneyShown());
    // Starts once the dialog is open, so the zero saves refer to the blocked drag alone.
    engine::LogCapture log;
    s.drag(s.at(3), s.at(4).gameObject());
    EXPECT_EQ(s.at(3).carID, 1);
    EXPECT_EQ(s.at(4).carID, 1);
    EXPECT_EQ(BoardSession::saves(log), 0);
    s.press(s.object("btnOk"));
    s.step(0.5f);
    ASSERT_FALSE(s.notEnoughMoneyShown());

    s.drag(s.at(1), s.at(2).gameObject());  // a new level: the reveal covers the board
    ASSERT_TRUE(s.gc().unlockNewCarScreen->activeSelf());
    s.drag(s.at(3), s.at(4).gameObject());
    EXPECT_EQ(s.at(3).carID, 1);
    s.step(2.1f);
    s.clickUnlockScreen();
    EXPECT_FALSE(s.gc().unlockNewCarScreen->activeSelf());
    // The same drag as before now merges the two cars into level 2, which shows that the earlier
    // ones failed because of what covered the board.
    s.drag(s.at(3), s.at(4).gameObject());  // the board is back in play
    EXPECT_EQ(s.at(3).carID, 0);
    EXPECT_EQ(s.at(4).carID, 2);
}

TEST(BoardLevels, TheScreenStartShowsTheSavedLevel) {
    struct Case {
        std::int32_t totalExp;
        const char* level;
        float fill;
    };
    // Level 1 spans 50 points, so 49 fills 49 / 50 = 0.98. The other two lie on either side of a
    // boundary: 74937 is one point short of level 15, with 28146 of level 14's 28147 points, and
    // 74938 starts level 15 with an empty bar.
    for (const Case& c : {Case{49, "1", 0.98f}, Case{74937, "14", 28146.0f / 28147}, Case{74938, "15", 0.0f}}) {
        SCOPED_TRACE(c.totalExp);
        PlayerData record;
        record.totalExp = c.totalExp;
        BoardSession s(record);
        const UIController& ui = *s.gc().uiController;
        EXPECT_EQ(ui.lblLevel->text, c.level);
        EXPECT_EQ(ui.lblLevelInMenu->text, std::string("Level ") + c.level);
        // One point of level 14 is about 0.000036 of the bar, so the tolerance is tight enough to
        // tell one point short from full.
        EXPECT_NEAR(ui.imgLevelBar->fillAmount, c.fill, 1e-6f);
        EXPECT_EQ(std::to_string(s.gc().playerLevel), c.level);
    }
}
