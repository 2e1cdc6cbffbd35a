/*
 * Runs a GameController inside the GamePlay scene and checks what it leaves in the player record,
 * the spin weights, the labels, the save file and the log. Most tests start the scene through the
 * fixture, then raise ServerComunication events in place of a server's answers, or advance world
 * frames by hand. The spin-weight tests need no scene, because those weights belong to the session
 * the fixture already holds. Login data has to be placed after app() has run, since that call
 * makes the session which the class-level names refer to from then on.
 */
#include <gtest/gtest.h>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/physics.h"
#include "engine/ui/label.h"
#include "shell/toast_message.h"
#include "shell/ui_controller.h"
#include "tests/core/game_fixture.h"

namespace {

class GameControllerTest : public GameFixture {};

TEST_F(GameControllerTest, SpinPercentReplacesOnlyTheWeightsItHolds) {
    // A copy, so the ten weights the text does not mention can be compared with what they were.
    auto before = GameController::spinRate;
    EXPECT_TRUE(GameController::applySpinPercent("1,2,3"));
    EXPECT_EQ(GameController::spinRate[0], 1);
    EXPECT_EQ(GameController::spinRate[2], 3);
    for (int i = 3; i < 13; ++i) EXPECT_EQ(GameController::spinRate[i], before[i]) << i;
}

TEST_F(GameControllerTest, SpinPercentWithTooManyOrBadPiecesIsReadSafely) {
    // Fifteen pieces for thirteen weights: index 12 takes the thirteenth piece and the last two
    // are dropped.
    EXPECT_TRUE(GameController::applySpinPercent("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"));
    EXPECT_EQ(GameController::spinRate[12], 13);
    engine::LogCapture log;
    // A piece that can't be read still uses up its position: "100" goes to index 0, "abc" and the
    // empty piece leave 1 and 2 alone, and "300" goes to index 3. Index 1 keeps the 2 from the
    // call above.
    EXPECT_TRUE(GameController::applySpinPercent("100,abc,,300"));
    EXPECT_EQ(GameController::spinRate[0], 100);
    EXPECT_EQ(GameController::spinRate[1], 2);  // kept
    EXPECT_EQ(GameController::spinRate[3], 300);
    EXPECT_TRUE(log.contains("not a decimal integer"));
    auto before = GameController::spinRate;
    // Weights that are all zero are refused as a whole: the call returns false and the table keeps
    // its former values.
    EXPECT_FALSE(GameController::applySpinPercent("0,0,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_EQ(GameController::spinRate, before);
}

TEST_F(GameControllerTest, StartAdoptsTheLoadedRecordAndTheUserCounters) {
    app();  // what the login left is in its session
    auto record = std::make_shared<PlayerData>();
    record->totalGold = 123456;
    ServerComunication::loginInfo = std::make_shared<LoginInfo>();
    // The field names do not match the counters they feed: freespincount becomes the free-spin ad
    // count, xcoinspincount the DEder spin count, and gold the no-gold ad count. The three values
    // differ so that a mix-up would show.
    ServerComunication::loginInfo->user.freespincount = 2;
    ServerComunication::loginInfo->user.xcoinspincount = 4;
    ServerComunication::loginInfo->user.gold = 7;
    ServerComunication::loginInfo->user.spin_percent = "10,20,30";
    startGamePlay(record);
    GameController* gc = controller();
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->playerData, record);  // the very record the login loaded
    EXPECT_TRUE(gc->gameLoaded());
    EXPECT_EQ(MyConstant::getFreeSpinWatchAdCount(), 2);
    EXPECT_EQ(MyConstant::getDEderSpinCount(), 4);
    EXPECT_EQ(MyConstant::getNoGoldWatchAdCount(), 7);
    EXPECT_EQ(GameController::spinRate[1], 20);
    ASSERT_NE(gc->lblTotalGold, nullptr);
    EXPECT_EQ(gc->lblTotalGold->text, "123K");
}

TEST_F(GameControllerTest, GoldTickComesThreeSecondsAfterEnablingAndStopsWhenDisabled) {
    startGamePlay();
    GameController* gc = controller();
    // The size of the save file, or 0 while there is none, so a missing file does not fail the
    // read.
    auto saves = [&] {
        return std::filesystem::exists(SaveData::filePath()) ? engine::readTextFile(SaveData::filePath())->size() : 0u;
    };
    engine::LogCapture log;
    // Counts ticks by the log line each save writes. rfind with position 0 matches only at the
    // start of a line, so the same words further in are not counted.
    auto ticks = [&] {
        int n = 0;
        for (auto& l : log.lines()) n += l.rfind("Save file path: ", 0) == 0;
        return n;
    };
    // 299 frames of 0.01 s make 2.99 s, just short of the first tick; the next frame completes the
    // three seconds.
    for (int i = 0; i < 299; ++i) app().world().frame(0.01f);
    EXPECT_EQ(ticks(), 0);
    app().world().frame(0.01f);
    EXPECT_EQ(ticks(), 1);
    EXPECT_GT(saves(), 0u);
    app().world().frame(3.0f);
    EXPECT_EQ(ticks(), 2);
    // Thirty seconds would hold ten more ticks, so an unchanged count shows that the inactive
    // object has stopped its schedule.
    gc->gameObject().setActive(false);
    app().world().frame(30.0f);
    EXPECT_EQ(ticks(), 2);
}

TEST_F(GameControllerTest, EmptyRoadTickStampsTheServerTimeOrKeepsTheOldStamp) {
    startGamePlay();
    GameController* gc = controller();
    // Text that no stamp would contain, so a tick that overwrote it without a known time would be
    // noticed.
    gc->playerData->lastTimeGetGold = "keep-me";
    gc->addGoldSchedule();  // no answer from the time service yet
    EXPECT_EQ(gc->playerData->lastTimeGetGold, "keep-me");
    ServerComunication::onGetRealTime.raise("4102444800", true);  // 2100-01-01, past the 32-bit range
    gc->addGoldSchedule();
    auto t = tickstamp::read(gc->playerData->lastTimeGetGold, clock);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->unixMicros, 4102444800000000);
    // The gold a new record starts with: with no car on the road neither the answer nor the ticks
    // add to it.
    EXPECT_EQ(gc->playerData->totalGold, 10000);
}

TEST_F(GameControllerTest, FailedCloudSaveEmptiesTheTokenAndAsksForLogin) {
    startGamePlay();
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok");
    bool loginBuilt = false;
    // Registers a Login scene whose builder just sets a flag, so the test can tell that the scene
    // was asked for without building the real one.
    app().world().registerScene("Login", [&](engine::World&) { loginBuilt = true; });
    ServerComunication::onGameSaved.raise("", true);
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "tok");
    ServerComunication::onGameSaved.raise("Session expired", false);
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "");
    // The scene change is looked for after a frame has run, not straight after the event.
    app().world().frame(0.01f);
    EXPECT_TRUE(loginBuilt);
}

