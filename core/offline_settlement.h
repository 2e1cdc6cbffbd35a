#pragma once
// The time away: from every start and return from pause until a trusted time
// settles it. Meanwhile the gold tick moves the paid-up-to stamp only by the
// seconds it pays, never to a clock's reading, so the settlement pays the
// real time away once, whatever the device's clock says.
#include <cstdint>

#include "engine/core/clock.h"
#include "records/player_data.h"
#include "records/tick_stamp.h"

class OfflineSettlement {
public:
    // The road earns at most this much time away.
    static constexpr std::int64_t kLongestAwaySeconds = 10800;
    // A settlement of more than this long is told in a popup.
    static constexpr std::int64_t kToldAfterSeconds = 60;

    bool awaiting() const { return awaiting_; }
    // A start or a return from pause, with the road's gold per second as it was
    // left: it earns the time away. A time away not settled yet keeps the road it began with.
    void begin(std::int64_t roadGoldPerSecond);
    // The gold tick's stamp; `roadGoldPerSecond` is the road it paid for.
    void stampGoldTick(PlayerData& record, std::int64_t roadGoldPerSecond, const engine::DeviceClock& game);

    struct Gold {
        std::int64_t awaySeconds = 0;
        std::int64_t gold = 0;
        bool told = false;  // worth the popup
    };
    // Pays the road's gold for the time away up to the trusted `now` and
    // stamps the record paid up to it.
    Gold settleGold(PlayerData& record, const DateTime& now, const engine::DeviceClock& game);
    // The whole time away is paid; from here on the ticks stamp the trusted time.
    void settled(std::int64_t roadGoldPerSecond);

private:
    bool awaiting_ = true;
    bool begun_ = false;
    // The road's gold per second since the record's lastTimeGetGold: what the time away earns.
    std::int64_t goldPerSecSinceStamp_ = 0;
};
