/*
 * Checks that an anchored clock counts elapsed time on from a given reading, while the device's
 * wall clock may be set back or forward.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.h"

namespace {

constexpr std::int64_t kSecond = 1'000'000;

TEST(AnchoredClock, RunsOnFromItsReadingWhateverIsDoneToTheDeviceClock) {
    engine::ManualClock device(1'000 * kSecond, /*offset=*/3600);
    EXPECT_EQ(engine::AnchoredClock(device, std::nullopt).nowUnixMicros(), 1'000 * kSecond);  // no reading yet

    const auto anchor = engine::AnchoredClock::anchorNow(device, 5'000 * kSecond);  // the device is 4000 s slow
    engine::AnchoredClock clock(device, anchor);
    EXPECT_TRUE(clock.anchored());
    EXPECT_EQ(clock.nowUnixMicros(), 5'000 * kSecond);
    device.advanceSeconds(10);
    EXPECT_EQ(clock.nowUnixMicros(), 5'010 * kSecond);
    // A clock that followed this jump would end near -95,998 s. Only the 2 s advanced below may
    // count: 5,010 + 2 = 5,012.
    device.set(-100'000 * kSecond);  // turned back
    device.advanceSeconds(2);
    EXPECT_EQ(clock.nowUnixMicros(), 5'012 * kSecond);
    device.set(900'000 * kSecond);  // turned forward
    EXPECT_EQ(clock.nowUnixMicros(), 5'012 * kSecond);
    EXPECT_EQ(clock.utcOffsetSeconds(0), 3600);  // the zone stays the device's
}

TEST(AnchoredClock, TheSystemClocksMonotonicReadingNeverGoesBack) {
    engine::SystemClock system;
    const auto first = system.monotonicMicros();
    // Equality is allowed, since both readings can fall within the same microsecond.
    EXPECT_GE(system.monotonicMicros(), first);
}

}  // namespace
