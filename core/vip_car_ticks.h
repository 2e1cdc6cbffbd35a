#pragma once
// The VIP cars' DEder: the tick's pay, the time away's, their lifetimes, and
// the stamps each leaves. Every rule reads the game's clock (the device's put
// right by the server's time); a car earns only while it lives, as the server
// counts it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "records/player_data.h"
#include "records/tick_stamp.h"

class VipCarTicks {
public:
    // The rate as the server pays it: six decimals, halves to the even neighbour.
    static float sixDecimalRate(float dederPerSecond);
    // Levels 31 to 40 live their table's time; any other level none.
    static std::int64_t lifeTimeInSeconds(std::int32_t carID);

    // A new car of level carID. Made while no trusted time is known (`awaiting`),
    // it is paid by the ticks from now on and its creation is put right once the
    // time is known (placeMadeWhileAwaiting).
    VipCarAttribute make(std::string uniqueID, std::int32_t carID, const engine::DeviceClock& game, bool awaiting);
    // Moves the creation of the cars made while awaiting by what their clock was off.
    void placeMadeWhileAwaiting(std::vector<VipCarAttribute>& cars, std::int64_t correctionMicros,
                                const engine::DeviceClock& game);

    // The tick: every car is paid and stamped. Returns the last car's pay (0 without cars).
    static float tick(PlayerData& record, const engine::DeviceClock& game, bool awaiting);
    // What a tick pays a car for: before a trusted time its 3 s; with one the
    // time since its stamp up to its end, at most a tick and its jitter.
    static float tickSeconds(const VipCarAttribute& car, const engine::DeviceClock& game, bool awaiting);

    // Takes out the cars whose lifetime has run by the game's clock; their levels, in order.
    static std::vector<std::int32_t> dropExpired(std::vector<VipCarAttribute>& cars, const engine::DeviceClock& game);

    // Pays every car the time away it lived, up to `now` (a trusted time), and
    // stamps it paid up to now: a second settlement pays only what came after.
    struct OfflineDEder {
        float paid = 0;
        double longestAwaySeconds = 0;
    };
    static OfflineDEder payTimeAway(PlayerData& record, const DateTime& now, const engine::DeviceClock& game);

private:
    struct MadeWhileAwaiting {
        std::string uniqueID;
        std::string createdTime;
    };
    std::vector<MadeWhileAwaiting> madeWhileAwaiting_;
};
