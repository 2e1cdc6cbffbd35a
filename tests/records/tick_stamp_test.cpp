/*
 * Checks how an instant and its kind are packed into one 64-bit integer written as text, read
 * back, and printed as a date for the log. The instant is held in microseconds since 1970, the
 * text in ticks of a tenth of a microsecond with the kind in the top bits. Manual clocks supply
 * the current time and the offset from UTC in seconds, so the results don't depend on the
 * machine's time zone.
 */
#include <gtest/gtest.h>

#include "records/tick_stamp.h"

namespace {

TEST(TickStamp, LocalReadingsAreNegativeTextsOfTheUtcInstant) {
    engine::ManualClock clock(1'767'225'600'000'000, /*offset=*/7 * 3600);  // 2026-01-01 00:00 UTC
    const std::string text = tickstamp::now(clock);
    EXPECT_EQ(text.front(), '-');
    // The top bit makes the number negative: about -9.22e18 + 0.64e18 = -8.58e18. A double cannot
    // hold all its digits, hence the tolerance; the exact instant is checked after reading back.
    EXPECT_NEAR(std::stod(text), -8.58e18, 0.02e18);
    auto back = tickstamp::read(text, clock);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->unixMicros, 1'767'225'600'000'000);
    EXPECT_EQ(back->kind, DateTimeKind::Local);
}

TEST(TickStamp, ReadsAllThreeKinds) {
    engine::ManualClock clock(0, /*offset=*/3600);
    const std::int64_t ticks = tickstamp::kEpochTicks + 10'000'000;  // 1970-01-01 00:00:01
    // UTC kind: the instant as written.
    auto utc = tickstamp::read(std::to_string(ticks | (std::int64_t{1} << 62)), clock);
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->unixMicros, 1'000'000);
    // Unspecified: a local wall-clock time, one hour ahead of UTC here.
    auto unspecified = tickstamp::read(std::to_string(ticks), clock);
    ASSERT_TRUE(unspecified);
    // The one-hour offset is taken off to reach UTC, which puts the instant before 1970 and makes
    // it negative.
    EXPECT_EQ(unspecified->unixMicros, 1'000'000 - 3'600'000'000);
    // Local kind round-trips through write.
    DateTime t{123'456'789, DateTimeKind::Local};
    EXPECT_EQ(tickstamp::read(tickstamp::write(t), clock), t);
}

TEST(TickStamp, RejectsTextThatIsNotAnInteger) {
    engine::ManualClock clock;
    // The whole text must be a number that fits 64 bits: nothing before it, not even a space,
    // nothing after it, and no overflow.
    for (const char* bad : {"", "abc", "12x", "99999999999999999999", " 1"})
        EXPECT_FALSE(tickstamp::read(bad, clock)) << bad;
}

}  // namespace

namespace {

TEST(TickStamp, TextForTheLogIsTheDevicesWallClock) {
    engine::ManualClock clock(0, /*offset=*/-5 * 3600);
    const DateTime newYear{1'767'225'600'000'000, DateTimeKind::Local};  // 2026-01-01 00:00 UTC
    EXPECT_EQ(tickstamp::toText(newYear, clock), "2025-12-31 19:00:00");
    EXPECT_EQ(tickstamp::toText({newYear.unixMicros, DateTimeKind::Utc}, clock), "2026-01-01 00:00:00");
    // One microsecond before 1970 belongs to the second before; rounding towards zero would print
    // 1970-01-01 00:00:00.
    EXPECT_EQ(tickstamp::toText({-1, DateTimeKind::Utc}, clock), "1969-12-31 23:59:59");
}

}  // namespace
