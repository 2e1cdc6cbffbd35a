// The time side of the hub: the trusted server time, the stamps the ticks
// leave, and the settlement of the time away.
//
// Every start and every return from pause asks the time service. Until an
// answer is trusted the game plays on, but the ticks move the paid-up-to
// stamps only by the seconds they pay and never to a clock's reading, so the
// answer settles the time away once, whatever the device's clock says.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "records/tick_stamp.h"
#include "shell/ui_controller.h"

using engine::Log;

namespace {

// Seconds from a stored stamp to `now`, rounded to whole seconds (halves to
// even); nothing when the stamp does not read.
std::optional<double> roundedSecondsSince(const std::string& stamp, const DateTime& now,
                                          const engine::DeviceClock& clock) {
    const auto from = tickstamp::read(stamp, clock);
    if (!from) return std::nullopt;
    return std::nearbyint(tickstamp::secondsBetween(*from, now));
}

// A stamp this little ahead of a trusted time is the rounding of the two
// clocks (the answer has whole seconds); it stays where it is.
constexpr std::int64_t kStampToleranceMicros = 2'000'000;
// An answer earlier than the stamps is still believed when the device's clock
// agrees with it this closely: then the stamps were written on a wrong clock.
constexpr std::int64_t kClocksAgreeMicros = 120'000'000;
constexpr std::int64_t kTickMicros = 3'000'000;

// A paid-up-to stamp moves on to `to`, never back; one that does not read is replaced.
void advanceStamp(std::string& stamp, const DateTime& to, const engine::DeviceClock& clock) {
    const auto from = tickstamp::read(stamp, clock);
    if (!from || from->unixMicros < to.unixMicros) stamp = tickstamp::write(to);
}

// Without a trusted time a tick moves a stamp on by exactly what it paid; an
// unknown stamp stays unknown.
void moveStampOn(std::string& stamp, std::int64_t micros, const engine::DeviceClock& clock) {
    if (const auto from = tickstamp::read(stamp, clock))
        stamp = tickstamp::write({from->unixMicros + micros, DateTimeKind::Local});
}

// After a settlement a stamp stands for the trusted `now`, unless it is only
// the clocks' rounding ahead of it.
void settleStamp(std::string& stamp, const DateTime& now, const engine::DeviceClock& clock) {
    const auto at = tickstamp::read(stamp, clock);
    if (at && at->unixMicros > now.unixMicros && at->unixMicros <= now.unixMicros + kStampToleranceMicros) return;
    stamp = tickstamp::write(now);
}

}  // namespace

void GameController::stampGoldTick(std::int64_t goldPerSecond) {
    if (awaitingTime_) {
        moveStampOn(playerData->lastTimeGetGold, kTickMicros, world().clock());
        return;
    }
    advanceStamp(playerData->lastTimeGetGold, {gameClock().nowUnixMicros(), DateTimeKind::Local}, world().clock());
    goldPerSecSinceStamp_ = goldPerSecond;
}

void GameController::stampDEderTick(VipCarAttribute& car) {
    if (awaitingTime_)
        moveStampOn(car.lastGetDEderTime, kTickMicros, world().clock());
    else
        advanceStamp(car.lastGetDEderTime, {gameClock().nowUnixMicros(), DateTimeKind::Local}, world().clock());
}

float GameController::dederTickSeconds(const VipCarAttribute& car) const {
    // Before a trusted time a tick pays its 3 s and moves the stamp on by as much.
    if (awaitingTime_) return 3;
    const auto from = tickstamp::read(car.lastGetDEderTime, world().clock());
    if (!from) return 3;
    // With one, a tick pays the car's time since its stamp, and none past the car's end: the first
    // tick after a car is made or time away is settled would otherwise pay time it never earned,
    // which the server does not pay either. A tick's own jitter is let through, not a second tick.
    std::int64_t until = gameClock().nowUnixMicros();
    if (const auto created = tickstamp::read(car.createdTime, world().clock()))
        until = std::min(until, created->unixMicros + car.lifeTimeInSeconds * 1'000'000);
    const double seconds = static_cast<double>(until - from->unixMicros) / 1e6;
    return static_cast<float>(std::clamp(seconds, 0.0, 3.5));
}

void GameController::stampNewVipCar(VipCarAttribute& car) {
    car.createdTime = tickstamp::now(gameClock());
    if (awaitingTime_) {
        // Paid by the ticks from now on; its creation is put right once the time is known.
        carsMadeWhileAwaiting_.push_back({car.uniqueID, car.createdTime});
        return;
    }
    car.lastGetDEderTime = car.createdTime;
}

