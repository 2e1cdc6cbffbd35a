/*
 * Reads wall time, steady time and the local UTC offset from the system.
 */
#include "engine/core/clock.h"

#include <ctime>

namespace engine {

std::int64_t SystemClock::nowUnixMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::monotonicMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int32_t SystemClock::utcOffsetSeconds(std::int64_t unixSeconds) const {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // The offset is the one in force at that instant, so it follows daylight saving: in Paris,
    // 3600 in winter and 7200 in summer. A failed conversion counts as UTC.
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

}  // namespace engine
