/*
 * Packs an instant and its kind into one 64-bit number and back. In memory an instant is
 * microseconds since 1970 in UTC; the stored form counts ticks of a tenth of a microsecond from
 * year 1, and write and read convert between the two. The device's zone matters only for
 * unspecified readings and for display.
 */
#include "records/tick_stamp.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace tickstamp {
namespace {
constexpr std::uint64_t kTicksMask = (std::uint64_t{1} << 62) - 1;
}

std::string write(const DateTime& t) {
    // Ten ticks make a microsecond. For example, unixMicros 0 with kind Local is written as
    // -8602016068854775808, since kind 2 sets the sign bit.
    const std::int64_t ticks = t.unixMicros * 10 + kEpochTicks;
    const std::uint64_t bits =
        (static_cast<std::uint64_t>(ticks) & kTicksMask) | (static_cast<std::uint64_t>(t.kind) << 62);
    return std::to_string(static_cast<std::int64_t>(bits));
}

std::string now(const engine::DeviceClock& clock) { return write({clock.nowUnixMicros(), DateTimeKind::Local}); }

std::optional<DateTime> read(std::string_view text, const engine::DeviceClock& clock) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12x", an empty text or a number beyond 64 bits gives
    // nothing.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    const auto bits = static_cast<std::uint64_t>(value);
    const auto kind = static_cast<DateTimeKind>(bits >> 62);
    // Two bits can also hold 3, which names no kind.
    if (static_cast<int>(kind) > 2) return std::nullopt;
    const auto ticks = static_cast<std::int64_t>(bits & kTicksMask);
    std::int64_t micros = (ticks - kEpochTicks) / 10;
    if (kind == DateTimeKind::Unspecified)
        micros -= std::int64_t{clock.utcOffsetSeconds(micros / 1'000'000)} * 1'000'000;
    return DateTime{micros, kind};
}

double secondsBetween(const DateTime& from, const DateTime& to) {
    return static_cast<double>(to.unixMicros - from.unixMicros) / 1e6;
}

std::string toText(const DateTime& t, const engine::DeviceClock& clock) {
    // Rounds down also before 1970: -500,000 microseconds is second -1, where plain division would
    // give 0.
    std::int64_t seconds = engine::DeviceClock::floorDiv(t.unixMicros, 1'000'000);
    if (t.kind != DateTimeKind::Utc) seconds += clock.utcOffsetSeconds(seconds);
    const auto wall = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // The offset is already added, so the UTC conversion is the right one; a local one would add
    // it twice.
    if (!gmtime_r(&wall, &parts)) return std::to_string(seconds);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

}  // namespace tickstamp
