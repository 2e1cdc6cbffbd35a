#include "core/vip_car_ticks.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/time_stamps.h"
#include "engine/core/log.h"
#include "records/balance.h"

using engine::Log;

float VipCarTicks::sixDecimalRate(float dederPerSecond) {
    // Halves go to the even neighbour: the default rounding mode.
    return std::nearbyint(dederPerSecond * 1'000'000.0f) / 1'000'000.0f;
}

std::int64_t VipCarTicks::lifeTimeInSeconds(std::int32_t carID) {
    return carID >= 31 && carID <= 40 ? balance::vipLifeTimeInSeconds[static_cast<std::size_t>(carID - 31)] : 0;
}

VipCarAttribute VipCarTicks::make(std::string uniqueID, std::int32_t carID, const engine::DeviceClock& game,
                                  bool awaiting) {
    VipCarAttribute car;
    car.uniqueID = std::move(uniqueID);
    car.carID = carID;
    car.dederPerSecond = 0.00009f;
    car.lifeTimeInSeconds = lifeTimeInSeconds(carID);
    car.createdTime = tickstamp::now(game);
    if (awaiting)
        madeWhileAwaiting_.push_back({car.uniqueID, car.createdTime});
    else
        car.lastGetDEderTime = car.createdTime;
    return car;
}

void VipCarTicks::placeMadeWhileAwaiting(std::vector<VipCarAttribute>& cars, std::int64_t correctionMicros,
                                         const engine::DeviceClock& game) {
    for (const auto& made : madeWhileAwaiting_) {
        auto it = std::find_if(cars.begin(), cars.end(), [&](const VipCarAttribute& car) {
            return car.uniqueID == made.uniqueID && car.createdTime == made.createdTime;
        });
        if (it == cars.end()) continue;
        if (const auto created = tickstamp::read(it->createdTime, game))
            it->createdTime = tickstamp::write({created->unixMicros + correctionMicros, DateTimeKind::Local});
    }
    madeWhileAwaiting_.clear();
}

float VipCarTicks::tickSeconds(const VipCarAttribute& car, const engine::DeviceClock& game, bool awaiting) {
    // Before a trusted time a tick pays its 3 s and moves the stamp on by as much.
    if (awaiting) return 3;
    const auto from = tickstamp::read(car.lastGetDEderTime, game);
    if (!from) return 3;
    // With one, a tick pays the car's time since its stamp, and none past the car's end: the first
    // tick after a car is made or time away is settled would otherwise pay time it never earned,
    // which the server does not pay either. A tick's own jitter is let through, not a second tick.
    std::int64_t until = game.nowUnixMicros();
    if (const auto created = tickstamp::read(car.createdTime, game))
        until = std::min(until, created->unixMicros + car.lifeTimeInSeconds * 1'000'000);
    const double seconds = static_cast<double>(until - from->unixMicros) / 1e6;
    return static_cast<float>(std::clamp(seconds, 0.0, 3.5));
}

float VipCarTicks::tick(PlayerData& record, const engine::DeviceClock& game, bool awaiting) {
    float perCar = 0;
    for (auto& car : record.listVIPCar) {
        perCar = sixDecimalRate(car.dederPerSecond) * tickSeconds(car, game, awaiting);
        record.totalDEder += perCar;
        if (awaiting)
            timestamps::moveOn(car.lastGetDEderTime, timestamps::kTickMicros, game);
        else
            timestamps::advance(car.lastGetDEderTime, {game.nowUnixMicros(), DateTimeKind::Local}, game);
    }
    return perCar;
}

std::vector<std::int32_t> VipCarTicks::dropExpired(std::vector<VipCarAttribute>& cars,
                                                   const engine::DeviceClock& game) {
    const DateTime now{game.nowUnixMicros(), DateTimeKind::Local};
    std::vector<std::int32_t> expired;
    std::erase_if(cars, [&](const VipCarAttribute& car) {
        const auto created = tickstamp::read(car.createdTime, game);
        const double seconds = created ? tickstamp::secondsBetween(*created, now) : 0;
        const auto elapsed = static_cast<std::int32_t>(
            std::clamp(std::trunc(seconds), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
        if (elapsed < car.lifeTimeInSeconds) return false;
        Log::info("***Remove Expired Vip Car: " + car.uniqueID);
        expired.push_back(car.carID);
        return true;
    });
    return expired;
}

VipCarTicks::OfflineDEder VipCarTicks::payTimeAway(PlayerData& record, const DateTime& now,
                                                   const engine::DeviceClock& game) {
    OfflineDEder offline;
    for (auto& car : record.listVIPCar) {
        // A stamp ahead of now owes nothing, and one that does not read (a car
        // made before the time was known, already paid by the ticks) neither.
        double away = std::max(0.0, timestamps::roundedSecondsSince(car.lastGetDEderTime, now, game).value_or(0));
        // A car earns only while it lives: the server pays none of the time after its end either.
        const double overdue = timestamps::roundedSecondsSince(car.createdTime, now, game).value_or(0) -
                               static_cast<double>(car.lifeTimeInSeconds);
        if (overdue > 0) away = std::max(0.0, away - overdue);
        const float earned = static_cast<float>(away) * sixDecimalRate(car.dederPerSecond);
        record.totalDEder += earned;
        offline.paid += earned;
        offline.longestAwaySeconds = std::max(offline.longestAwaySeconds, away);
        // Paid up to now: a second time answer before the next tick pays only what came after.
        timestamps::settle(car.lastGetDEderTime, now, game);
    }
    return offline;
}
