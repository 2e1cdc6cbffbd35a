/*
 * Takes a wheel spin from its payment to its prize. A paid press or an earned advert sets
 * nextKind_ and calls spin(), which draws locally or, with a server, stores a pending spin under a
 * request key and asks for the draw while the first rotation runs. finishInitSpin repeats that
 * rotation until the segment is known and then starts the stopping one; showReward drops the
 * pending spin and hands out the prize. The state they share is pending_: segment 0 means not
 * drawn yet, and its stored copy lets onEnable resume a spin after a restart.
 */
#include "features/dialog_spin.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/json_record.h"
#include "engine/core/log.h"
#include "engine/ui/label.h"
#include "engine/ui/tween.h"
#include "features/free_count_report.h"
#include "features/popup_reward.h"
#include "records/spin_draw.h"
#include "server/server_comunication.h"
#include "shell/ad_manager.h"
#include "shell/reduce_motion.h"
#include "shell/ui_controller.h"

using engine::Log;

std::size_t DialogSpin::pickWeighted(std::span<const std::int32_t> weights, std::int64_t r) {
    return spindraw::pickWeighted(weights, r);
}

namespace {

std::string accountOfLogin() {
    return ServerComunication::loginInfo ? ServerComunication::loginInfo->user.email : std::string();
}

// Gives nullopt for text that can't be continued as a spin: no JSON object, an empty kind or key,
// or a segment outside 0 to 13. Segment 0 is accepted, since it marks a spin the server has not
// answered yet. An absent field takes its default, so a record without a key fails the check,
// while one without a segment is simply asked for again.
std::optional<DialogSpin::PendingSpin> readPending(const std::string& text) {
    const auto j = engine::json::parse(text);
    if (!j.is_object()) return std::nullopt;
    DialogSpin::PendingSpin p;
    p.account = j.value("account", "");
    p.kind = j.value("kind", "");
    p.key = j.value("key", "");
    p.segment = j.value("segment", 0);
    p.deder = j.value("deder", 0.0f);
    if (p.kind.empty() || p.key.empty() || p.segment < 0 || p.segment > 13) return std::nullopt;
    return p;
}

}  // namespace

void DialogSpin::onEnable() {
    // accumulate adds in the type of its start value, so the 64-bit zero matters: with a plain 0
    // the sum would be kept in an int and could overflow.
    totalRate = std::accumulate(GameController::spinRate.begin(), GameController::spinRate.end(), std::int64_t{0});
    // Worked out once on opening, so the popup and the payment for segment 11 use the same amount.
    rewardGold = gameController->getHighestCarPower() * GameController::rewardRate;
    Log::info("rewardGold " + std::to_string(rewardGold));
    if (gameController->adManager)
        gameController->adManager->OnUserEarnedRewardEvent.subscribe(this, [this] { onGetFreeSpin(); });
    updateWatchTimeLabel();
    gameController->onBalanceChanged.subscribe(this, [this](const Balances& b) { showBalances(b); });
    gameController->updatePlayerCurrentDEder();
    // A game that draws for itself has no request to hear from or to resume.
    if (!serverDraws()) return;
    ServerComunication::onSpin.subscribe(this, [this](const SpinAnswer& a) { onSpinAnswer(a); });
    // What waits for the network goes as soon as anything gets through.
    ServerComunication::onRequestAnswered.subscribe(this, [this] {
        // With a request already out nothing more is sent, which keeps a spin to one try at a
        // time. The timer is cancelled before sending for the same reason: left running, it would
        // send the spin again beside this request.
        if (!offline_ || asking_ || !pending_) return;
        if (retryTimer_) cancelInvoke(retryTimer_);
        retryTimer_ = 0;
        sendPending();
    });
    // A spin paid before (the dialog closed, or the game ended, while it waited) goes on now.
    if (!pending_) {
        pending_ = readPending(MyConstant::getPendingSpin());
        // reset() empties the member alone; unlike dropPending it leaves the stored text
        // untouched.
        if (pending_ && pending_->account != accountOfLogin()) pending_.reset();  // another account's: it waits
    }
    if (pending_ && !asking_) {
        Log::info("DialogSpin: a paid spin goes on");
        spin();
    }
}

