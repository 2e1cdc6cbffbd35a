// Sending cars to the road, the gold they pay and calling them back.
#include <gtest/gtest.h>

#include <cmath>

#include "core/car_on_road.h"
#include "core/route_follow.h"
#include "engine/anim/bezier_path.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "records/tick_stamp.h"
#include "tests/scenario/board_session.h"

namespace {

// `ids` lists the car level in each position, 0 for an empty one, with index 0 standing for slot
// 1. `road` holds slot numbers, not levels or indexes: {4, 9} means the cars standing in slots 4
// and 9 drive. Gold is left at the record's default, the 10000 the tests count from.
PlayerData boardOf(std::array<std::int32_t, 10> ids, std::vector<std::int32_t> road = {}) {
    PlayerData record;
    record.listCarInSlotID = ids;
    record.highestCarUnlocked = 10;
    record.listCarOnRoadSlotNumber = std::move(road);
    return record;
}

engine::GameObject& entry(BoardSession& s) { return *s.world().findWithTag("StartPoint"); }

// The marker belongs to the board position and is shown while its car is driving.
bool markerShown(CarInSlot& car) { return car.getBackImage->activeSelf(); }

}  // namespace

TEST(BoardRoad, TwoDrivingCarsPayTheirSummedRateEveryThreeSeconds) {
    BoardSession s(boardOf({1, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
    s.drag(s.at(1), entry(s));
    s.drag(s.at(2), entry(s));
    ASSERT_EQ(s.gc().listCarOnRoad.size(), 2u);
    // Level 1 earns 1 a second and level 3 earns 7, so the pair pays 8 × 3 = 24 at each
    // three-second tick.
    EXPECT_EQ(s.gc().lblTotalGoldPerSec->text, "8/s");
    EXPECT_TRUE(s.at(1).isOnRoad);
    EXPECT_FLOAT_EQ(s.at(1).gameObject().getComponent<engine::Sprite>()->alpha(), 0.5f);
    EXPECT_TRUE(markerShown(s.at(1)) && markerShown(s.at(2)));
    EXPECT_EQ(s.saved().listCarOnRoadSlotNumber, (std::vector<std::int32_t>{1, 2}));

    s.step(3.0f);
    EXPECT_EQ(s.record().totalGold, 10000 + 24);
    EXPECT_TRUE(s.gc().lblGoldAdded->gameObject().activeSelf());
    EXPECT_EQ(s.gc().lblGoldAdded->text, "+24");
    EXPECT_EQ(s.saved().totalGold, 10024);
    s.step(3.0f);
    EXPECT_EQ(s.record().totalGold, 10048);
    EXPECT_TRUE(s.saved().lastTimeGetGold.empty()) << "no time is known yet, so no time is stamped";
    const std::int64_t server = 1'767'300'000;
    // From here on the game knows a time, so the next tick stamps the record; the 0.2 s tolerance
    // below leaves room for where within the step the tick falls.
    ServerComunication::onGetRealTime.raise(std::to_string(server), true);
    s.step(3.0f);
    auto stamp = tickstamp::read(s.saved().lastTimeGetGold, s.world().clock());
    ASSERT_TRUE(stamp.has_value());
    EXPECT_NEAR(static_cast<double>(stamp->unixMicros) / 1e6, server + 3.0, 0.2);  // the server's time, carried on
    s.step(1.0f);
    EXPECT_FALSE(s.gc().lblGoldAdded->gameObject().activeSelf());  // hidden once its rise ended
}

TEST(BoardRoad, AnEmptyRoadPaysNothingAndMovesTheStampOnlyByTheTickWithoutServerTime) {
    PlayerData record = boardOf({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The tick moves an existing stamp, so the record needs one to begin with; the expected value
    // is worked out from it rather than written down.
    record.lastTimeGetGold = "5249000000000000000";
    BoardSession s(record);
    const auto before = tickstamp::read(record.lastTimeGetGold, s.world().clock());
    ASSERT_TRUE(before.has_value());
    // Captures the log of this step alone, to show that a tick saves once even when it pays
    // nothing.
    engine::LogCapture log;
    s.step(3.0f);
    EXPECT_EQ(BoardSession::saves(log), 1);
    EXPECT_EQ(s.saved().totalGold, 10000);
    auto stamp = tickstamp::read(s.saved().lastTimeGetGold, s.world().clock());
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->unixMicros, before->unixMicros + 3'000'000) << "the 3 s the tick covered, no clock's reading";
    EXPECT_FALSE(s.gc().lblGoldAdded->gameObject().activeSelf());

    // Server time past January 2038 still reads as that time.
    ServerComunication::onGetRealTime.raise("2240524800", true);  // 2041-01-01
    // No step comes between the answer and this read: the arrival of server time stamps and saves
    // by itself. The value, 2240524800, is above 2147483647, the most a signed 32-bit count of
    // seconds can hold.
    stamp = tickstamp::read(s.saved().lastTimeGetGold, s.world().clock());
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->unixMicros, 2240524800LL * 1'000'000);
    s.step(3.0f);
    stamp = tickstamp::read(s.saved().lastTimeGetGold, s.world().clock());
    ASSERT_TRUE(stamp.has_value());
    EXPECT_NEAR(static_cast<double>(stamp->unixMicros) / 1e6, 2240524800.0 + 3, 0.2);
}

TEST(BoardRoad, ACarDrivesOnceAndATapCallsItBack) {
    BoardSession s(boardOf({3, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    s.drag(s.at(1), entry(s));
    s.drag(s.at(2), entry(s));
    s.step(0.1f);
    // A second drop on the entry must not add a second road car for the same board car, which
    // would pay its gold twice.
    s.drag(s.at(1), entry(s));  // already driving
    EXPECT_EQ(s.gc().listCarOnRoad.size(), 2u);
    s.step(0.1f);

    s.tap(s.at(1));
    EXPECT_FALSE(s.at(1).isOnRoad);
    EXPECT_FLOAT_EQ(s.at(1).gameObject().getComponent<engine::Sprite>()->alpha(), 1.0f);
    EXPECT_FALSE(markerShown(s.at(1)));
    EXPECT_TRUE(markerShown(s.at(2)));
    ASSERT_EQ(s.gc().listCarOnRoad.size(), 1u);
    // The road car that stays must be the one tied to slot 2, so removal has to go by the board
    // car and not by place in the list.
    EXPECT_EQ(s.gc().listCarOnRoad[0]->carInSlotRef, &s.at(2));
    EXPECT_EQ(s.gc().lblTotalGoldPerSec->text, "1/s");
    EXPECT_EQ(s.saved().listCarOnRoadSlotNumber, std::vector<std::int32_t>{2});
    s.tap(s.at(1));  // not on the road: nothing happens
    EXPECT_EQ(s.gc().listCarOnRoad.size(), 1u);
}

TEST(BoardRoad, OnlyADropOverTheEntrySendsACarDriving) {
    // The entry flag outlives a drag; a later drag over the board must clear it.
    BoardSession s(boardOf({3, 1, 2, 0, 0, 0, 0, 0, 0, 0}));
    s.drag(s.at(1), entry(s));
    ASSERT_EQ(s.gc().listCarOnRoad.size(), 1u);
    // The entry flag is still set from the first drag, so this drop tells whether a new drag
    // clears it even when the car never leaves its slot.
    s.drag(s.at(2), s.at(2).gameObject());  // a short drag that stays on its own slot
    EXPECT_FALSE(s.at(2).isOnRoad);
    s.drag(s.at(3), s.at(5).gameObject());  // a swap passes over the board only
    EXPECT_EQ(s.gc().listCarOnRoad.size(), 1u);
    EXPECT_EQ(s.saved().listCarOnRoadSlotNumber, std::vector<std::int32_t>{1});
}

// The swap renumbers the board cars rather than exchanging their contents, so the road car's
// reference stays good and the saved road list has to change from 1 to 4.
TEST(BoardRoad, AfterASwapTheRoadCarFollowsItsOwnBoardCar) {
    BoardSession s(boardOf({5, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    s.drag(s.at(1), entry(s));
    // Taken before the swap, because `s.at(1)` finds a car by its current slot and would give the
    // other one afterwards.
    CarInSlot& driving = s.at(1);
    s.drag(s.at(1), s.at(4).gameObject());
    EXPECT_EQ(driving.slotNumber, 4);
    EXPECT_TRUE(driving.isOnRoad);
    // Level 5 earns 32 a second, which makes the 96 paid at the tick below.
    EXPECT_EQ(s.gc().getTotalGoldPerSec(), 32);
    EXPECT_EQ(s.saved().listCarOnRoadSlotNumber, std::vector<std::int32_t>{4});
    s.step(3.0f);
    EXPECT_EQ(s.record().totalGold, 10000 + 96);
    EXPECT_TRUE(markerShown(driving));
    s.tap(driving);
    EXPECT_TRUE(s.gc().listCarOnRoad.empty());
}

TEST(BoardRoad, RestoredCarsDriveFromSpreadStartsAndShowHalfTransparent) {
    BoardSession s(boardOf({1, 0, 0, 4, 0, 0, 0, 0, 9, 0}, {4, 9}));
    ASSERT_EQ(s.gc().listCarOnRoad.size(), 2u);
    EXPECT_TRUE(s.at(4).isOnRoad && s.at(9).isOnRoad);
    EXPECT_FLOAT_EQ(s.at(9).gameObject().getComponent<engine::Sprite>()->alpha(), 0.5f);
    EXPECT_EQ(s.gc().lblTotalGoldPerSec->text, "648/s");
    // Picture and speed are compared with the board car each road car refers to, so the order of
    // the list doesn't matter.
    for (CarOnRoad* car : s.gc().listCarOnRoad) {
        EXPECT_EQ(car->carOnRoadImage->spriteName, "road_xe_" + std::to_string(car->carInSlotRef->carID));
        const auto* follow = car->gameObject().getComponent<RouteFollow>();
        EXPECT_FLOAT_EQ(follow->speed, car->carInSlotRef->carSpeed);
        // The follower folds its distance into one lap, shorter than 20.
        const float d = follow->distanceTravelled, lap = follow->roadPath->length();
        EXPECT_LT(d, lap);
        // A start between 1 and 20 may have been folded once. With a lap of 15, a start of 15.5
        // reads 0.5, which is below 1, but 0.5 + 15 is back in the range.
        EXPECT_TRUE((d >= 1.0f && d <= 20.0f) || (d + lap >= 1.0f && d + lap <= 20.0f)) << d;
    }
}

TEST(BoardRoad, ACarPastThePathsEndGoesOnFromItsStartAtTheSameSpeed) {
    BoardSession s(boardOf({30, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    s.drag(s.at(1), entry(s));
    s.step(0.1f);
    auto* follow = s.gc().listCarOnRoad.at(0)->gameObject().getComponent<RouteFollow>();
    ASSERT_NE(follow->roadPath, nullptr);
    const float length = follow->roadPath->length();
    // One unit before the end: at 11 units a second a frame covers about 0.18, so the twelve
    // measured frames, some 2.2 units, are sure to cross it.
    follow->distanceTravelled = length - 1.0f;
    const float frame = 1.0f / 60;
    const float perFrame = 11.0f * frame;  // level 30 drives at 11 units a second
    engine::Vec3 prev = follow->transform().position();
    // This frame carries the car from its old place to the new distance. That jump isn't movement
    // along the road, so measuring starts after it.
    s.step(frame, frame);
    prev = follow->transform().position();
    bool wrapped = false;
    for (int i = 0; i < 12; ++i) {
        s.step(frame, frame);
        const engine::Vec3 p = follow->transform().position();
        // Measures the straight line between two frames, which is a little shorter than the path
        // on a bend, hence the 3 percent. A gap between the path's end and its start would show
        // here as one long step.
        EXPECT_NEAR(std::hypot(p.x - prev.x, p.y - prev.y), perFrame, perFrame * 0.03f) << "frame " << i;
        // Before the end the distance is at least `length` - 1, so a value below 1 means a new lap
        // has begun.
        wrapped = wrapped || follow->distanceTravelled < 1.0f;
        prev = p;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_LT(follow->distanceTravelled, length);
}

// The board has ten positions, so 12 names none of them. It is skipped without losing the valid
// entry 3 after it, and the save at the next tick no longer holds it.
TEST(BoardRoad, ASavedRoadEntryForNoBoardPositionIsLeftOut) {
    BoardSession s(boardOf({0, 0, 2, 0, 0, 0, 0, 0, 0, 0}, {12, 3}));
    ASSERT_EQ(s.gc().listCarOnRoad.size(), 1u);
    EXPECT_EQ(s.gc().listCarOnRoad[0]->carInSlotRef, &s.at(3));
    s.step(3.0f);
    EXPECT_EQ(s.saved().listCarOnRoadSlotNumber, std::vector<std::int32_t>{3});
}

TEST(BoardRoad, AFlickRightAfterARoadDropDoesNotSendTheFlickedCarDriving) {
    BoardSession s(boardOf({1, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
    s.drag(s.at(1), entry(s));
    ASSERT_EQ(s.gc().listCarOnRoad.size(), 1u);
    // Down, past the drag threshold and up again, all before the next frame's
    // check of what the pointer is over.
    const engine::Vec2 at = s.screenOf(s.at(2).gameObject());
    // No step runs between these three calls, so the drag begins and ends with whatever the entry
    // flag held after the first car's drop. The 20 pixels are enough to make it a drag and not a
    // tap.
    s.input().pointerDown(at);
    s.input().pointerMove({at.x, at.y - 20});
    s.input().pointerUp({at.x, at.y - 20});
    s.step(0.1f);
    EXPECT_EQ(s.gc().listCarOnRoad.size(), 1u);
    EXPECT_FALSE(s.at(2).isOnRoad);
    EXPECT_EQ(s.saved().listCarOnRoadSlotNumber, (std::vector<std::int32_t>{1}));
}