TEST_F(GameControllerTest, PauseHandlerLogsTheStatus) {
    startGamePlay();
    engine::LogCapture log;
    app().world().setApplicationPaused(true);
    app().world().setApplicationPaused(false);
    EXPECT_TRUE(log.contains("pauseStatus True"));
    EXPECT_TRUE(log.contains("pauseStatus False"));
}

}  // namespace

namespace {

TEST_F(GameControllerTest, DragTrackingNotesTheRoadEntryUnderThePointer) {
    startGamePlay();
    GameController* gc = controller();
    auto& world = app().world();
    auto* cam = engine::Camera::main(world);
    ASSERT_NE(cam, nullptr);
    // Boxes are centred on their position and two units wide: the one at x = -3 covers -4 to -2,
    // the one at x = 3 covers 2 to 4, and the middle stays empty. is2D lets the point query find
    // them.
    auto addBox = [&](const char* name, const std::string& tag, engine::Vec3 at) {
        auto& obj = world.createObject(name);
        obj.tag = tag;
        obj.transform().localPosition = at;
        auto& box = obj.addComponent<engine::BoxCollider>();
        box.size = {2, 2, 1};
        box.is2D = true;
    };
    addBox("StartPoint", MyConstant::TAG_START_POINT, {-3, 0, 0});
    addBox("Other", "Untagged", {3, 0, 0});
    // Goes from world to screen coordinates because the controller reads the pointer on screen,
    // then runs one frame so that it reacts to the new position.
    auto pointAt = [&](engine::Vec3 p) {
        world.screen().pointer = cam->worldToScreenPoint(p);
        world.frame(0.016f);
    };
    pointAt({-3, 0, 0});
    EXPECT_FALSE(gc->canGenerateCar);  // no drag, no tracking
    gc->isDragCar = true;
    pointAt({-3, 0, 0});
    EXPECT_TRUE(gc->canGenerateCar);
    pointAt({3, 0, 0});
    EXPECT_TRUE(gc->canGenerateCar);  // another collider leaves it as it was
    auto& slot = world.createObject("Slot");
    slot.transform().localPosition = {0, 5, 0};
    slot.addComponent<engine::BoxCollider>().size = {2, 2, 1};  // 3D: for the drop ray only
    pointAt({0, 5, 0});
    EXPECT_FALSE(gc->canGenerateCar);  // empty space (for the point query) clears it
    // Still inside the StartPoint box, which reaches from -1 to 1 in y, so the flag is true again
    // before the drag ends.
    pointAt({-3, 0.5f, 0});
    gc->isDragCar = false;
    pointAt({0, 5, 0});
    EXPECT_TRUE(gc->canGenerateCar);  // not reset when the drag ends
}

}  // namespace