GameController::OfflineDEder GameController::addOfflineDEder() {
    OfflineDEder offline;
    const auto seconds = serverSeconds();
    if (!seconds) return offline;
    const DateTime now = MyConstant::UnixTimeStampToDateTime(*seconds);
    for (auto& car : playerData->listVIPCar) {
        // A stamp ahead of now owes nothing, and one that does not read (a car
        // made before the time was known, already paid by the ticks) neither.
        double away = std::max(0.0, roundedSecondsSince(car.lastGetDEderTime, now, world().clock()).value_or(0));
        // A car earns only while it lives: the server pays none of the time after its end either.
        const double overdue = roundedSecondsSince(car.createdTime, now, world().clock()).value_or(0) -
                               static_cast<double>(car.lifeTimeInSeconds);
        if (overdue > 0) away = std::max(0.0, away - overdue);
        const float earned = static_cast<float>(away) * sixDecimalRate(car.dederPerSecond);
        playerData->totalDEder += earned;
        offline.paid += earned;
        offline.longestAwaySeconds = std::max(offline.longestAwaySeconds, away);
        // Paid up to now: a second time answer before the next tick pays only what came after.
        settleStamp(car.lastGetDEderTime, now, world().clock());
    }
    verifyVipCarLifeTime();
    Log::info("**** totalDEderOffline: " + MyConstant::formatFloat(offline.paid));
    return offline;
}

engine::AnchoredClock GameController::gameClock() const {
    return {world().clock(), serverTimeAnchor ? serverTimeAnchor : provisionalAnchor_};
}

std::optional<std::int64_t> GameController::serverSeconds() const {
    std::int64_t seconds = 0;
    if (!engine::parseInteger(unixTimeString, seconds)) return std::nullopt;
    return seconds;
}

void GameController::beginTimeAway() {
    // The road as it was left earns the time away; a time away not settled yet
    // keeps the road it began with.
    if (!gameLoaded_ || !awaitingTime_) goldPerSecSinceStamp_ = getTotalGoldPerSec();
    awaitingTime_ = true;
    if (!serverTimeAnchor && !provisionalAnchor_) {
        const std::int64_t device = world().clock().nowUnixMicros();
        provisionalAnchor_ =
            engine::AnchoredClock::anchorNow(world().clock(), std::min(newestStampMicros().value_or(device), device));
    }
    askForTime();
}

void GameController::askForTime() {
    if (!serverComunication) return;
    timeRequest_.emplace(serverComunication->getRealTime());
    timeRequest_->start(*this);
}

void GameController::askForTimeLater(bool networkDown) {
    if (!awaitingTime_) return;  // settled already: the next return from pause asks again
    timeNetworkDown_ = networkDown;
    timeBackoff_ = timeBackoff_ == 0 ? 1 : std::min(timeBackoff_ * 2, kLongestTimeBackoff);
    if (timeRetry_) cancelInvoke(timeRetry_);
    Log::info("The time is asked again in " + std::to_string(static_cast<int>(timeBackoff_)) + " s");
    timeRetry_ = invoke(
        [this] {
            timeRetry_ = 0;
            askForTime();
        },
        timeBackoff_);
}

void GameController::onRequestAnswered() {
    // The network is back: a time request that failed on it goes at once.
    const bool inFlight = timeRequest_ && timeRequest_->state() != ServerComunication::RequestTask::State::Finished;
    if (!awaitingTime_ || !timeNetworkDown_ || !timeRetry_ || inFlight) return;
    cancelInvoke(timeRetry_);
    timeRetry_ = 0;
    askForTime();
}

std::optional<std::int64_t> GameController::newestStampMicros() const {
    std::optional<std::int64_t> newest;
    auto consider = [&](const std::string& stamp) {
        if (const auto t = tickstamp::read(stamp, world().clock()); t && (!newest || t->unixMicros > *newest))
            newest = t->unixMicros;
    };
    consider(playerData->lastTimeGetGold);
    for (const auto& car : playerData->listVIPCar) consider(car.lastGetDEderTime);
    return newest;
}

