#include "login/group_signin.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "core/my_constant.h"
#include "core/save_data.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/text_input.h"
#include "login/login_scene_manager.h"
#include "login/pending_credential.h"
#include "server/server_comunication.h"
#include "shell/ui_scale_animation.h"

void GroupSignin::start() {
    isFastLogin = false;
    client();
}

ServerComunication* GroupSignin::client() {
    if (!serverComunication)
        if (auto* obj = world().findWithTag(MyConstant::TAG_SERVER_COMUNICATION))
            serverComunication = obj->getComponent<ServerComunication>();
    return serverComunication;
}

void GroupSignin::onEnable() {
    if (inputEmail) inputEmail->requestFocus();
    auto bind = [this](ServerComunication::OnMessage& event, void (GroupSignin::*handler)(const std::string&, bool)) {
        event.subscribe(this, [this, handler](const std::string& msg, bool ok) { (this->*handler)(msg, ok); });
    };
    bind(ServerComunication::onFastLogin, &GroupSignin::onFastLogin);
    bind(ServerComunication::onNormalLogin, &GroupSignin::onNormalLogin);
    bind(ServerComunication::onGameLoaded, &GroupSignin::onGameLoaded);
    bind(ServerComunication::onForgotPassword, &GroupSignin::onForgotPassword);
    bind(ServerComunication::onRegisterAsGuest, &GroupSignin::onRegisterAsGuest);
    bind(ServerComunication::onResendEmail, &GroupSignin::onResendEmail);
}

void GroupSignin::onDisable() {
    // Hidden, the form's calls are dropped and their answers never come: the wait ends here.
    wait_.endIfWaiting();
    for (auto* event : {&ServerComunication::onFastLogin, &ServerComunication::onNormalLogin,
                        &ServerComunication::onGameLoaded, &ServerComunication::onForgotPassword,
                        &ServerComunication::onRegisterAsGuest, &ServerComunication::onResendEmail})
        event->unsubscribe(this);
}

void GroupSignin::showMessage(const std::string& msg, ToastTone tone) {
    if (loginSceneManager) loginSceneManager->showMessage(msg, tone);
}

void GroupSignin::signIn() {
    if (inputEmail->text.empty() || inputPassword->text.empty()) {
        engine::Log::info("Email va MK khong dc trong");
        return;
    }
    ObjectUserLogin user;
    user.email = inputEmail->text;
    user.password = inputPassword->text;
    guestLogin_ = false;
    sendLogin(user);
}

void GroupSignin::sendLogin(const ObjectUserLogin& user) {
    sent_ = user;
    if (auto* c = client()) c->normalLogin(user).start(*this);
    wait_.open(dialogLoading, *this);
}

void GroupSignin::forgotPassword() {
    const std::string& email = inputEmail->text;
    if (email.empty()) {
        showMessage("Please enter your email.", ToastTone::Bad);
        return;
    }
    if (email.find('@') == std::string::npos) {
        showMessage("Wrong email format.", ToastTone::Bad);
        return;
    }
    nlohmann::json body = {{"email", email}};
    if (auto* c = client())
        c->forgotPassword(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)).start(*this);
    wait_.open(dialogLoading, *this);
}

void GroupSignin::requestPlayAsGuest() {
    ObjectUserLogin guest;
    guest.email = MyConstant::getGuestEmail();
    guest.password = MyConstant::getGuestPassword();
    if (guest.email.empty() || guest.password.empty()) {
        createNewGuest();
        return;
    }
    // This device's guest: its board is on the server under these credentials,
    // or under those of a binding or a new password whose answer never came.
    guestLogin_ = true;
    const auto pending = PendingCredential::insteadOf(guest);
    guestPendingSent_ = pending.has_value();
    sendLogin(pending ? *pending : guest);
}

void GroupSignin::createNewGuest() {
    if (btnNewGuest) btnNewGuest->setActive(false);
    guestLogin_ = false;
    if (auto* c = client()) c->registerAsGuest().start(*this);
    wait_.open(dialogLoading, *this);
}

void GroupSignin::openGroupSignUp() {
    gameObject().setActive(false);
    if (groupSignUp) groupSignUp->setActive(true);
}

void GroupSignin::resendEmail() {
    wait_.open(dialogLoading, *this);
    if (auto* c = client()) c->reSendEmail().start(*this);
}

void GroupSignin::setRegisterSuccessEmail(const std::string& email) {
    inputEmail->setText(email);
    inputPassword->setText("");
}

void GroupSignin::saveUsernamePassword() {
    // The account's own spelling: the e-mail may have been typed in another case.
    const std::string email = loggedInEmail();
    MyConstant::setSecure(MyConstant::KEY_EMAIL, email.empty() ? inputEmail->text : email);
    MyConstant::setSecure(MyConstant::KEY_PASSWORD, inputPassword->text);
}

void GroupSignin::onFastLogin(const std::string& msg, bool success) {
    if (success) {
        if (loginSceneManager)
            PendingCredential::loggedIn(loggedInEmail(), loginSceneManager->automaticLoginCredential());
        if (auto* c = client()) c->LoadGame().start(*this);
        isFastLogin = true;
        return;
    }
    isFastLogin = false;
    if (msg == ServerComunication::kNetworkError) {
        // Not a refusal: the token and the credentials stay, and the overlay tries again.
        if (loginSceneManager) loginSceneManager->automaticLoginUnreachable();
        return;
    }
    if (loginSceneManager && loginSceneManager->tryStoredInstead()) return;
    showMessage(msg.empty() ? "Login Failed." : msg, ToastTone::Bad);
    if (loginSceneManager && loginSceneManager->dialogConnecting) loginSceneManager->dialogConnecting->setActive(false);
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "");
}

