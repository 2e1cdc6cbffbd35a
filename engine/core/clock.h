#pragma once
// The device clock and time zone. Game logic reads time only through this
// interface so tests can run on a ManualClock. The engine's worker threads read
// it too (the advert SDK's fill delays): implementations are safe to read from any thread.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace engine {

class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    // Microseconds since 1970-01-01 00:00:00 UTC.
    virtual std::int64_t nowUnixMicros() const = 0;
    // Offset of the device's local time from UTC at the given instant, in seconds.
    virtual std::int32_t utcOffsetSeconds(std::int64_t unixSeconds) const = 0;
    // Microseconds from an arbitrary zero that only ever moves forward with
    // real time: setting the device's clock does not move it.
    virtual std::int64_t monotonicMicros() const = 0;
    // Whether it moves with real time; a manual clock moves only when told, so
    // waiting in real time for a moment on it is waiting for nothing.
    virtual bool movesByItself() const { return true; }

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
    std::int64_t monotonicMicros() const override;
};

// A clock that moves only when told to, with a fixed offset from UTC.
// `set` is the player turning the device's clock (the monotonic clock stays);
// `advanceSeconds` is time passing (both move).
class ManualClock final : public DeviceClock {
public:
    explicit ManualClock(std::int64_t unixMicros = 1'767'225'600'000'000 /* 2026-01-01 */, std::int32_t offset = 0)
        : now_(unixMicros), offset_(offset) {}
    std::int64_t nowUnixMicros() const override {
        std::lock_guard l(m_);
        return now_;
    }
    std::int32_t utcOffsetSeconds(std::int64_t) const override { return offset_; }
    std::int64_t monotonicMicros() const override {
        std::lock_guard l(m_);
        return monotonic_;
    }
    void set(std::int64_t unixMicros) {
        std::lock_guard l(m_);
        now_ = unixMicros;
    }
    void advanceSeconds(double s) {
        std::lock_guard l(m_);
        const auto micros = static_cast<std::int64_t>(s * 1e6);
        now_ += micros;
        if (micros > 0) monotonic_ += micros;
    }
    void setOffset(std::int32_t seconds) { offset_ = seconds; }
    bool movesByItself() const override { return false; }

private:
    mutable std::mutex m_;
    std::int64_t now_;
    std::int64_t monotonic_ = 0;
    std::int32_t offset_;
};

// A clock read once a frame and held there (recorded and replayed runs): every
// reading within a frame is the same, so a replay that sets the recorded
// readings frame by frame sees the same times as the recorded run did.
class FrameClock final : public DeviceClock {
public:
    struct Reading {
        std::int64_t unixMicros = 0;
        std::int64_t monotonicMicros = 0;
    };
    FrameClock(Reading reading, std::int32_t offset) : reading_(reading), offset_(offset) {}
    // The reading of `device` now.
    static Reading readingOf(const DeviceClock& device) { return {device.nowUnixMicros(), device.monotonicMicros()}; }
    std::int64_t nowUnixMicros() const override {
        std::lock_guard l(m_);
        return reading_.unixMicros;
    }
    std::int32_t utcOffsetSeconds(std::int64_t) const override { return offset_; }
    std::int64_t monotonicMicros() const override {
        std::lock_guard l(m_);
        return reading_.monotonicMicros;
    }
    void set(Reading reading) {
        std::lock_guard l(m_);
        reading_ = reading;
    }

private:
    mutable std::mutex m_;
    Reading reading_;
    std::int32_t offset_;
};

// The device clock put right by a trusted reading (a time server's answer):
// from the reading on it runs forward on the monotonic clock, so turning the
// device's clock afterwards does not move it. Without a reading it is the
// device clock. The zone stays the device's.
class AnchoredClock final : public DeviceClock {
public:
    struct Anchor {
        std::int64_t trustedUnixMicros = 0;
        std::int64_t monotonicMicros = 0;
        friend bool operator==(const Anchor&, const Anchor&) = default;
    };
    // The anchor for a trusted reading taken now.
    static Anchor anchorNow(const DeviceClock& device, std::int64_t trustedUnixMicros) {
        return {trustedUnixMicros, device.monotonicMicros()};
    }

    AnchoredClock(const DeviceClock& device, std::optional<Anchor> anchor) : device_(device), anchor_(anchor) {}
    std::int64_t nowUnixMicros() const override {
        if (!anchor_) return device_.nowUnixMicros();
        return anchor_->trustedUnixMicros + (device_.monotonicMicros() - anchor_->monotonicMicros);
    }
    std::int32_t utcOffsetSeconds(std::int64_t unixSeconds) const override {
        return device_.utcOffsetSeconds(unixSeconds);
    }
    std::int64_t monotonicMicros() const override { return device_.monotonicMicros(); }
    bool movesByItself() const override { return device_.movesByItself(); }
    bool anchored() const { return anchor_.has_value(); }

private:
    const DeviceClock& device_;
    std::optional<Anchor> anchor_;
};

}  // namespace engine