std::optional<std::int64_t> GameController::trustedSeconds(const std::string& timeString) const {
    if (timeString.empty()) return std::nullopt;
    // Whole seconds within the years a time stamp can hold (0001 to 9999).
    std::int64_t seconds = 0;
    if (!engine::parseInteger(timeString, seconds) || seconds < -62'135'596'800 || seconds > 253'402'300'799) {
        Log::warning("The time service's answer is not a whole number of seconds; nothing settled");
        return std::nullopt;
    }
    // A service answering 0, or a clock reset to 1970.
    if (seconds < kEarliestServerTime) {
        Log::warning("The time service's answer is before the game existed; nothing settled");
        return std::nullopt;
    }
    const std::int64_t micros = seconds * 1'000'000;
    const auto newest = newestStampMicros();
    if (newest && micros < *newest - kStampToleranceMicros) {
        if (std::abs(micros - world().clock().nowUnixMicros()) > kClocksAgreeMicros) {
            Log::warning("The time service's answer is earlier than the last time stamp; nothing settled");
            return std::nullopt;
        }
        Log::warning("The time stamps are ahead of both the time service and the device; they start again from now");
    }
    return seconds;
}

void GameController::placeCarsMadeWhileAwaiting(std::int64_t correctionMicros) {
    for (const auto& made : carsMadeWhileAwaiting_) {
        auto& cars = playerData->listVIPCar;
        auto it = std::find_if(cars.begin(), cars.end(), [&](const VipCarAttribute& car) {
            return car.uniqueID == made.uniqueID && car.createdTime == made.createdTime;
        });
        if (it == cars.end()) continue;
        if (const auto created = tickstamp::read(it->createdTime, world().clock()))
            it->createdTime = tickstamp::write({created->unixMicros + correctionMicros, DateTimeKind::Local});
    }
    carsMadeWhileAwaiting_.clear();
}

void GameController::onGetRealTime(const std::string& timeString, bool success) {
    Log::info(std::string("onGetRealTime ") + (success ? "True" : "False") + "  " + timeString);
    const auto seconds = trustedSeconds(timeString);
    if (!seconds) {
        askForTimeLater(!success);
        return;
    }
    const std::int64_t micros = *seconds * 1'000'000;
    const std::int64_t correction = micros - gameClock().nowUnixMicros();
    unixTimeString = timeString;
    serverTimeAnchor = engine::AnchoredClock::anchorNow(world().clock(), micros);
    placeCarsMadeWhileAwaiting(correction);
    calculateOfflineValue();
}

void GameController::calculateOfflineValue() {
    const auto seconds = serverSeconds();
    if (!seconds) return;
    const DateTime now = MyConstant::UnixTimeStampToDateTime(*seconds);
    const std::string nowStamp = tickstamp::write(now);
    const auto& clock = world().clock();
    PlayerData& record = *playerData;

    Log::info("playerData.lastTimeGetGold " + record.lastTimeGetGold);
    // No car was earning, or nothing was ever paid: nothing is owed up to now.
    if (goldPerSecSinceStamp_ == 0 || record.lastTimeGetGold.empty()) settleStamp(record.lastTimeGetGold, now, clock);
    Log::info("currentTime " + tickstamp::toText(now, clock));
    auto away = roundedSecondsSince(record.lastTimeGetGold, now, clock);
    if (!away) {
        // A stamp that does not read owes nothing; it starts again from now.
        Log::warning("lastTimeGetGold does not read as a time stamp; counted from now");
        record.lastTimeGetGold = nowStamp;
        away = 0.0;
    }
    Log::info("Difference: " + std::to_string(static_cast<long long>(*away)));
    // A stamp ahead of the server's time owes nothing (and is not set back).
    const auto awaySeconds = static_cast<std::int64_t>(std::clamp(*away, 0.0, 10800.0));
    const std::int64_t gold = awaySeconds * goldPerSecSinceStamp_;
    record.addGold(gold);
    const bool popupShown = awaySeconds > 60 && gold > 0;
    if (popupShown && uiController) uiController->showDialogGoldOffline(gold);
    Log::info("Total Gold get from offline: " + MyConstant::formatFloat(static_cast<float>(gold)));
    settleStamp(record.lastTimeGetGold, now, clock);
    checkCarOnRoadToEnableGetBackButton();
    const OfflineDEder deder = addOfflineDEder();
    // The popup also tells of the DEder the VIP cars earned meanwhile, or of it alone.
    if (deder.paid > 0 && uiController) {
        if (popupShown)
            uiController->showDialogGoldOfflineDEder(deder.paid);
        else if (deder.longestAwaySeconds > 60)
            uiController->showDialogDEderOffline(deder.paid);
    }
    // Settled: from here on the ticks stamp the trusted time.
    awaitingTime_ = false;
    timeBackoff_ = 0;
    timeNetworkDown_ = false;
    if (timeRetry_) cancelInvoke(timeRetry_);
    timeRetry_ = 0;
    goldPerSecSinceStamp_ = getTotalGoldPerSec();
    // The balances on screen follow at once, not at the next tick.
    updatePlayerCurrentGold();
    updatePlayerCurrentDEder();
    saveData("Add Offline Gold");
}
