#pragma once
// The stored form of every date-time: the decimal text of a signed 64-bit
// value whose bits 0-61 count 100 ns ticks since 0001-01-01 and whose bits
// 62-63 hold the kind (0 unspecified, 1 UTC, 2 local). A local reading is
// stored as the UTC instant's ticks with kind 2, so the text is negative.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/clock.h"

enum class DateTimeKind : std::uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

// An instant and the kind it was taken as.
struct DateTime {
    std::int64_t unixMicros = 0;
    DateTimeKind kind = DateTimeKind::Local;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

namespace tickstamp {

constexpr std::int64_t kEpochTicks = 621355968000000000;  // 1970-01-01 in ticks since 0001-01-01

std::string write(const DateTime& t);
// The device clock now, as a local reading.
std::string now(const engine::DeviceClock& clock);
// The instant a stored text stands for. An unspecified kind is read as a local
// wall-clock time. Nothing when the text is not a decimal 64-bit integer.
std::optional<DateTime> read(std::string_view text, const engine::DeviceClock& clock);
// Seconds from `from` to `to`, to the microsecond (may be negative).
double secondsBetween(const DateTime& from, const DateTime& to);
// "YYYY-MM-DD hh:mm:ss" in the device's zone (UTC for a UTC reading), for the log.
std::string toText(const DateTime& t, const engine::DeviceClock& clock);

}  // namespace tickstamp