void GroupSignin::onNormalLogin(const std::string& msg, bool success) {
    const bool guest = guestLogin_;
    guestLogin_ = false;
    const bool pendingSent = guestPendingSent_;
    guestPendingSent_ = false;
    if (success) {
        PendingCredential::loggedIn(loggedInEmail(), sent_);
        if (auto* c = client()) c->LoadGame().start(*this);
        return;
    }
    if (guest && pendingSent && msg != ServerComunication::kNetworkError) {
        // The change was never made: the guest's own credentials still are the login.
        PendingCredential::clear();
        requestPlayAsGuest();
        return;
    }
    wait_.close(dialogLoading);
    if (guest && msg != ServerComunication::kNetworkError) {
        // The server no longer takes this device's guest: say so, and let the
        // player choose a new guest account rather than making one over it.
        showMessage(msg.empty() ? "Login failed." : msg, ToastTone::Bad);
        if (btnResend) btnResend->setActive(false);  // the same place on the form
        if (btnNewGuest) btnNewGuest->setActive(true);
        return;
    }
    if (msg.empty()) {
        showMessage("Login failed.", ToastTone::Bad);
        return;
    }
    showMessage(msg, ToastTone::Bad);
    if (!ServerComunication::RESEND_TOKEN.empty() && btnResend) btnResend->setActive(true);
}

void GroupSignin::onRegisterAsGuest(const std::string& msg, bool success) {
    if (success) {
        ObjectUserLogin guest;
        guest.email = MyConstant::getGuestEmail();
        guest.password = MyConstant::getGuestPassword();
        sendLogin(guest);
        return;
    }
    wait_.close(dialogLoading);
    showMessage(msg.empty() ? "The guest account could not be created." : msg, ToastTone::Bad);
}

void GroupSignin::onForgotPassword(const std::string& msg, bool success) {
    wait_.close(dialogLoading);
    showMessage(msg, success ? ToastTone::Good : ToastTone::Bad);
}

void GroupSignin::onGameLoaded(const std::string& msg, bool success) {
    wait_.close(dialogLoading);
    if (!success) {
        // One failed load ends the attempt: no new login by itself, the reason shown once.
        const std::string reason = msg.empty() ? "Load data failed." : msg;
        LoginSceneMessages::showExtraServerMessage = false;
        const bool tokenKept = !MyConstant::getSecure(MyConstant::KEY_TOKEN).empty();
        if (isFastLogin && tokenKept && loginSceneManager) {
            loginSceneManager->automaticLoginFailed(reason);
        } else {
            if (loginSceneManager) loginSceneManager->showSignInForms();
            showMessage(reason, ToastTone::Bad);
        }
        isFastLogin = false;
        return;
    }
    if (!msg.empty()) preferUnsentLocalSave();
    // A saved game came back (from the server or this device): a returning
    // player, who skips the tutorial unless this device has begun it.
    const bool returning = !msg.empty() || adoptRecordWithoutCloudSave();
    if (returning && !MyConstant::tutorialStarted()) MyConstant::setTutorialStep(8);
    if (ServerComunication::onlinePlayerData)
        SaveData::keepPlayedGameAside(*ServerComunication::onlinePlayerData, loggedInEmail());
    if (!isFastLogin) saveUsernamePassword();
    world().loadScene("GamePlay");
}

std::string GroupSignin::loggedInEmail() {
    return ServerComunication::loginInfo ? ServerComunication::loginInfo->user.email : "";
}

void GroupSignin::preferUnsentLocalSave() {
    const std::string email = loggedInEmail();
    if (email.empty() || MyConstant::getUnsentSaveAccount() != email) return;
    // This device played on after its last save reached the server: its file is newer.
    if (auto local = SaveData::localGameOf(email)) {
        engine::Log::info("This device's save never reached the server; playing on from it");
        ServerComunication::onlinePlayerData = local;
        // Its DEder was never reported: the first report's answer says what the server takes.
        ServerComunication::loginDEder = std::numeric_limits<double>::quiet_NaN();
    }
    MyConstant::setUnsentSaveAccount("");  // the game marks it again if it still cannot send it
}

bool GroupSignin::adoptRecordWithoutCloudSave() {
    const std::string email = loggedInEmail();
    // The server lost or never got this account's save, but this device holds
    // it: play on from it (the next save sends it) rather than from a blank
    // record that would replace it in both places.
    if (auto local = SaveData::localGameOf(email)) {
        engine::Log::info("No cloud save for this account; playing on from the save on this device");
        ServerComunication::onlinePlayerData = local;
        ServerComunication::loginDEder = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    ServerComunication::onlinePlayerData = std::make_shared<PlayerData>();
    return false;
}

void GroupSignin::onResendEmail(const std::string& msg, bool success) {
    wait_.close(dialogLoading);
    showMessage(msg, success ? ToastTone::Good : ToastTone::Bad);
}
