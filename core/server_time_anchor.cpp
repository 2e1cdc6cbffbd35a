/*
 * Turns the time service's text answer into the anchor the game's clock runs on. trust() only
 * checks an answer and changes no state; adopt() takes the seconds it accepted, replaces the
 * anchor and reports the correction. Until then holdUntilAnswered() sets a provisional anchor,
 * which clock() uses only while there is no trusted one.
 */
#include "core/server_time_anchor.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/number_text.h"

using engine::Log;

engine::AnchoredClock ServerTimeAnchor::clock(const engine::DeviceClock& device) const {
    return {device, trusted_ ? trusted_ : provisional_};
}

void ServerTimeAnchor::holdUntilAnswered(const engine::DeviceClock& device,
                                         std::optional<std::int64_t> newestStampMicros) {
    if (trusted_ || provisional_) return;
    const std::int64_t now = device.nowUnixMicros();
    // Without a stamp this is the device's time; a stamp an hour ahead gives the device's time
    // too, one an hour behind gives the stamp.
    provisional_ = engine::AnchoredClock::anchorNow(device, std::min(newestStampMicros.value_or(now), now));
}

std::optional<std::int64_t> ServerTimeAnchor::trust(const std::string& answer,
                                                    std::optional<std::int64_t> newestStampMicros,
                                                    const engine::DeviceClock& device) const {
    if (answer.empty()) return std::nullopt;
    // Whole seconds within the years a time stamp can hold (0001 to 9999).
    std::int64_t seconds = 0;
    // The bounds also keep the product with 1'000'000 below within 64 bits.
    if (!engine::parseInteger(answer, seconds) || seconds < -62'135'596'800 || seconds > 253'402'300'799) {
        Log::warning("The time service's answer is not a whole number of seconds; nothing settled");
        return std::nullopt;
    }
    if (seconds < kEarliestServerTime) {
        Log::warning("The time service's answer is before the game existed; nothing settled");
        return std::nullopt;
    }
    const std::int64_t micros = seconds * 1'000'000;
    // With the newest stamp at 100 s, an answer of 98 passes here; 97 passes only if the device's
    // clock is within 120 s of it.
    if (newestStampMicros && micros < *newestStampMicros - kStampToleranceMicros) {
        if (std::abs(micros - device.nowUnixMicros()) > kClocksAgreeMicros) {
            Log::warning("The time service's answer is earlier than the last time stamp; nothing settled");
            return std::nullopt;
        }
        Log::warning("The time stamps are ahead of both the time service and the device; they start again from now");
    }
    return seconds;
}

std::int64_t ServerTimeAnchor::adopt(std::int64_t seconds, const engine::DeviceClock& device) {
    const std::int64_t micros = seconds * 1'000'000;
    // Read before the anchor is replaced, or the correction would come out near zero. A game clock
    // at 1000 s and an answer of 940 give -60'000'000.
    const std::int64_t correction = micros - clock(device).nowUnixMicros();
    trusted_ = engine::AnchoredClock::anchorNow(device, micros);
    return correction;
}