void DialogSpin::onDisable() {
    if (gameController) gameController->onBalanceChanged.unsubscribe(this);
    if (gameController && gameController->adManager)
        gameController->adManager->OnUserEarnedRewardEvent.unsubscribe(this);
    ServerComunication::onSpin.unsubscribe(this);
    ServerComunication::onRequestAnswered.unsubscribe(this);
    // Its answer is dropped now; the spin stays kept and goes again when the dialog shows.
    if (retryTimer_) cancelInvoke(retryTimer_);
    retryTimer_ = 0;
    // onEnable resumes a pending spin when asking_ is false, so a flag left set here would keep
    // the spin from going on.
    asking_ = false;
    turnsDone_ = false;
}

bool DialogSpin::serverDraws() const { return gameController && gameController->serverComunication; }

void DialogSpin::updateWatchTimeLabel() {
    if (lblDEderWatchTime) lblDEderWatchTime->text = std::to_string(MyConstant::getDEderSpinCount()) + "/5";
    if (lblFreeSpinWatchTime) lblFreeSpinWatchTime->text = std::to_string(MyConstant::getFreeSpinWatchAdCount()) + "/5";
}

void DialogSpin::showBalances(const Balances& balances) {
    if (lblTotalDEderInSpin) lblTotalDEderInSpin->text = MyConstant::convertDisplayDEder(balances.deder);
}

std::string DialogSpin::refillText() const {
    if (offline_ && pending_)
        return "No connection: your spin is kept and tries again by itself. You may close and come back.";
    const bool noAds = MyConstant::getFreeSpinWatchAdCount() <= 0;
    const bool noDEder = MyConstant::getDEderSpinCount() <= 0;
    // Past this line at least one kind is used up. If it is not both, noAds alone tells which one
    // to name.
    if ((!noAds && !noDEder) || !gameController) return spinHint;
    const std::string left = timeLeftText(secondsToCounterRefill(*gameController));
    if (noAds && noDEder) return "No spins left today. More in " + left;
    return std::string(noAds ? "Free spins" : "DEder spins") + " are back in " + left;
}

void DialogSpin::update() {
    if (!lblRefill || !gameController) return;
    // Written again when the second or a counter changes: the time shows seconds at most.
    const RefillKey key{gameController->gameClock().nowUnixSeconds(), MyConstant::getFreeSpinWatchAdCount(),
                        MyConstant::getDEderSpinCount(), offline_ && pending_};
    // The initial key holds second -1, which the present time doesn't equal, so the first update
    // writes the line.
    if (key == refillShownFor_) return;
    refillShownFor_ = key;
    lblRefill->text = refillText();
}

void DialogSpin::toast(const std::string& text, ToastTone tone) {
    if (uiController) uiController->howMessage(text, tone);
}

void DialogSpin::getSpinWithAds() {
    if (isSprinning || !gameController) return;
    AdManager* ads = gameController->adManager;
    if (!ads || !ads->isLoaded()) {
        toast("No Ads available.", ToastTone::Bad);
        if (ads) ads->RequestAndLoadRewardedAd();
        return;
    }
    const std::int32_t left = MyConstant::getFreeSpinWatchAdCount();
    if (left <= 0) {
        toast(refillText(), ToastTone::Note);  // used up: it says when they come back
        return;
    }
    // The watch is counted as the advert is shown; the spin itself starts later, when the reward
    // event reaches onGetFreeSpin.
    MyConstant::setFreeSpinWatchAdCount(left - 1);
    ads->rewardType = AdManager::REWARD_TYPE::SPIN;
    ads->rewardedAd->Show();
    reportFreeCounts(*gameController, *this);
}

void DialogSpin::getSpinWithDEder() {
    if (isSprinning || !gameController) return;
    auto& record = *gameController->playerData;
    if (record.totalDEder < kDEderSpinPrice) {
        toast("You don't have enough DEder!", ToastTone::Bad);
        return;
    }
    const std::int32_t left = MyConstant::getDEderSpinCount();
    if (left <= 0) {
        toast(refillText(), ToastTone::Note);
        return;
    }
    // The spin's own request counts it on the server (and pays for it there).
    MyConstant::setDEderSpinCount(left - 1);
    // The price leaves the balance at once, before the server has answered. If the spin is
    // refused, onSpinAnswer adds the same 0.5 back. The kind has to be set before spin(), which
    // copies it into the pending record.
    record.totalDEder -= kDEderSpinPrice;
    gameController->updatePlayerCurrentDEder();
    updateWatchTimeLabel();
    nextKind_ = "deder";
    spin();
}

