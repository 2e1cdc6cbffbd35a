#pragma once
// How the paid-up-to stamps of the record move: on a tick, on a settlement.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/clock.h"
#include "records/player_data.h"
#include "records/tick_stamp.h"

namespace timestamps {

// The gold tick's period: what a tick pays for before the time is known.
constexpr std::int64_t kTickMicros = 3'000'000;

// Seconds from a stored stamp to `now`, rounded to whole seconds (halves to
// even); nothing when the stamp does not read.
std::optional<double> roundedSecondsSince(const std::string& stamp, const DateTime& now,
                                          const engine::DeviceClock& clock);
// A paid-up-to stamp moves on to `to`, never back; one that does not read is replaced.
void advance(std::string& stamp, const DateTime& to, const engine::DeviceClock& clock);
// Without a trusted time a tick moves a stamp on by exactly what it paid; an
// unknown stamp stays unknown.
void moveOn(std::string& stamp, std::int64_t micros, const engine::DeviceClock& clock);
// After a settlement a stamp stands for the trusted `now`, unless it is only
// the clocks' rounding ahead of it.
void settle(std::string& stamp, const DateTime& now, const engine::DeviceClock& clock);
// The newest paid-up-to stamp of the record: the gold's and every VIP car's.
std::optional<std::int64_t> newestMicros(const PlayerData& record, const engine::DeviceClock& clock);

}  // namespace timestamps
