// The VIP cars' DEder: a car is paid only while it lives, each second once,
// by the tick or by the time away, and leaves when its lifetime has run.
#include "core/vip_car_ticks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/log.h"

namespace {

// Tests with a clock place created times and stamps around this second, and a fresh ManualClock
// must read it: ages are counted back from here while the code under test asks the clock.
constexpr std::int64_t kNow = 1'767'225'600;  // 2026-01-01, where the manual clock starts
constexpr float kRate = 0.00009f;             // a new car's DEder per second

// Stamps hold microseconds, so whole seconds go in and stampSeconds gets the same seconds back.
std::string stampAt(std::int64_t unixSeconds) {
    return tickstamp::write({unixSeconds * 1'000'000, DateTimeKind::Local});
}

// Text that does not read gives nullopt, so a test can expect "no stamp" as a value of its own.
// floorDiv rounds down, which keeps times before 1970 in their right second as well.
std::optional<std::int64_t> stampSeconds(const std::string& stamp, const engine::DeviceClock& clock) {
    const auto t = tickstamp::read(stamp, clock);
    if (!t) return std::nullopt;
    return engine::DeviceClock::floorDiv(t->unixMicros, 1'000'000);
}

// A car made `age` seconds ago with `lifetime` seconds of life, paid up to `paidAgo` seconds ago.
VipCarAttribute car(std::int64_t age, std::int64_t lifetime, std::optional<std::int64_t> paidAgo) {
    VipCarAttribute c;
    c.uniqueID = "car";
    c.carID = 31;
    c.dederPerSecond = kRate;
    c.lifeTimeInSeconds = lifetime;
    c.createdTime = stampAt(kNow - age);
    // A negative paidAgo puts the stamp ahead of the clock: -5 gives kNow + 5. Without a value the
    // text is one that tickstamp::read must refuse.
    c.lastGetDEderTime = paidAgo ? stampAt(kNow - *paidAgo) : "not a stamp";
    return c;
}

// The seconds paid are the part of the car's life between its stamp and now, held between 0 and
// 3.5. A car made 3602 s ago with 3600 s to live ended 2 s ago, so a stamp 3 s old leaves 1 s to
// pay. While a trusted time is awaited the clock is left out and the pay is a flat 3 s.
TEST(VipCarTicks, ATickPaysACarTheTimeItLivedSinceItsStampAtMostATick) {
    struct Case {
        const char* name;
        bool awaiting;  // no trusted time yet
        VipCarAttribute car;
        float seconds;                         // paid for
        std::optional<std::int64_t> stampAgo;  // where its stamp is after the tick; none: not a stamp
    };
    const Case cases[] = {
        {"a tick after the last", false, car(600, 3600, 3), 3, 0},
        {"a second after a settlement", false, car(600, 3600, 1), 1, 0},
        {"a late tick: its jitter, not a second tick", false, car(600, 3600, 10), 3.5f, 0},
        {"a stamp ahead of the clock", false, car(600, 3600, -5), 0, -5},
        {"ran out a second after its stamp", false, car(3602, 3600, 3), 1, 0},
        {"run out before its stamp", false, car(4000, 3600, 3), 0, 0},
        {"a stamp that does not read", false, car(600, 3600, std::nullopt), 3, 0},
        {"before a trusted time: its 3 s, the stamp on by as much", true, car(600, 3600, 100), 3, 97},
        {"before a trusted time, a stamp ahead", true, car(600, 3600, -50), 3, -53},
        {"before a trusted time, no stamp stays none", true, car(600, 3600, std::nullopt), 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ManualClock game;
        // tickSeconds is asked first, on the untouched car, because the tick below moves the stamp
        // of the copy in the record.
        EXPECT_FLOAT_EQ(VipCarTicks::tickSeconds(c.car, game, c.awaiting), c.seconds);
        PlayerData record;
        // Starting from 1 and not 0 shows that the tick adds to the total and does not overwrite
        // it.
        record.totalDEder = 1;
        record.listVIPCar = {c.car};
        const float paid = VipCarTicks::tick(record, game, c.awaiting);
        EXPECT_FLOAT_EQ(paid, c.seconds * kRate);
        EXPECT_FLOAT_EQ(record.totalDEder, 1 + c.seconds * kRate);
        const auto stamp = stampSeconds(record.listVIPCar[0].lastGetDEderTime, game);
        // A stamp ahead of a trusted clock stays where it is, here at kNow + 5. Moving it back to
        // now would let seconds already paid be paid again.
        EXPECT_EQ(stamp, c.stampAgo ? std::optional<std::int64_t>(kNow - *c.stampAgo) : std::nullopt);
    }
}

TEST(VipCarTicks, TicksWithoutATrustedTimePayThreeSecondsEachWhateverTheDeviceClockSays) {
    engine::ManualClock game;
    PlayerData record;
    record.listVIPCar = {car(0, 3600, 0), car(0, 3600, 0)};
    // The device clock jumps back ten years of 365 days, then forward by as much, then stays. None
    // of it may change the pay or the stamps, since the last argument says the time is not trusted
    // yet.
    for (const std::int64_t turn : {-315'360'000LL, 315'360'000LL, 0LL}) {
        game.set(game.nowUnixMicros() + turn * 1'000'000);
        VipCarTicks::tick(record, game, true);
    }
    // Two cars, three ticks of 3 s each: 18 car-seconds, or 0.00162 DEder.
    EXPECT_NEAR(record.totalDEder, 2 * 9 * kRate, 1e-7f);
    for (const auto& c : record.listVIPCar) EXPECT_EQ(stampSeconds(c.lastGetDEderTime, game), kNow + 9);
}

// Unlike a tick, a settlement has no upper limit: the whole stretch from the stamp to the given
// time is paid, cut off where the life ended. A car made 7200 s ago with 5400 s to live ended 1800
// s ago, so of the 3600 s since its stamp it earns 1800.
TEST(VipCarTicks, TheTimeAwayPaysEachCarTheSecondsItLivedOnce) {
    struct Case {
        const char* name;
        VipCarAttribute car;
        double away;  // seconds paid for
    };
    const Case cases[] = {
        {"alive all the hour", car(7200, 36000, 3600), 3600},
        {"ran out half an hour ago", car(7200, 5400, 3600), 1800},
        {"ran out before its stamp", car(7200, 1800, 3600), 0},
        {"a stamp ahead of the answer", car(7200, 36000, -600), 0},
        {"a stamp that does not read (paid by the ticks)", car(7200, 36000, std::nullopt), 0},
        {"a creation that does not read",
         [] {
             // The lifetime is only 60 s, so full pay for the hour shows that an unreadable
             // creation sets no end to the life.
             auto c = car(0, 60, 3600);
             c.createdTime = "?";
             return c;
         }(),
         3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ManualClock game;
        const DateTime now{kNow * 1'000'000, DateTimeKind::Local};
        PlayerData record;
        // Two equal cars tell a sum from a maximum: the pay doubles, while longestAwaySeconds
        // stays at one car's seconds.
        record.listVIPCar = {c.car, c.car};
        const auto paid = VipCarTicks::payTimeAway(record, now, game);
        const auto perCar = static_cast<float>(c.away) * kRate;
        EXPECT_FLOAT_EQ(paid.paid, 2 * perCar);
        EXPECT_FLOAT_EQ(record.totalDEder, 2 * perCar);
        EXPECT_EQ(paid.longestAwaySeconds, c.away);
        // Each stamp ends at the settled time, also one that was ahead or did not read. The next
        // settlement then counts from here.
        for (const auto& v : record.listVIPCar) EXPECT_EQ(stampSeconds(v.lastGetDEderTime, game), kNow);
        // A second settlement at the same time pays nothing; ten seconds later, ten seconds.
        EXPECT_EQ(VipCarTicks::payTimeAway(record, now, game).paid, 0.0f);
        const auto later = VipCarTicks::payTimeAway(record, {now.unixMicros + 10'000'000, DateTimeKind::Local}, game);
        // The cars are 7200 s old at the first settlement, so only a longer lifetime, or a
        // creation that does not read, earns the ten seconds more.
        const bool livesOn = c.car.lifeTimeInSeconds > 7200 || c.car.createdTime == "?";
        EXPECT_NEAR(later.paid, livesOn ? 2 * 10 * kRate : 0, 1e-7f);
    }
}

TEST(VipCarTicks, ACarLeavesTheSecondItsLifetimeHasRun) {
    engine::ManualClock game;
    // The edge is exact: at 3599 s of 3600 a car stays, at 3600 s it goes. The last car's age and
    // lifetime are both past what 32 signed bits hold, so seconds cut to that size would misjudge
    // it.
    std::vector<VipCarAttribute> cars = {car(3599, 3600, 0), car(3600, 3600, 0), car(0, 3600, 0), car(3601, 3600, 0),
                                         car(2'600'000'000LL, 3'153'600'000LL, 0)};
    cars[1].uniqueID = "ran out";
    cars[1].carID = 32;
    cars[3].uniqueID = "ran out before";
    cars[3].carID = 33;
    cars.push_back(car(0, VipCarTicks::lifeTimeInSeconds(41), 0));  // no level of VIP car lives
    cars.back().carID = 41;
    cars.push_back(car(0, 3600, 0));
    cars.back().createdTime = "?";  // a creation that does not read has lived no time
    engine::LogCapture log;
    const auto expired = VipCarTicks::dropExpired(cars, game);
    // The result lists the carID of each dropped car in list order, while the log line names the
    // uniqueID.
    EXPECT_EQ(expired, (std::vector<std::int32_t>{32, 33, 41}));
    EXPECT_EQ(cars.size(), 4u);
    EXPECT_TRUE(log.contains("***Remove Expired Vip Car: ran out before"));
    EXPECT_TRUE(VipCarTicks::dropExpired(cars, game).empty());
}

TEST(VipCarTicks, ACarMadeBeforeTheTimeIsKnownTakesItsCreationFromTheAnswer) {
    engine::ManualClock game;
    VipCarTicks ticks;
    const auto known = ticks.make("known", 35, game, false);
    EXPECT_EQ(known.lifeTimeInSeconds, 6 * 3600);
    EXPECT_EQ(known.lastGetDEderTime, known.createdTime) << "paid from its creation";
    // "early" and "sold" are made while the time is awaited, so their creation comes from a clock
    // still to be corrected, and ticks has to remember them until then.
    std::vector<VipCarAttribute> cars = {known, ticks.make("early", 31, game, true),
                                         ticks.make("sold", 32, game, true)};
    EXPECT_EQ(cars[1].lastGetDEderTime, "") << "paid by the ticks until the time is known";
    // "sold" leaves the list before the answer comes, so the correction must cope with a car it
    // can no longer find.
    cars.pop_back();
    ticks.placeMadeWhileAwaiting(cars, 600'000'000, game);  // the game's clock was ten minutes behind
    // "known" was made under a trusted time and must not be shifted along with the others.
    EXPECT_EQ(stampSeconds(cars[0].createdTime, game), kNow);
    EXPECT_EQ(stampSeconds(cars[1].createdTime, game), kNow + 600);
    ticks.placeMadeWhileAwaiting(cars, 600'000'000, game);  // placed once
    EXPECT_EQ(stampSeconds(cars[1].createdTime, game), kNow + 600);
}

TEST(VipCarTicks, RatesAreRoundedToSixDecimalsAndOnlyVipLevelsLive) {
    EXPECT_FLOAT_EQ(VipCarTicks::sixDecimalRate(0.00009f), 0.00009f);
    EXPECT_FLOAT_EQ(VipCarTicks::sixDecimalRate(0.0000125f), 0.000012f);  // a half goes to even
    EXPECT_FLOAT_EQ(VipCarTicks::sixDecimalRate(0.0000126f), 0.000013f);
    // VIP levels run from 31 to 40. Both neighbours, 30 and 41, give a lifetime of 0, which
    // dropExpired treats as already run out.
    for (const std::int32_t level : {0, 30, 41, -1}) EXPECT_EQ(VipCarTicks::lifeTimeInSeconds(level), 0) << level;
    EXPECT_EQ(VipCarTicks::lifeTimeInSeconds(31), 3600);
    EXPECT_GT(VipCarTicks::lifeTimeInSeconds(40), VipCarTicks::lifeTimeInSeconds(39));
}

}  // namespace
