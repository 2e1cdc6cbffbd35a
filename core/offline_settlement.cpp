#include "core/offline_settlement.h"

#include <algorithm>

#include "core/time_stamps.h"
#include "engine/core/log.h"

using engine::Log;

void OfflineSettlement::begin(std::int64_t roadGoldPerSecond) {
    if (!begun_ || !awaiting_) goldPerSecSinceStamp_ = roadGoldPerSecond;
    begun_ = true;
    awaiting_ = true;
}

void OfflineSettlement::stampGoldTick(PlayerData& record, std::int64_t roadGoldPerSecond,
                                      const engine::DeviceClock& game) {
    if (awaiting_) {
        timestamps::moveOn(record.lastTimeGetGold, timestamps::kTickMicros, game);
        return;
    }
    timestamps::advance(record.lastTimeGetGold, {game.nowUnixMicros(), DateTimeKind::Local}, game);
    goldPerSecSinceStamp_ = roadGoldPerSecond;
}

OfflineSettlement::Gold OfflineSettlement::settleGold(PlayerData& record, const DateTime& now,
                                                      const engine::DeviceClock& game) {
    Log::info("playerData.lastTimeGetGold " + record.lastTimeGetGold);
    // No car was earning, or nothing was ever paid: nothing is owed up to now.
    if (goldPerSecSinceStamp_ == 0 || record.lastTimeGetGold.empty())
        timestamps::settle(record.lastTimeGetGold, now, game);
    Log::info("currentTime " + tickstamp::toText(now, game));
    auto away = timestamps::roundedSecondsSince(record.lastTimeGetGold, now, game);
    if (!away) {
        // A stamp that does not read owes nothing; it starts again from now.
        Log::warning("lastTimeGetGold does not read as a time stamp; counted from now");
        record.lastTimeGetGold = tickstamp::write(now);
        away = 0.0;
    }
    Log::info("Difference: " + std::to_string(static_cast<long long>(*away)));
    Gold paid;
    // A stamp ahead of the server's time owes nothing (and is not set back).
    paid.awaySeconds = static_cast<std::int64_t>(std::clamp(*away, 0.0, static_cast<double>(kLongestAwaySeconds)));
    paid.gold = paid.awaySeconds * goldPerSecSinceStamp_;
    paid.told = paid.awaySeconds > kToldAfterSeconds && paid.gold > 0;
    record.addGold(paid.gold);
    timestamps::settle(record.lastTimeGetGold, now, game);
    return paid;
}

void OfflineSettlement::settled(std::int64_t roadGoldPerSecond) {
    awaiting_ = false;
    goldPerSecSinceStamp_ = roadGoldPerSecond;
}
