// The earnings while away: gold from the road and DEder from the VIP cars,
// settled when the time service answers, on the game scene with a manual clock.
#include <gtest/gtest.h>

#include "core/car_in_slot.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui/label.h"
#include "features/dialog_gold_offline.h"
#include "shell/toast_message.h"
#include "shell/ui_controller.h"
#include "tests/core/game_fixture.h"

namespace {

constexpr std::int64_t kNow = 1'767'225'600;  // where the fixture's clock starts (2026-01-01)
// Ten years of 365 days, far beyond any lifetime or cap except that of a level-40 car.
constexpr std::int64_t kTenYears = 315'360'000;
constexpr float kVipRate = 0.00009f;  // DEder per second of a new VIP car

// Stamps hold microseconds, hence the factor of a million.
std::string stampAt(std::int64_t unixSeconds) {
    return tickstamp::write({unixSeconds * 1'000'000, DateTimeKind::Local});
}

// The lifetime follows from the level, so a test sets a car's end through its creation time: a
// level-31 car lives 3600 seconds and ends at created + 3600. The last payment is separate,
// because a car may be older than what it is still owed.
VipCarAttribute vipCar(const std::string& id, std::int32_t level, std::int64_t created, std::int64_t lastPaid) {
    VipCarAttribute car;
    car.uniqueID = id;
    car.carID = level;
    car.createdTime = stampAt(created);
    car.lastGetDEderTime = stampAt(lastPaid);
    car.lifeTimeInSeconds = GameController::vipLifeTimeInSeconds(level);
    car.dederPerSecond = kVipRate;
    return car;
}

class OfflineEarnings : public GameFixture {
protected:
    // A level-6 and a level-5 car driving (100 gold/s) and a level-1 car parked.
    static std::shared_ptr<PlayerData> roadRecord(const std::string& lastTimeGetGold) {
        auto record = std::make_shared<PlayerData>();
        // Slot numbers count from 1, so slots 1 and 2 on the road are the first two entries here,
        // levels 6 and 5.
        record->listCarInSlotID = {6, 5, 1, 0, 0, 0, 0, 0, 0, 0};
        record->listCarOnRoadSlotNumber = {1, 2};
        record->lastTimeGetGold = lastTimeGetGold;
        return record;
    }
    GameController& gc() { return *controller(); }
    // Looked up afresh at each call, because restart() replaces the controller and its record.
    PlayerData& record() { return *gc().playerData; }
    // The settlement runs inside raise(), so its results can be checked as soon as this returns.
    void answer(std::int64_t serverSeconds) {
        ServerComunication::onGetRealTime.raise(std::to_string(serverSeconds), true);
    }
    bool popupShown() { return gc().uiController->dialogGoldOffline->activeSelf(); }
    DialogGoldOffline& popup() { return *gc().uiController->dialogGoldOffline->getComponent<DialogGoldOffline>(); }
    // An unreadable stamp fails the test but returns 0, so the optional is not read while empty.
    // floorDiv drops the part of a second.
    std::int64_t stampSeconds(const std::string& stamp) {
        auto t = tickstamp::read(stamp, clock);
        EXPECT_TRUE(t) << stamp;
        return t ? engine::DeviceClock::floorDiv(t->unixMicros, 1'000'000) : 0;
    }
    // The tick every 3 s, while time passes for the device as well.
    void play(int ticks) {
        // The clock moves before the frame, so the tick that the frame sets off already sees the
        // three seconds as passed.
        for (int i = 0; i < ticks; ++i) {
            clock.advanceSeconds(3);
            app().world().frame(3.0f);
        }
    }
};

TEST_F(OfflineEarnings, TheRoadPaysTheTimeAwayUpToThreeHoursAndThePopupShowsAfterAMinute) {
    struct Case {
        const char* name;
        bool carsOnRoad;
        std::optional<std::int64_t> awayFor;  // none: a new record without a stamp
        std::int64_t gold;
        const char* popupText;  // nullptr: no popup
    };
    // At 100 gold a second, 60 seconds pay 6000 without a popup and 61 pay 6100 with one. Five
    // hours are cut to three: 10800 seconds pay 1,080,000. A stamp 500 seconds ahead of the server
    // gives a negative time away, which pays nothing instead of taking gold.
    const Case cases[] = {
        {"a new record", true, std::nullopt, 0, nullptr},
        {"no car on the road", false, 7200, 0, nullptr},
        {"a minute", true, 60, 6000, nullptr},
        {"a minute and a second", true, 61, 6100, "6K Gold"},
        {"five hours", true, 5 * 3600, 1'080'000, "1M Gold"},
        {"a device clock ahead of the server", true, -500, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the previous case's app, so that startGamePlay builds a new one on this case's
        // record.
        restart();
        auto saved = roadRecord(c.awayFor ? stampAt(kNow - *c.awayFor) : "");
        if (!c.carsOnRoad) saved->listCarOnRoadSlotNumber.clear();
        startGamePlay(saved);
        engine::LogCapture log;
        answer(kNow);
        EXPECT_EQ(record().totalGold, 10000 + c.gold);
        // The stamp moves to the server's time even when nothing was paid; otherwise the same
        // stretch could be counted again at the next answer.
        EXPECT_EQ(stampSeconds(record().lastTimeGetGold), kNow);
        EXPECT_EQ(popupShown(), c.popupText != nullptr);
        if (c.popupText) {
            EXPECT_EQ(popup().lblCoinAmount->text, c.popupText);
        }
        EXPECT_TRUE(
            log.contains("Total Gold get from offline: " + MyConstant::formatFloat(static_cast<float>(c.gold))));
        EXPECT_EQ(gc().lblTotalGold->text, MyConstant::convertDisplayGold(10000 + c.gold));  // shown at once
        PlayerData file;
        // No tick has run since the answer, so the new total in the file was written by the
        // settlement.
        ASSERT_TRUE(PlayerData::fromJson(*engine::readTextFile(SaveData::filePath()), file));
        EXPECT_EQ(file.totalGold, 10000 + c.gold);  // saved
    }
}

TEST_F(OfflineEarnings, TheSettlementLogsItsStepsInOrder) {
    startGamePlay(roadRecord(stampAt(kNow - 7200)));
    engine::LogCapture log;
    answer(kNow);
    const std::vector<std::string> expected = {
        "onGetRealTime True  " + std::to_string(kNow),
        "playerData.lastTimeGetGold " + stampAt(kNow - 7200),
        "currentTime 2026-01-01 00:00:00",
        "Difference: 7200",
        "Total Gold get from offline: 720000",
        "**** totalDEderOffline: 0",
    };
    // Moves to the next expected text only when the current one has been found, so other log lines
    // may stand between them but the order must hold.
    std::size_t next = 0;
    for (const auto& line : log.lines())
        if (next < expected.size() && line.find(expected[next]) != std::string::npos) ++next;
    EXPECT_EQ(next, expected.size()) << log.text();
}

TEST_F(OfflineEarnings, TwoTimeAnswersBeforeTheNextTickPayTheTimeAwayOnce) {
    auto saved = roadRecord(stampAt(kNow - 3600));
    // The car was made an hour ago and has six hours to live, so it can't expire during the test.
    saved->listVIPCar = {vipCar("a", 35, kNow - 3600, kNow - 3600)};
    startGamePlay(saved);
    answer(kNow);  // the start's answer
    EXPECT_EQ(record().totalGold, 10000 + 360'000);
    EXPECT_NEAR(record().totalDEder, 3600 * kVipRate, 1e-5f);
    // 3600 seconds at 0.00009 a second.
    EXPECT_EQ(popup().lblDEderAmount->text, "+0.32400 DEder");
    EXPECT_TRUE(popup().lblDEderAmount->gameObject().activeSelf());
    EXPECT_EQ(stampSeconds(record().listVIPCar[0].lastGetDEderTime), kNow);

    // The first answer moved both stamps to kNow, so the same time again leaves zero seconds to
    // pay.
    answer(kNow);  // a quick pause and resume
    EXPECT_EQ(record().totalGold, 10000 + 360'000);
    EXPECT_NEAR(record().totalDEder, 3600 * kVipRate, 1e-5f);

    clock.advanceSeconds(10);
    answer(kNow + 10);  // only what came after is owed
    // Ten seconds at 100 gold on top of the 360,000 already paid.
    EXPECT_EQ(record().totalGold, 10000 + 361'000);
    EXPECT_NEAR(record().totalDEder, 3610 * kVipRate, 1e-5f);
}

TEST_F(OfflineEarnings, TurningTheDeviceClockDuringPlayPaysAtMostTheRealTimeAway) {
    auto saved = roadRecord(stampAt(kNow));
    saved->listVIPCar = {vipCar("old", 40, kNow, kNow)};
    startGamePlay(saved);
    answer(kNow);
    // Six seconds of play after the answer, before the device's date is changed.
    play(2);
    clock.set(clock.nowUnixMicros() - kTenYears * 1'000'000);  // the player turns the device back ten years
    play(2);
    ServerComunication::onCarMerge.raise(31, true);  // a VIP car gifted meanwhile
    play(1);
    // Five ticks of three seconds in all. Turning the device back took nothing off this, since the
    // game counts on from the server's answer and not from the device's date.
    const std::int64_t realNow = kNow + 15;
    EXPECT_NEAR(stampSeconds(record().lastTimeGetGold), realNow, 1);
    for (const auto& car : record().listVIPCar) EXPECT_NEAR(stampSeconds(car.lastGetDEderTime), realNow, 1);
    // Gifted just before the last tick, so its creation lies three seconds before the present.
    EXPECT_NEAR(stampSeconds(record().listVIPCar[1].createdTime), realNow - 3, 1);

    const std::int64_t gold = record().totalGold;
    const float deder = record().totalDEder;
    clock.advanceSeconds(3600);  // an hour closed, then the real server time
    answer(realNow + 3600);
    // An hour at 100 gold a second is the most that may be paid. The lower bound leaves ten
    // seconds of slack, so the test also fails if hardly anything is paid.
    EXPECT_LE(record().totalGold - gold, 3600 * 100);
    EXPECT_GE(record().totalGold - gold, 3590 * 100);
    // Two cars for a full hour is the upper limit; the gifted one in fact ends three seconds
    // earlier.
    EXPECT_LE(record().totalDEder - deder, 2 * 3600 * kVipRate + 1e-4f);
    ASSERT_EQ(record().listVIPCar.size(), 1u);  // the hour-long car ran out in that real hour
    EXPECT_EQ(record().listVIPCar[0].carID, 40);

    // Turned forward, the device does not run the cars' lifetimes out either.
    ServerComunication::onCarMerge.raise(31, true);
    // If lifetimes followed the device's date, ten years would end the car with one hour to live
    // at the next tick.
    clock.set(clock.nowUnixMicros() + kTenYears * 1'000'000);
    play(1);
    EXPECT_EQ(record().listVIPCar.size(), 2u);
}

TEST_F(OfflineEarnings, VipCarsArePaidForTheTimeAwayTheyLivedThenTheExpiredOnesGoInOneCheck) {
    auto saved = roadRecord(stampAt(kNow - 7200));
    // With an hour of life, the first car ended 3600 seconds ago and the twins end exactly at the
    // answer. The twins stand next to each other, so a removal that skipped the entry after a
    // removed one would leave the second behind.
    saved->listVIPCar = {
        vipCar("expired-while-away", 31, kNow - 7200, kNow - 7200),
        vipCar("twin-1", 31, kNow - 3600, kNow - 3600),  // both run out right now
        vipCar("twin-2", 31, kNow - 3600, kNow - 3600),
        vipCar("alive", 32, kNow - 3600, kNow - 3600),
        vipCar("forever", 40, kNow - 80 * 31'536'000LL, kNow - 3600),  // older than a 32-bit count of seconds
    };
    startGamePlay(saved);
    engine::LogCapture log;
    answer(kNow);
    // A car whose age equals its lifetime counts as expired, which is why both twins are gone.
    ASSERT_EQ(record().listVIPCar.size(), 2u);
    EXPECT_EQ(record().listVIPCar[0].uniqueID, "alive");
    EXPECT_EQ(record().listVIPCar[1].uniqueID, "forever");
    // The car that ran out an hour ago is paid its last hour of life, not the hour after it.
    const float paid = (3600 + 4 * 3600) * kVipRate;
    EXPECT_NEAR(record().totalDEder, paid, 1e-4f);
    for (const char* id : {"expired-while-away", "twin-1", "twin-2"})
        EXPECT_TRUE(log.contains(std::string("***Remove Expired Vip Car: ") + id)) << id;
    EXPECT_TRUE(log.contains("**** totalDEderOffline: " + MyConstant::formatFloat(record().totalDEder)));
    EXPECT_EQ(gc().lblTotalDEder->text, "1.62000");
}

// After a settlement each tick pays a car the time it lived since its stamp, as the server counts
// it: a tick soon after the settlement only that part of its 3 s, and a car that ends between two
// ticks only up to its end. Paying every tick its full 3 s ran the game ahead of the server's
// ledger at every start, until its reports were cut.
TEST_F(OfflineEarnings, TicksPayEachCarOnlyTheTimeItLivedSinceItsStamp) {
    auto saved = roadRecord(stampAt(kNow));
    // The second car was made 3598 seconds ago with 3600 to live. Both are stamped as paid up to
    // now.
    saved->listVIPCar = {vipCar("forever", 40, kNow - 100, kNow),
                         vipCar("ending", 31, kNow - 3600 + 2, kNow)};  // two seconds left
    startGamePlay(saved);
    answer(kNow);
    const float before = record().totalDEder;
    clock.advanceSeconds(1);
    gc().addGoldSchedule();
    // One second has passed since the stamps, so each of the two cars gets one second and not a
    // tick's usual three.
    EXPECT_NEAR(record().totalDEder - before, 2 * 1 * kVipRate, 1e-7f);
    clock.advanceSeconds(3);
    gc().addGoldSchedule();
    // The lasting car has earned 1 + 3 seconds. The ending one got one second from the first tick
    // and its last one from this, two in all, although three went by.
    EXPECT_NEAR(record().totalDEder - before, (1 + 3 + 2) * kVipRate, 1e-7f);
    ASSERT_EQ(record().listVIPCar.size(), 1u);
    EXPECT_EQ(record().listVIPCar[0].uniqueID, "forever");
}

TEST_F(OfflineEarnings, RemovingOneVipCarTakesTheFirstWithItsIdentifierAndSaves) {
    auto saved = std::make_shared<PlayerData>();
    // Two cars share an identifier but differ in level, so the level left at the end tells which
    // of them was removed.
    saved->listVIPCar = {vipCar("same", 31, kNow, kNow), vipCar("other", 32, kNow, kNow),
                         vipCar("same", 33, kNow, kNow)};
    startGamePlay(saved);
    engine::LogCapture log;
    gc().removeExpiredVipCar("same");
    ASSERT_EQ(record().listVIPCar.size(), 2u);
    EXPECT_EQ(record().listVIPCar[1].carID, 33);
    EXPECT_TRUE(log.contains("car removed: same"));
    PlayerData file;
    ASSERT_TRUE(PlayerData::fromJson(*engine::readTextFile(SaveData::filePath()), file));
    EXPECT_EQ(file.listVIPCar, record().listVIPCar);
    // With the file deleted, finding it again shows that the next call saved although it removed
    // nothing.
    std::filesystem::remove(SaveData::filePath());
    gc().removeExpiredVipCar("nobody");  // nothing removed, saved all the same
    EXPECT_EQ(record().listVIPCar.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(SaveData::filePath()));
}

TEST_F(OfflineEarnings, RoadCarsRestoredAtStartShowTheirGetBackMarkerOnceTheTimeIsKnown) {
    auto saved = roadRecord(stampAt(kNow));
    // Slot 2 holds a car but is left off the road, so its marker has to stay hidden while those on
    // either side show.
    saved->listCarOnRoadSlotNumber = {1, 3};
    startGamePlay(saved);
    auto marker = [&](int slot) { return gc().getCarFromSlotNumber(slot)->getBackImage->activeSelf(); };
    answer(kNow);
    EXPECT_TRUE(marker(1));
    EXPECT_FALSE(marker(2));
    EXPECT_TRUE(marker(3));
}

TEST_F(OfflineEarnings, AnAnswerThatIsNotWholeSecondsSettlesNothing) {
    startGamePlay(roadRecord(stampAt(kNow - 7200)));
    // Besides letters, fractions and trailing text, the list has a number too large for 64 bits, a
    // sign without digits, and 253402300800, a whole number that is the first second of the year
    // 10000.
    for (const char* bad : {"abc", "12.5", "1767225600x", "99999999999999999999", "253402300800", "-"}) {
        engine::LogCapture log;
        ServerComunication::onGetRealTime.raise(bad, true);
        EXPECT_EQ(gc().unixTimeString, "") << bad;
        EXPECT_EQ(record().totalGold, 10000) << bad;
        EXPECT_EQ(record().lastTimeGetGold, stampAt(kNow - 7200)) << bad;
        int warnings = 0;
        for (const auto& line : log.lines())
            warnings += line.find("not a whole number of seconds") != std::string::npos;
        // The capture is new for each text, so this is one warning per refused answer.
        EXPECT_EQ(warnings, 1) << bad;
    }
    ServerComunication::onGetRealTime.raise(std::to_string(kNow) + "\n", true);  // a line end is still the number
    // The refused answers left the stamp alone, so the full two hours are still owed when a
    // readable one arrives.
    EXPECT_EQ(record().totalGold, 10000 + 7200 * 100);
}

TEST_F(OfflineEarnings, ATransferAmountIsAddedOnlyWhenItIsWhollyANumber) {
    startGamePlay();
    auto toast = [&] { return gc().uiController->toastMessage->msg->getComponent<engine::Label>()->text; };
    // Covers a number with text after it, a decimal comma, the words for not-a-number and
    // infinity, a doubled sign, hexadecimal, and a lone space.
    for (const char* bad : {"12.5abc", "1,5", "nan", "inf", "--1", "0x10", " "}) {
        engine::LogCapture log;
        ServerComunication::onGetTransferredDEder.raise(bad, true);
        EXPECT_EQ(record().totalDEder, 0.0f) << bad;
        // Exactly one line: the refusal is logged and nothing else, such as a save or a payment,
        // is.
        EXPECT_EQ(log.lines().size(), 1u) << bad;
    }
    ServerComunication::onGetTransferredDEder.raise("0", true);
    EXPECT_EQ(toast(), "You've received 0.000000 DEder");  // a transfer of nothing is still told
    // Blanks and a line end around the number are accepted, unlike other characters.
    ServerComunication::onGetTransferredDEder.raise(" 2.5\n", true);
    EXPECT_FLOAT_EQ(record().totalDEder, 2.5f);
    EXPECT_EQ(toast(), "You've received 2.500000 DEder");
}

}  // namespace

namespace {

TEST_F(OfflineEarnings, DEderEarnedAwayIsToldWithTheGoldOrOnItsOwn) {
    struct Case {
        const char* name;
        bool carsOnRoad;
        std::int64_t away;
        const char* amountLine;  // nullptr: no popup
        const char* dederLine;   // nullptr: hidden
    };
    // Two hours pay 720,000 gold and 7200 × 0.00009 = 0.648 DEder. With no gold, the DEder takes
    // the main line and the second line is hidden. Sixty seconds are still paid but stay below the
    // popup's limit, as with gold.
    const Case cases[] = {
        {"gold and DEder", true, 7200, "720K Gold", "+0.64800 DEder"},
        {"DEder only", false, 7200, "0.64800 DEder", nullptr},
        {"DEder for a minute only", false, 60, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        auto saved = roadRecord(stampAt(kNow - c.away));
        if (!c.carsOnRoad) saved->listCarOnRoadSlotNumber.clear();
        saved->listVIPCar = {vipCar("v", 36, kNow - c.away, kNow - c.away)};
        startGamePlay(saved);
        answer(kNow);
        EXPECT_NEAR(record().totalDEder, c.away * kVipRate, 1e-5f);
        EXPECT_EQ(popupShown(), c.amountLine != nullptr);
        if (c.amountLine) {
            EXPECT_EQ(popup().lblCoinAmount->text, c.amountLine);
        }
        // Checked even when no popup is shown, so the second line may not be left switched on.
        EXPECT_EQ(popup().lblDEderAmount->gameObject().activeSelf(), c.dederLine != nullptr);
        if (c.dederLine) {
            EXPECT_EQ(popup().lblDEderAmount->text, c.dederLine);
        }
    }
}

TEST_F(OfflineEarnings, AVipCarMadeBeforeTheTimeIsKnownTakesItsCreationFromTheAnswer) {
    // Tried with the device ten years ahead and ten years behind, as a wrong date could either end
    // the new car at once or put its creation in the far past.
    for (const std::int64_t deviceOffset : {kTenYears, -kTenYears}) {
        SCOPED_TRACE(deviceOffset);
        restart();
        clock.set((kNow + deviceOffset) * 1'000'000);
        startGamePlay(roadRecord(stampAt(kNow - 3600)));
        ServerComunication::onCarMerge.raise(31, true);  // an hour of life, gifted at once
        ASSERT_EQ(record().listVIPCar.size(), 1u);
        EXPECT_EQ(record().listVIPCar[0].lastGetDEderTime, "") << "paid by the ticks until the time is known";
        clock.advanceSeconds(30);
        answer(kNow + 30);
        ASSERT_EQ(record().listVIPCar.size(), 1u) << "not run out by a wrong clock";
        const auto& car = record().listVIPCar[0];
        // The answer says kNow + 30 and thirty seconds have gone by since the gift, so the
        // creation is put at kNow, whatever date the device showed then.
        EXPECT_EQ(stampSeconds(car.createdTime), kNow);
        EXPECT_EQ(stampSeconds(car.lastGetDEderTime), kNow + 30);
        EXPECT_EQ(record().totalDEder, 0.0f) << "nothing for the time before it existed";
        clock.advanceSeconds(3570);  // its hour, by the real time
        // 30 + 3570 seconds bring the car to its full hour, and at that age it is removed.
        answer(kNow + 3600);
        EXPECT_TRUE(record().listVIPCar.empty());
    }
}

}  // namespace

namespace {

TEST_F(OfflineEarnings, StampsAheadOfTheTimeServiceAreSetRightOnlyWhenTheDeviceAgreesWithIt) {
    struct Case {
        const char* name;
        std::int64_t stampsAhead;
        std::int64_t deviceOffset;
        bool settled;
    };
    // A stamp ahead of the server is moved back when the device agrees with the server, as in the
    // first case. In the second the device is three hours ahead just like the stamp, so it is
    // unclear which clock is right and nothing is settled. In the third the lead is small enough
    // to be left as it is.
    const Case cases[] = {
        {"ten years ahead, written by a device set wrong and since put right", kTenYears, 0, true},
        {"three hours ahead, and the device still shows that", 3 * 3600, 3 * 3600, false},
        {"a second ahead: the clocks' rounding", 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Sets the device clock before the scene starts, so it already shows the offset when the
        // answer comes.
        clock.set((kNow + c.deviceOffset) * 1'000'000);
        auto saved = roadRecord(stampAt(kNow + c.stampsAhead));
        saved->listVIPCar = {vipCar("v", 36, kNow - 60, kNow + c.stampsAhead)};
        startGamePlay(saved);
        answer(kNow);
        EXPECT_EQ(gc().awaitingTrustedTime(), !c.settled);
        EXPECT_EQ(record().totalGold, 10000) << "nothing is owed";
        EXPECT_EQ(record().totalDEder, 0.0f);
        // The stamp moves to the server's time only in the first case. A one-second lead counts as
        // settled but stays, and the unsettled stamp keeps its three hours.
        const std::int64_t expected = c.settled && c.stampsAhead > 2 ? kNow : kNow + c.stampsAhead;
        EXPECT_EQ(stampSeconds(record().lastTimeGetGold), expected);
        EXPECT_EQ(stampSeconds(record().listVIPCar[0].lastGetDEderTime), expected);
    }
}

}  // namespace

namespace {

TEST_F(OfflineEarnings, TheTimeAwayEarnsAtTheRoadTheGameWasLeftWithEvenWhenTheAnswerIsLate) {
    startGamePlay(roadRecord(stampAt(kNow - 7200)));
    for (int slot : {1, 2}) {  // called back before the time service answers
        CarInSlot& car = *gc().getCarFromSlotNumber(slot);
        gc().removeOnRoadCar(car);
        car.isOnRoad = false;
    }
    // Makes sure the road is empty now, so the gold below can't come from the current rate and
    // must come from the one the game was left with.
    ASSERT_EQ(gc().getTotalGoldPerSec(), 0);
    // A pause and resume with the empty road must not replace the remembered rate before the time
    // away has been paid.
    app().world().setApplicationPaused(true);
    app().world().setApplicationPaused(false);
    answer(kNow);
    EXPECT_EQ(record().totalGold, 10000 + 7200 * 100);
}

}  // namespace
