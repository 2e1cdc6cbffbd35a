/*
 * Runs the automatic login when the scene starts and drives the connecting overlay around it. The
 * answer goes to the sign-in form, which calls back here to retry later, show a final failure,
 * fall back to the stored credential or uncover the forms. What was sent, the retry timer and its
 * delay are kept between those calls.
 */
#include "login/login_scene_manager.h"

#include <algorithm>
#include <limits>

#include "core/my_constant.h"
#include "core/save_data.h"
#include "engine/ads/ad_sdk.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/label.h"
#include "login/group_signin.h"
#include "login/pending_credential.h"
#include "server/server_comunication.h"
#include "shell/toast_message.h"

void LoginSceneManager::start() {
    if (auto& keepAwake = MyConstant::platform().keepScreenAwake) keepAwake(true);
    if (auto* obj = world().findWithTag(MyConstant::TAG_SERVER_COMUNICATION))
        serverComunication = obj->getComponent<ServerComunication>();
    engine::AdSdk::initialize(world(), [] {});
    // These are static and outlive the scene, so the last session's records are dropped before a
    // new login can begin.
    ServerComunication::loginInfo.reset();
    ServerComunication::topDEderInfo.reset();
    ServerComunication::totalCarStatistic.reset();
    ServerComunication::onlinePlayerData.reset();

    if (MyConstant::getSecure(MyConstant::KEY_TOKEN).empty()) {
        if (dialogConnecting) dialogConnecting->setActive(false);
    } else {
        startAutomaticLogin();
    }
    if (fadeInObject) fadeInObject->setActive(true);
    if (showExtraServerMessage) {
        // Cleared as it is used, so the message shows once and not again on the next visit to this
        // scene.
        showExtraServerMessage = false;
        showMessage(extraServerMessage, ToastTone::Note);
    }
}

void LoginSceneManager::showMessage(const std::string& msg, ToastTone tone) {
    if (toastMessage) toastMessage->show(msg, tone);
}

void LoginSceneManager::startAutomaticLogin() {
    if (dialogConnecting) dialogConnecting->setActive(true);
    if (connectionFailed) connectionFailed->setActive(false);
    // One at a time: a retry pressed while one is on its way waits for it.
    if (login_ && login_->state() == ServerComunication::RequestTask::State::Waiting) return;
    // The sign-in form hears the answer through its subscription.
    if (!serverComunication) return;
    // A change whose answer never came may have been made: its credential first.
    sent_ = PendingCredential::stored();
    const auto pending = PendingCredential::insteadOf(sent_);
    // Remembered for tryStoredInstead, which has something to fall back to only if a pending
    // credential was sent.
    sentPending_ = pending.has_value();
    if (pending) sent_ = *pending;
    login_ = serverComunication->fastLogin(sent_);
    login_->start(*this);
}

// True tells the sign-in form that the refusal is handled, so it shows no error and keeps the
// token. The pending credential is cleared before the restart; otherwise startAutomaticLogin could
// pick it again.
bool LoginSceneManager::tryStoredInstead() {
    if (!sentPending_) return false;
    engine::Log::info("The changed login was never made; logging in with the one stored before");
    PendingCredential::clear();
    sentPending_ = false;
    startAutomaticLogin();
    return true;
}

void LoginSceneManager::showFailed(const std::string& reason) {
    if (dialogConnecting) dialogConnecting->setActive(true);
    if (connectionFailed) connectionFailed->setActive(true);
    if (lblConnectionFailed) lblConnectionFailed->text = reason;
    // Hidden by default; automaticLoginUnreachable turns it on afterwards if a local save exists,
    // so that call must come second.
    if (btnPlayOffline) btnPlayOffline->setActive(false);
}

void LoginSceneManager::automaticLoginUnreachable() {
    showFailed(ServerComunication::kNetworkError);
    if (btnPlayOffline) btnPlayOffline->setActive(SaveData::localGameOf(sent_.email) != nullptr);
    // Delays in seconds run 1, 2, 4, 8, 16, 32, then 60, because 64 is capped.
    backoff_ = backoff_ == 0 ? 1 : std::min(backoff_ * 2, 60.0f);
    if (retryTimer_) cancelInvoke(retryTimer_);
    retryTimer_ = invoke(
        [this] {
            // Zero means no retry is scheduled; the timer has fired, so its handle must not be
            // cancelled later.
            retryTimer_ = 0;
            startAutomaticLogin();
        },
        backoff_);
}

// Schedules nothing: after this the overlay waits for the player.
void LoginSceneManager::automaticLoginFailed(const std::string& reason) {
    if (retryTimer_) cancelInvoke(retryTimer_);
    retryTimer_ = 0;
    showFailed(reason);
}

// The delay is kept: pressing retry during an 8 second wait, and failing again, leads to a wait of
// 16.
void LoginSceneManager::retryAutomaticLogin() {
    if (retryTimer_) cancelInvoke(retryTimer_);
    retryTimer_ = 0;
    startAutomaticLogin();
}

void LoginSceneManager::showSignInForms() {
    if (retryTimer_) cancelInvoke(retryTimer_);
    retryTimer_ = 0;
    backoff_ = 0;
    if (connectionFailed) connectionFailed->setActive(false);
    if (dialogConnecting) dialogConnecting->setActive(false);
}

void LoginSceneManager::playOffline() {
    auto local = SaveData::localGameOf(sent_.email);
    if (!local) return;
    // A retry left running could start a login while the game scene loads.
    if (retryTimer_) cancelInvoke(retryTimer_);
    retryTimer_ = 0;
    engine::Log::info("The server is out of reach; playing on from the save on this device");
    ServerComunication::onlinePlayerData = local;
    // The server's balance is unknown: the first report's answer says what it takes.
    ServerComunication::loginDEder = std::numeric_limits<double>::quiet_NaN();
    world().loadScene("GamePlay");
}
