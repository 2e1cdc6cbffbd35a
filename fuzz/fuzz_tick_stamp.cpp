// Tick-stamp texts: any text reads or is refused, never traps, and what reads
// writes back to a text that reads to the same instant.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/clock.h"
#include "records/tick_stamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the device's time zone, in quarter hours from -12 h.
    const engine::ManualClock clock(1'767'225'600'000'000, (static_cast<int>(data[0] % 105) - 48) * 900);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    auto t = tickstamp::read(text, clock);
    if (!t) return 0;
    (void)tickstamp::toText(*t, clock);
    (void)tickstamp::secondsBetween(*t, DateTime{});
    // An unspecified kind is a wall-clock reading, moved by the zone on every read.
    if (t->kind == DateTimeKind::Unspecified) return 0;
    auto again = tickstamp::read(tickstamp::write(*t), clock);
    if (!again || again->unixMicros != t->unixMicros) std::abort();
    return 0;
}