void DialogSpin::onGetFreeSpin() {
    updateWatchTimeLabel();
    nextKind_ = "advert";
    spin();
    if (gameController && gameController->adManager) gameController->adManager->RequestAndLoadRewardedAd();
}

void DialogSpin::spin() {
    isSprinning = true;
    if (!serverDraws()) {
        const std::int64_t r = world().random().range64(0, totalRate);
        // pickWeighted counts from 0 and the segments from 1, hence the + 1. With weights 2, 3 and
        // 5 the running sums are 2, 5 and 10, so a draw of 4 lands on index 1, which is segment 2.
        resultIndex = static_cast<std::int32_t>(pickWeighted(GameController::spinRate, r)) + 1;
        Log::info("result: " + std::to_string(r));
        Log::info("resultIndex: " + std::to_string(resultIndex));
        startTurns();
        return;
    }
    // A spin that is already pending goes on under its old key; a new key would make it a second
    // spin for the server. A new one is stored before its request is sent, so a game that ends in
    // between still has the key.
    if (!pending_) {
        pending_ = PendingSpin{accountOfLogin(), nextKind_, ServerComunication::newRequestKey()};
        keepPending();
    }
    nextKind_ = "advert";
    turnsDone_ = false;
    // A known segment means the draw was answered earlier but its prize not handed out: the wheel
    // turns to that result without another request.
    if (pending_->segment != 0)
        resultIndex = pending_->segment;
    else
        sendPending();
    startTurns();
}

void DialogSpin::startTurns() {
    if (rotationTurns) {
        // With reduced motion the wheel dims and stands still for the same time, then shows its prize.
        rotationTurns->from = 0;
        // 1800 degrees are five whole turns, so the wheel ends at the angle it began with. That
        // lets finishInitSpin repeat the rotation, or start the stop from 0, without a visible
        // jump.
        rotationTurns->to = ReduceMotion::isOn() ? 0 : 1800;
        if (ReduceMotion::isOn() && spinWheel) engine::TweenAlpha::begin(*spinWheel, 0.25f, 0.3f);
        rotationTurns->resetToBeginning();
        rotationTurns->playForward();
    } else {
        // With no rotation to wait for, the turning counts as over at once. If the server has
        // still to answer, finishInitSpin just notes this in turnsDone_, and onSpinAnswer finishes
        // the spin.
        finishInitSpin();
    }
}

void DialogSpin::sendPending() {
    if (!pending_ || !gameController || !gameController->serverComunication) return;
    asking_ = true;
    gameController->serverComunication->spin(pending_->kind, pending_->key).start(*this);
}

// Called when a spin is created, with segment 0, and again once its draw is known. The field names
// must match those in readPending.
void DialogSpin::keepPending() {
    if (!pending_) return;
    nlohmann::json j{{"account", pending_->account},
                     {"kind", pending_->kind},
                     {"key", pending_->key},
                     {"segment", pending_->segment},
                     {"deder", pending_->deder}};
    MyConstant::setPendingSpin(j.dump());
}

// The stored copy has to go together with the member: left behind, it would be resumed at a later
// opening and its prize given again.
void DialogSpin::dropPending() {
    pending_.reset();
    offline_ = false;
    retryDelay_ = 0;
    MyConstant::setPendingSpin("");
}

