// The time side of the hub: asking the time service until an answer is
// trusted, and the settlement of the time away it brings. The rules are
// ServerTimeAnchor's, OfflineSettlement's and VipCarTicks'.
#include <algorithm>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "core/time_stamps.h"
#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "shell/ui_controller.h"

using engine::Log;

GameController::OfflineDEder GameController::addOfflineDEder() {
    const auto seconds = serverSeconds();
    if (!seconds) return {};
    const OfflineDEder offline =
        VipCarTicks::payTimeAway(*playerData, MyConstant::UnixTimeStampToDateTime(*seconds), gameClock());
    verifyVipCarLifeTime();
    Log::info("**** totalDEderOffline: " + MyConstant::formatFloat(offline.paid));
    return offline;
}

engine::AnchoredClock GameController::gameClock() const { return timeAnchor_.clock(world().clock()); }

std::optional<std::int64_t> GameController::serverSeconds() const {
    std::int64_t seconds = 0;
    if (!engine::parseInteger(unixTimeString, seconds)) return std::nullopt;
    return seconds;
}

void GameController::beginTimeAway() {
    timeAway_.begin(getTotalGoldPerSec());
    timeAnchor_.holdUntilAnswered(world().clock(), timestamps::newestMicros(*playerData, world().clock()));
    askForTime();
}

void GameController::askForTime() {
    if (!serverComunication) return;
    timeRequest_.emplace(serverComunication->getRealTime());
    timeRequest_->start(*this);
}

void GameController::askForTimeLater(bool networkDown) {
    if (!timeAway_.awaiting()) return;  // settled already: the next return from pause asks again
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
    if (!timeAway_.awaiting() || !timeNetworkDown_ || !timeRetry_ || inFlight) return;
    cancelInvoke(timeRetry_);
    timeRetry_ = 0;
    askForTime();
}

void GameController::onGetRealTime(const std::string& timeString, bool success) {
    Log::info(std::string("onGetRealTime ") + (success ? "True" : "False") + "  " + timeString);
    const auto& device = world().clock();
    const auto seconds = timeAnchor_.trust(timeString, timestamps::newestMicros(*playerData, device), device);
    if (!seconds) {
        askForTimeLater(!success);
        return;
    }
    unixTimeString = timeString;
    const std::int64_t correction = timeAnchor_.adopt(*seconds, device);
    vipCars_.placeMadeWhileAwaiting(playerData->listVIPCar, correction, gameClock());
    calculateOfflineValue();
}

void GameController::calculateOfflineValue() {
    const auto seconds = serverSeconds();
    if (!seconds) return;
    const OfflineSettlement::Gold gold =
        timeAway_.settleGold(*playerData, MyConstant::UnixTimeStampToDateTime(*seconds), gameClock());
    if (gold.told && uiController) uiController->showDialogGoldOffline(gold.gold);
    Log::info("Total Gold get from offline: " + MyConstant::formatFloat(static_cast<float>(gold.gold)));
    checkCarOnRoadToEnableGetBackButton();
    const OfflineDEder deder = addOfflineDEder();
    // The popup also tells of the DEder the VIP cars earned meanwhile, or of it alone.
    if (deder.paid > 0 && uiController) {
        if (gold.told)
            uiController->showDialogGoldOfflineDEder(deder.paid);
        else if (deder.longestAwaySeconds > OfflineSettlement::kToldAfterSeconds)
            uiController->showDialogDEderOffline(deder.paid);
    }
    // Settled: from here on the ticks stamp the trusted time.
    timeAway_.settled(getTotalGoldPerSec());
    timeBackoff_ = 0;
    timeNetworkDown_ = false;
    if (timeRetry_) cancelInvoke(timeRetry_);
    timeRetry_ = 0;
    // The balances on screen follow at once, not at the next tick.
    updatePlayerCurrentGold();
    updatePlayerCurrentDEder();
    saveData("Add Offline Gold");
}
