#pragma once
// The game's "now": the device's clock put right by the last trusted answer of
// the time service and carried on from it on the monotonic clock. Until one is
// known it runs on from the newest stamp of the record (or the device's clock
// when that is earlier), so a device clock set ahead runs no VIP car out.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/clock.h"

class ServerTimeAnchor {
public:
    using Anchor = engine::AnchoredClock::Anchor;
    // 2024-01-01: no answer before it is a time (a service answering 0, a clock reset to 1970).
    static constexpr std::int64_t kEarliestServerTime = 1'704'067'200;
    // A stamp this little ahead of a trusted time is the rounding of the two
    // clocks (the answer has whole seconds).
    static constexpr std::int64_t kStampToleranceMicros = 2'000'000;
    // An answer earlier than the stamps is still believed when the device's clock
    // agrees with it this closely: then the stamps were written on a wrong clock.
    static constexpr std::int64_t kClocksAgreeMicros = 120'000'000;

    // `trusted` keeps the last trusted anchor for as long as its owner wants (a
    // new game scene of the same run starts from it).
    explicit ServerTimeAnchor(std::optional<Anchor>& trusted) : trusted_(trusted) {}

    engine::AnchoredClock clock(const engine::DeviceClock& device) const;
    bool trusted() const { return trusted_.has_value(); }

    // Before any trusted answer: the game's clock runs on from the earlier of
    // the newest stamp and the device's clock, taken at the first call.
    void holdUntilAnswered(const engine::DeviceClock& device, std::optional<std::int64_t> newestStampMicros);

    // The answer as trusted seconds: whole seconds, not before the game
    // existed, not earlier than the newest stamp of the record (unless the
    // device's clock agrees with it: the stamps are what is wrong). Nothing
    // (and the reason logged) when it is not one.
    std::optional<std::int64_t> trust(const std::string& answer, std::optional<std::int64_t> newestStampMicros,
                                      const engine::DeviceClock& device) const;

    // Anchors the game's clock on trusted seconds; returns how far it was off
    // (the answer minus the game's clock before it).
    std::int64_t adopt(std::int64_t seconds, const engine::DeviceClock& device);

private:
    std::optional<Anchor>& trusted_;
    std::optional<Anchor> provisional_;
};