void DialogSpin::onSpinAnswer(const SpinAnswer& answer) {
    // Without a pending spin and a request on its way, the answer has nothing to settle and is
    // ignored.
    if (!pending_ || !asking_) return;
    asking_ = false;
    if (!answer.answered) {
        // No answer is no refusal: the server may have drawn it. The same key asks again.
        offline_ = true;
        // The waits are 1, 2, 4 and then 8 seconds: the delay doubles until std::min holds it at
        // kLongestRetrySeconds.
        retryDelay_ = retryDelay_ == 0 ? 1 : std::min(retryDelay_ * 2, kLongestRetrySeconds);
        Log::info("DialogSpin: no answer; the spin goes again in " + MyConstant::formatFloat(retryDelay_) + " s");
        retryTimer_ = invoke(
            [this] {
                retryTimer_ = 0;
                sendPending();
            },
            retryDelay_);
        return;
    }
    offline_ = false;
    retryDelay_ = 0;
    // A negative count leaves the local counter as it is, while 0 is a real count and is stored.
    if (answer.freespincount >= 0) MyConstant::setFreeSpinWatchAdCount(answer.freespincount);
    if (answer.xcoinspincount >= 0) MyConstant::setDEderSpinCount(answer.xcoinspincount);
    updateWatchTimeLabel();
    if (!answer.drawn) {
        // Refused: the server took nothing, so the game gives back the DEder it took on the press.
        const bool paid = pending_->kind == "deder";
        // The kind is read before this call, which empties pending_. Spins of the other kinds took
        // no DEder, so nothing is given back for them.
        dropPending();
        if (paid && gameController) {
            gameController->playerData->totalDEder += kDEderSpinPrice;
            gameController->updatePlayerCurrentDEder();
        }
        isSprinning = false;
        turnsDone_ = false;
        if (rotationTurns) rotationTurns->stop();
        toast(answer.message.empty() ? "The spin could not be made." : answer.message, ToastTone::Bad);
        return;
    }
    pending_->segment = answer.resultIndex;
    pending_->deder = answer.deder;
    // Stored before the wheel stops, so that closing the dialog from here on replays this draw and
    // doesn't ask for it again.
    keepPending();
    resultIndex = answer.resultIndex;
    Log::info("resultIndex: " + std::to_string(resultIndex));
    // A wheel with a rotation picks the segment up when its current turns end. Without one nothing
    // else would call finishInitSpin again, so the answer does it.
    if (turnsDone_ && !rotationTurns) finishInitSpin();
}

void DialogSpin::finishInitSpin() {
    if (serverDraws() && pending_ && pending_->segment == 0) {
        // The server has not answered yet: the wheel turns on meanwhile.
        turnsDone_ = true;
        if (rotationTurns) {
            rotationTurns->resetToBeginning();
            rotationTurns->playForward();
        }
        return;
    }
    turnsDone_ = false;
    Log::info("finishInitSpin" + MyConstant::formatFloat(static_cast<float>(resultIndex) * kSegmentDegrees));
    if (rotationStop) {
        rotationStop->to = stopAngle(resultIndex);
        // The target is the middle of the segment, away from its borders: segment 1 stops near
        // 13.8 degrees and segment 13 near 346.2. With reduced motion both ends are equal, so the
        // wheel stands at its result at once and fades back in.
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
    auto& record = *gameController->playerData;
    // The server's draw is handed out once: from here the spin is no longer pending.
    const std::optional<PendingSpin> drawn = pending_;
    // The copy in drawn outlives this call; segment 12 still needs its DEder amount below.
    if (pending_) dropPending();
    if (resultIndex >= 1 && resultIndex <= 10) {
        // Segments 1 to 10 give the levels 31 to 40, so segment 4 gives a car of level 34.
        const std::int32_t level = resultIndex + 30;
        if (popupReward) popupReward->showReward(0, static_cast<float>(level));
        gameController->addVipCarToInventory(level);
    } else if (resultIndex == 11) {
        if (popupReward) popupReward->showReward(1, static_cast<float>(rewardGold));
        record.addGold(rewardGold);
        gameController->updatePlayerCurrentGold();
    } else if (resultIndex == 12) {
        float amount = drawn ? drawn->deder : 0;
        // Without a server's draw the amount is picked here. The index found in dederRate is used
        // in dederSpinReward, so the two tables must match entry for entry.
        if (!drawn) {
            const auto& rates = GameController::dederRate;
            const std::int64_t total = std::accumulate(rates.begin(), rates.end(), std::int64_t{0});
            amount = GameController::dederSpinReward[pickWeighted(rates, world().random().range64(0, total))];
        }
        Log::info("dederSpinReward " + MyConstant::formatFloat(amount));
        if (popupReward) popupReward->showReward(2, amount);
        record.totalDEder += amount;
        gameController->updatePlayerCurrentDEder();
    } else {
        // Segment 13 pays with another spin. The flag goes back up so that both spin buttons
        // refuse a press until the extra spin has run.
        isSprinning = true;
        // The extra spin is the server's to draw too: kept from now, so that it is not lost either.
        nextKind_ = "again";
        if (serverDraws()) {
            // The next spin() finds this record and uses its key instead of making a new one.
            pending_ = PendingSpin{accountOfLogin(), "again", ServerComunication::newRequestKey()};
            keepPending();
        }
        if (popupReward) popupReward->showReward(3, 0);
    }
}
