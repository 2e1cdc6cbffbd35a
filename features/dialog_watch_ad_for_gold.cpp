/*
 * Gives gold for a watched advert, as long as the stored counter has watches left. onEnable sets
 * the label and the button by whether an advert is loaded, and requests one if not. watchAds takes
 * one watch off the counter, reports the counts and shows the advert; the gold comes later, when
 * the reward event runs earnedReward. Meanwhile update shows the time to the refill once the
 * counter is used up.
 */
#include "features/dialog_watch_ad_for_gold.h"

#include <string>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/ui/label.h"
#include "features/free_count_report.h"
#include "shell/ad_manager.h"
#include "shell/ui_controller.h"
#include "shell/ui_scale_animation.h"

namespace {
std::string watchesLeft() { return std::to_string(MyConstant::getNoGoldWatchAdCount()) + "/10"; }
}  // namespace

void DialogWatchAdForGold::onEnable() {
    AdManager* ads = gameController->adManager;
    if (!ads) return;
    ads->OnUserEarnedRewardEvent.subscribe(this, [this] { earnedReward(); });
    const bool ready = ads->isLoaded();
    if (lblWatchTime) lblWatchTime->text = ready ? watchesLeft() : "No Ads";
    if (btnWatchAdActive) btnWatchAdActive->setActive(ready && MyConstant::getNoGoldWatchAdCount() != 0);
    if (!ready) ads->RequestAndLoadRewardedAd();
}

void DialogWatchAdForGold::onDisable() {
    if (gameController && gameController->adManager)
        gameController->adManager->OnUserEarnedRewardEvent.unsubscribe(this);
}

void DialogWatchAdForGold::update() {
    if (!lblRefill || !gameController) return;
    // Written again when the second or the counter changes: the time shows seconds at most.
    const std::int64_t second = gameController->gameClock().nowUnixSeconds();
    const std::int32_t left = MyConstant::getNoGoldWatchAdCount();
    // The counter is compared as well as the second, so a refill hides the line without waiting
    // for the clock to move on.
    if (second == refillShownFor_ && left == countShownFor_) return;
    refillShownFor_ = second;
    countShownFor_ = left;
    const bool usedUp = left <= 0;
    lblRefill->gameObject().setActive(usedUp);
    if (usedUp) lblRefill->text = "More adverts in " + timeLeftText(secondsToCounterRefill(*gameController));
}

void DialogWatchAdForGold::watchAds() {
    AdManager* ads = gameController->adManager;
    const std::int32_t left = MyConstant::getNoGoldWatchAdCount();
    if (!ads || !ads->isLoaded() || left <= 0) return;
    // Lowered before the report, so that the new count is in place when it is made.
    MyConstant::setNoGoldWatchAdCount(left - 1);
    reportFreeCounts(*gameController, *this);
    ads->rewardType = AdManager::REWARD_TYPE::NO_GOLD;
    ads->rewardedAd->Show();
}

void DialogWatchAdForGold::earnedReward() {
    if (lblWatchTime) lblWatchTime->text = watchesLeft();
    // Worked out once, so the balance and the message agree: a highest power of 50 at a rate of 10
    // would give 500 gold.
    const std::int64_t gold = gameController->getHighestCarPower() * GameController::rewardRate;
    gameController->playerData->addGold(gold);
    if (gameController->uiController)
        gameController->uiController->howMessage("You've got " + MyConstant::convertDisplayGold(gold) + " Gold",
                                                 ToastTone::Good);
    gameController->updatePlayerCurrentGold();
    if (gameController->adManager) gameController->adManager->RequestAndLoadRewardedAd();
}

void DialogWatchAdForGold::close() { UIScaleAnimation::closeDialog(&gameObject()); }
