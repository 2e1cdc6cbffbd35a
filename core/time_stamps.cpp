/*
 * Reads the record's text stamps into microseconds, compares or shifts them, and writes the result
 * back as text. What happens to a stamp that does not read depends on the caller's need: advance()
 * and settle() replace it, moveOn() leaves it and newestMicros() skips it.
 */
#include "core/time_stamps.h"

#include <cmath>

#include "core/server_time_anchor.h"

namespace timestamps {

std::optional<double> roundedSecondsSince(const std::string& stamp, const DateTime& now,
                                          const engine::DeviceClock& clock) {
    const auto from = tickstamp::read(stamp, clock);
    if (!from) return std::nullopt;
    // 2.5 s gives 2 and 3.5 s gives 4. A stamp ahead of `now` gives a negative count, which the
    // caller has to clamp.
    return std::nearbyint(tickstamp::secondsBetween(*from, now));
}

void advance(std::string& stamp, const DateTime& to, const engine::DeviceClock& clock) {
    const auto from = tickstamp::read(stamp, clock);
    if (!from || from->unixMicros < to.unixMicros) stamp = tickstamp::write(to);
}

void moveOn(std::string& stamp, std::int64_t micros, const engine::DeviceClock& clock) {
    if (const auto from = tickstamp::read(stamp, clock))
        stamp = tickstamp::write({from->unixMicros + micros, DateTimeKind::Local});
}

void settle(std::string& stamp, const DateTime& now, const engine::DeviceClock& clock) {
    const auto at = tickstamp::read(stamp, clock);
    // A stamp 1.5 s ahead stays, so that time is not paid twice; one 3 s ahead is pulled back to
    // `now`.
    if (at && at->unixMicros > now.unixMicros &&
        at->unixMicros <= now.unixMicros + ServerTimeAnchor::kStampToleranceMicros)
        return;
    stamp = tickstamp::write(now);
}

// Empty when no stamp reads; ServerTimeAnchor::trust() then skips its comparison with the stamps.
std::optional<std::int64_t> newestMicros(const PlayerData& record, const engine::DeviceClock& clock) {
    std::optional<std::int64_t> newest;
    auto consider = [&](const std::string& stamp) {
        if (const auto t = tickstamp::read(stamp, clock); t && (!newest || t->unixMicros > *newest))
            newest = t->unixMicros;
    };
    consider(record.lastTimeGetGold);
    for (const auto& car : record.listVIPCar) consider(car.lastGetDEderTime);
    return newest;
}

}  // namespace timestamps