namespace {

// Starts the scene before each test, so that a controller is already listening when the events are
// raised.
class ServerAnswersTest : public GameFixture {
protected:
    void SetUp() override { startGamePlay(); }
    // Gives an empty string while the toast is hidden, so old text left in its label is not taken
    // for a new message.
    std::string toast() {
        auto* t = controller()->uiController->toastMessage;
        return t->gameObject().activeSelf() ? t->msg->getComponent<engine::Label>()->text : "";
    }
};

TEST_F(ServerAnswersTest, TransferredDEderIsAddedAndAnnounced) {
    GameController* gc = controller();
    gc->playerData->totalDEder = 1.0f;
    ServerComunication::onGetTransferredDEder.raise("12.5", true);
    EXPECT_FLOAT_EQ(gc->playerData->totalDEder, 13.5f);
    EXPECT_EQ(toast(), "You've received 12.500000 DEder");
    EXPECT_EQ(gc->lblTotalDEder->text, "13.50000");
    // A failed answer adds nothing even when its text is a readable number, and neither does a
    // successful one whose text is not a number.
    for (auto [msg, ok] : {std::pair{"", false}, std::pair{"7", false}, std::pair{"lots", true}}) {
        ServerComunication::onGetTransferredDEder.raise(msg, ok);
        EXPECT_FLOAT_EQ(gc->playerData->totalDEder, 13.5f) << msg;
    }
}

TEST_F(ServerAnswersTest, AGiftedVipCarJoinsTheRecordAndShowsTheReward) {
    GameController* gc = controller();
    // The device clock is 123456 microseconds past the second the server reports, which lets the
    // checks below tell which of the two a value came from.
    clock.set(1'767'275'112'123'456);  // 2026-01-01 13:45:12.123456 UTC
    ServerComunication::onGetRealTime.raise("1767275112", true);
    ServerComunication::onCarMerge.raise(35, true);
    ASSERT_EQ(gc->playerData->listVIPCar.size(), 1u);
    const VipCarAttribute& car = gc->playerData->listVIPCar[0];
    EXPECT_EQ(car.carID, 35);
    EXPECT_EQ(car.lifeTimeInSeconds, 21600);
    EXPECT_FLOAT_EQ(car.dederPerSecond, 0.00009f);
    // Hour, minute and second followed by seven digits of fraction: 13:45:12.123456 gives 134512
    // and 1234560.
    EXPECT_EQ(car.uniqueID, "1345121234560");
    EXPECT_EQ(tickstamp::read(car.createdTime, clock)->unixMicros, 1'767'275'112'000'000);  // the server's time
    EXPECT_EQ(car.lastGetDEderTime, car.createdTime);
    EXPECT_TRUE(gc->uiController->dialogRewardMergeCar->activeSelf());
    ServerComunication::onCarMerge.raise(0, false);
    EXPECT_EQ(gc->playerData->listVIPCar.size(), 1u);
    clock.set(1'767'275'112'000'000);
    EXPECT_EQ(gc->GetUniqueID(), "134512");  // a whole second has no fraction
    // A hundred years of 365 days in seconds, which does not fit in 32 bits, so the lifetime has
    // to stay a 64-bit value.
    EXPECT_EQ(GameController::vipLifeTimeInSeconds(40), 3153600000);
    EXPECT_EQ(GameController::vipLifeTimeInSeconds(30), 0);
}

TEST_F(ServerAnswersTest, VipCarsEarnDEderEveryTickUntilTheirLifetimeEnds) {
    GameController* gc = controller();
    ServerComunication::onCarMerge.raise(31, true);  // an hour of life
    ServerComunication::onCarMerge.raise(40, true);
    engine::LogCapture log;
    gc->addGoldSchedule();
    // A tick pays three seconds at 0.00009, so 0.00027 for each of the two cars; the log line
    // names the amount per car and the label shows the sum.
    EXPECT_NEAR(gc->playerData->totalDEder, 2 * 0.00027f, 1e-7f);
    EXPECT_TRUE(log.contains("*ADD DEder: 0.00027"));
    EXPECT_EQ(gc->lblTotalDEder->text, "0.00054");
    clock.advanceSeconds(3600);
    gc->addGoldSchedule();
    ASSERT_EQ(gc->playerData->listVIPCar.size(), 1u);  // the level-31 car ran out
    EXPECT_EQ(gc->playerData->listVIPCar[0].carID, 40);
    EXPECT_TRUE(log.contains("***Remove Expired Vip Car: "));
    // The car that is left is looked for in the file, since dropping an expired car has to reach
    // the disk too.
    EXPECT_NE(engine::readTextFile(SaveData::filePath())->find("\"carID\":40"), std::string::npos);
    EXPECT_FLOAT_EQ(GameController::sixDecimalRate(0.0000125f), 0.000012f);  // a half goes to even
}

TEST_F(ServerAnswersTest, TheTimeAnswerIsKeptForTheGoldTick) {
    GameController* gc = controller();
    ServerComunication::onGetRealTime.raise("", false);
    EXPECT_EQ(gc->unixTimeString, "");
    ServerComunication::onGetRealTime.raise("4102444800", true);
    EXPECT_EQ(gc->unixTimeString, "4102444800");
    gc->addGoldSchedule();
    EXPECT_EQ(tickstamp::read(gc->playerData->lastTimeGetGold, clock)->unixMicros, 4102444800000000);
}

}  // namespace
