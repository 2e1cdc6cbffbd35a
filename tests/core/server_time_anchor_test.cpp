// The game's clock: which answers of the time service are trusted, and how the
// clock runs before and after one, whatever the device's clock does.
#include "core/server_time_anchor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/log.h"

namespace {

constexpr std::int64_t kNow = 1'767'225'600;  // 2026-01-01, where the manual clock starts
constexpr std::int64_t kMicros = 1'000'000;
constexpr std::int64_t kTenYears = 315'360'000;

TEST(ServerTimeAnchor, AnAnswerIsTrustedWhenItIsWholeSecondsAfterTheGameExistedAndNotBehindTheStamps) {
    struct Case {
        const char* name;
        std::string answer;
        std::optional<std::int64_t> newestStamp;  // seconds
        std::int64_t device;                      // seconds
        std::optional<std::int64_t> trusted;
        const char* warning;  // nullptr: none
    };
    const std::string now = std::to_string(kNow);
    const Case cases[] = {
        {"no answer", "", std::nullopt, kNow, std::nullopt, nullptr},
        {"not a number", "abc", std::nullopt, kNow, std::nullopt, "not a whole number of seconds"},
        {"a fraction", now + ".5", std::nullopt, kNow, std::nullopt, "not a whole number of seconds"},
        {"past the year 9999", "253402300800", std::nullopt, kNow, std::nullopt, "not a whole number of seconds"},
        {"a clock reset to 1970", "0", std::nullopt, kNow, std::nullopt, "before the game existed"},
        {"the first second of 2024", "1704067200", std::nullopt, kNow, 1'704'067'200, nullptr},
        {"a line end after it", now + "\n", std::nullopt, kNow, kNow, nullptr},
        {"a new record", now, std::nullopt, kNow, kNow, nullptr},
        {"after the stamps", now, kNow - 3600, kNow, kNow, nullptr},
        {"two seconds behind the stamps: rounding", now, kNow + 2, kNow + 3600, kNow, nullptr},
        {"three seconds behind the stamps", now, kNow + 3, kNow + 3600, std::nullopt, "earlier than the last"},
        {"ten years behind stamps a wrong device wrote, the device agrees now", now, kNow + kTenYears, kNow + 120, kNow,
         "start again from now"},
        {"behind the stamps, the device two minutes and a second off", now, kNow + 3600, kNow + 121, std::nullopt,
         "earlier than the last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ManualClock device(c.device * kMicros);
        std::optional<ServerTimeAnchor::Anchor> kept;
        const ServerTimeAnchor anchor(kept);
        engine::LogCapture log;
        const auto newest = c.newestStamp ? std::optional<std::int64_t>(*c.newestStamp * kMicros) : std::nullopt;
        EXPECT_EQ(anchor.trust(c.answer, newest, device), c.trusted);
        if (c.warning)
            EXPECT_TRUE(log.contains(c.warning)) << log.text();
        else
            EXPECT_TRUE(log.lines().empty()) << log.text();
        EXPECT_FALSE(kept) << "trusting is not adopting";
    }
}

TEST(ServerTimeAnchor, BeforeAnAnswerTheClockRunsOnFromTheEarlierOfTheStampsAndTheDevice) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> newestStamp;  // seconds from the device's clock
        std::int64_t startsAt;                    // seconds from the device's clock
    };
    const Case cases[] = {
        {"a new record", std::nullopt, 0},
        {"stamps an hour old", -3600, -3600},
        {"stamps ten years ahead (a device set ahead, then put right)", kTenYears, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ManualClock device;
        std::optional<ServerTimeAnchor::Anchor> kept;
        ServerTimeAnchor anchor(kept);
        EXPECT_EQ(anchor.clock(device).nowUnixMicros(), kNow * kMicros) << "the device's, until held";
        const auto newest =
            c.newestStamp ? std::optional<std::int64_t>((kNow + *c.newestStamp) * kMicros) : std::nullopt;
        anchor.holdUntilAnswered(device, newest);
        EXPECT_EQ(anchor.clock(device).nowUnixMicros(), (kNow + c.startsAt) * kMicros);
        EXPECT_FALSE(anchor.trusted());
        // The player turns the device's clock; the game's runs on with the time that passed.
        device.set((kNow - kTenYears) * kMicros);
        device.advanceSeconds(30);
        EXPECT_EQ(anchor.clock(device).nowUnixMicros(), (kNow + c.startsAt + 30) * kMicros);
        // Held once: a later start or return from pause does not move it.
        anchor.holdUntilAnswered(device, std::nullopt);
        EXPECT_EQ(anchor.clock(device).nowUnixMicros(), (kNow + c.startsAt + 30) * kMicros);
    }
}

TEST(ServerTimeAnchor, AnAdoptedAnswerRunsOnWhateverTheDeviceClockDoesAndOutlivesItsAnchor) {
    engine::ManualClock device;
    std::optional<ServerTimeAnchor::Anchor> kept;
    {
        ServerTimeAnchor anchor(kept);
        anchor.holdUntilAnswered(device, (kNow - 600) * kMicros);
        device.advanceSeconds(5);
        // The game's clock read ten minutes and five seconds behind the answer.
        EXPECT_EQ(anchor.adopt(kNow + 5, device), 600 * kMicros);
        EXPECT_TRUE(anchor.trusted());
        for (const std::int64_t turn : {-kTenYears, kTenYears, std::int64_t{0}}) {
            SCOPED_TRACE(turn);
            device.set(device.nowUnixMicros() + turn * kMicros);
            device.advanceSeconds(1);
        }
        EXPECT_EQ(anchor.clock(device).nowUnixMicros(), (kNow + 8) * kMicros);
        // A later answer anchors again; an answer a second behind is the rounding of whole seconds.
        EXPECT_EQ(anchor.adopt(kNow + 7, device), -1 * kMicros);
        EXPECT_EQ(anchor.clock(device).nowUnixMicros(), (kNow + 7) * kMicros);
    }
    // The next game scene of the run starts from the kept anchor, not from its stamps.
    ServerTimeAnchor next(kept);
    EXPECT_TRUE(next.trusted());
    next.holdUntilAnswered(device, (kNow - kTenYears) * kMicros);
    device.advanceSeconds(2);
    EXPECT_EQ(next.clock(device).nowUnixMicros(), (kNow + 9) * kMicros);
}

TEST(ServerTimeAnchor, AnAnswerBehindThePaidUpStampsSetsTheClockBackOnlyAsFarAsTheDeviceAgreesWithIt) {
    // The record is paid up to the trusted clock's now, and the device agrees
    // with that clock. An answer behind both is believed only while it is
    // within the device's two minutes: the clock never goes further back.
    struct Case {
        std::int64_t behind;  // seconds behind the paid-up stamps
        bool trusted;
    };
    const Case cases[] = {{1, true},    {2, true},     {3, true},         {120, true},
                          {121, false}, {3600, false}, {kTenYears, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behind);
        engine::ManualClock device;
        std::optional<ServerTimeAnchor::Anchor> kept;
        ServerTimeAnchor anchor(kept);
        anchor.adopt(kNow, device);
        const auto trusted = anchor.trust(std::to_string(kNow - c.behind), kNow * kMicros, device);
        EXPECT_EQ(trusted.has_value(), c.trusted);
        if (trusted) anchor.adopt(*trusted, device);
        EXPECT_EQ(anchor.clock(device).nowUnixMicros(), (kNow - (c.trusted ? c.behind : 0)) * kMicros);
    }
}

}  // namespace
