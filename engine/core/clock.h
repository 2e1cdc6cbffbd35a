#pragma once
// The device clock and time zone. Game logic reads time only through this
// interface so tests can run on a ManualClock.
#include <chrono>
#include <cstdint>
#include <mutex>

namespace engine {

class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    // Microseconds since 1970-01-01 00:00:00 UTC.
    virtual std::int64_t nowUnixMicros() const = 0;
    // Offset of the device's local time from UTC at the given instant, in seconds.
    virtual std::int32_t utcOffsetSeconds(std::int64_t unixSeconds) const = 0;

    std::int64_t nowUnixSeconds() const { return floorDiv(nowUnixMicros(), 1'000'000); }

    static std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
        std::int64_t q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    }
};

// The real clock and the zone from the C library (TZ, /etc/localtime).
class SystemClock final : public DeviceClock {
public:
    std::int64_t nowUnixMicros() const override;
    std::int32_t utcOffsetSeconds(std::int64_t unixSeconds) const override;
};

// A clock that moves only when told to, with a fixed offset from UTC.
class ManualClock final : public DeviceClock {
public:
    explicit ManualClock(std::int64_t unixMicros = 1'767'225'600'000'000 /* 2026-01-01 */, std::int32_t offset = 0)
        : now_(unixMicros), offset_(offset) {}
    std::int64_t nowUnixMicros() const override {
        std::lock_guard l(m_);
        return now_;
    }
    std::int32_t utcOffsetSeconds(std::int64_t) const override { return offset_; }
    void set(std::int64_t unixMicros) {
        std::lock_guard l(m_);
        now_ = unixMicros;
    }
    void advanceSeconds(double s) {
        std::lock_guard l(m_);
        now_ += static_cast<std::int64_t>(s * 1e6);
    }
    void setOffset(std::int32_t seconds) { offset_ = seconds; }

private:
    mutable std::mutex m_;
    std::int64_t now_;
    std::int32_t offset_;
};

}  // namespace engine
