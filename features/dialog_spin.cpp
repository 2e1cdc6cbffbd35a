#include "features/dialog_spin.h"

#include <numeric>
#include <string>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/ui/label.h"
#include "engine/ui/tween.h"
#include "features/free_count_report.h"
#include "features/popup_reward.h"
#include "shell/ad_manager.h"
#include "shell/reduce_motion.h"
#include "shell/ui_controller.h"

using engine::Log;

std::size_t DialogSpin::pickWeighted(std::span<const std::int32_t> weights, std::int64_t r) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        sum += weights[i];
        if (sum > r) return i;
    }
    return weights.empty() ? 0 : weights.size() - 1;
}

void DialogSpin::onEnable() {
    if (!gameController) return;
    totalRate = std::accumulate(GameController::spinRate.begin(), GameController::spinRate.end(), std::int64_t{0});
    rewardGold = gameController->getHighestCarPower() * GameController::rewardRate;
    Log::info("rewardGold " + std::to_string(rewardGold));
    if (gameController->adManager)
        gameController->adManager->OnUserEarnedRewardEvent.subscribe(this, [this] { onGetFreeSpin(); });
    updateWatchTimeLabel();
    gameController->updatePlayerCurrentDEder();
}

void DialogSpin::onDisable() {
    if (gameController && gameController->adManager)
        gameController->adManager->OnUserEarnedRewardEvent.unsubscribe(this);
}

void DialogSpin::updateWatchTimeLabel() {
    if (lblDEderWatchTime) lblDEderWatchTime->text = std::to_string(MyConstant::getDEderSpinCount()) + "/5";
    if (lblFreeSpinWatchTime) lblFreeSpinWatchTime->text = std::to_string(MyConstant::getFreeSpinWatchAdCount()) + "/5";
}

std::string DialogSpin::refillText() const {
    const bool noAds = MyConstant::getFreeSpinWatchAdCount() <= 0;
    const bool noDEder = MyConstant::getDEderSpinCount() <= 0;
    if ((!noAds && !noDEder) || !gameController) return spinHint;
    const std::string left = timeLeftText(secondsToCounterRefill(*gameController));
    if (noAds && noDEder) return "No spins left today. More in " + left;
    return std::string(noAds ? "Free spins" : "DEder spins") + " are back in " + left;
}

void DialogSpin::update() {
    if (!lblRefill || !gameController) return;
    // Written again when the second or a counter changes: the time shows seconds at most.
    const RefillKey key{gameController->gameClock().nowUnixSeconds(), MyConstant::getFreeSpinWatchAdCount(),
                        MyConstant::getDEderSpinCount()};
    if (key == refillShownFor_) return;
    refillShownFor_ = key;
    lblRefill->text = refillText();
}

void DialogSpin::toast(const std::string& text) {
    if (uiController) uiController->howMessage(text);
}

void DialogSpin::getSpinWithAds() {
    if (isSprinning || !gameController) return;
    AdManager* ads = gameController->adManager;
    if (!ads || !ads->isLoaded()) {
        toast("No Ads available.");
        if (ads) ads->RequestAndLoadRewardedAd();
        return;
    }
    const std::int32_t left = MyConstant::getFreeSpinWatchAdCount();
    if (left <= 0) {
        toast(refillText());  // used up: it says when they come back
        return;
    }
    MyConstant::setFreeSpinWatchAdCount(left - 1);
    ads->rewardType = AdManager::REWARD_TYPE::SPIN;
    ads->rewardedAd->Show();
    reportFreeCounts(*gameController, *this);
}

void DialogSpin::getSpinWithDEder() {
    if (isSprinning || !gameController) return;
    auto& record = *gameController->playerData;
    if (record.totalDEder < kDEderSpinPrice) {
        toast("You don't have enough DEder!");
        return;
    }
    const std::int32_t left = MyConstant::getDEderSpinCount();
    if (left <= 0) {
        toast(refillText());
        return;
    }
    MyConstant::setDEderSpinCount(left - 1);
    reportFreeCounts(*gameController, *this);
    record.totalDEder -= kDEderSpinPrice;
    gameController->updatePlayerCurrentDEder();
    updateWatchTimeLabel();
    spin();
}

void DialogSpin::onGetFreeSpin() {
    updateWatchTimeLabel();
    spin();
    if (gameController && gameController->adManager) gameController->adManager->RequestAndLoadRewardedAd();
}

void DialogSpin::spin() {
    isSprinning = true;
    const std::int64_t r = world().random().range64(0, totalRate);
    resultIndex = static_cast<std::int32_t>(pickWeighted(GameController::spinRate, r)) + 1;
    Log::info("result: " + std::to_string(r));
    Log::info("resultIndex: " + std::to_string(resultIndex));
    if (rotationTurns) {
        // With reduced motion the wheel dims and stands still for the same time, then shows its prize.
        rotationTurns->from = 0;
        rotationTurns->to = ReduceMotion::isOn() ? 0 : 1800;
        if (ReduceMotion::isOn() && spinWheel) engine::TweenAlpha::begin(*spinWheel, 0.25f, 0.3f);
        rotationTurns->resetToBeginning();
        rotationTurns->playForward();
    } else {
        finishInitSpin();
    }
}

void DialogSpin::finishInitSpin() {
    Log::info("finishInitSpin" + MyConstant::formatFloat(static_cast<float>(resultIndex) * kSegmentDegrees));
    if (rotationStop) {
        rotationStop->to = stopAngle(resultIndex);
        rotationStop->from = ReduceMotion::isOn() ? rotationStop->to : 0;
        if (ReduceMotion::isOn() && spinWheel) engine::TweenAlpha::begin(*spinWheel, 0.25f, 1);
        rotationStop->resetToBeginning();
        rotationStop->playForward();
    } else {
        showReward();
    }
}

void DialogSpin::showReward() {
    isSprinning = false;
    if (!gameController) return;
    auto& record = *gameController->playerData;
    if (resultIndex >= 1 && resultIndex <= 10) {
        const std::int32_t level = resultIndex + 30;
        if (popupReward) popupReward->showReward(0, static_cast<float>(level));
        gameController->addVipCarToInventory(level);
    } else if (resultIndex == 11) {
        if (popupReward) popupReward->showReward(1, static_cast<float>(rewardGold));
        record.addGold(rewardGold);
        gameController->updatePlayerCurrentGold();
    } else if (resultIndex == 12) {
        const auto& rates = GameController::dederRate;
        const std::int64_t total = std::accumulate(rates.begin(), rates.end(), std::int64_t{0});
        const float amount = GameController::dederSpinReward[pickWeighted(rates, world().random().range64(0, total))];
        Log::info("dederSpinReward " + MyConstant::formatFloat(amount));
        if (popupReward) popupReward->showReward(2, amount);
        record.totalDEder += amount;
        gameController->updatePlayerCurrentDEder();
    } else {
        isSprinning = true;
        if (popupReward) popupReward->showReward(3, 0);
    }
}
