#include "login/dialog_bind_account.h"

#include <nlohmann/json.hpp>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/ui/text_input.h"
#include "login/pending_credential.h"
#include "server/server_comunication.h"
#include "shell/ui_controller.h"

std::string DialogBindAccount::bindBody(const std::string& email, const std::string& password,
                                        const std::string& confirm) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = email;
    body["password"] = password;
    body["c_password"] = confirm;
    body["name"] = email.substr(0, email.find('@'));
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void DialogBindAccount::onEnable() {
    ServerComunication::onBindGuestAccount.subscribe(
        this, [this](const std::string& m, bool s) { onBindGuestAccount(m, s); });
}

void DialogBindAccount::onDisable() {
    // The event is static and its handler captures this dialog, so the subscription must not
    // outlast it.
    ServerComunication::onBindGuestAccount.unsubscribe(this);
    // Once unsubscribed, no answer can close the cover, so it is given up here.
    loading_.abandon(loadingDialog());
}

engine::GameObject* DialogBindAccount::loadingDialog() const {
    return uiController ? uiController->dialogLoading : nullptr;
}

void DialogBindAccount::toast(const std::string& text, ToastTone tone) {
    if (uiController) uiController->howMessage(text, tone);
}

void DialogBindAccount::requestBindAccount() {
    if (!ipEmail || !ipPassword || !ipConfirmPassword || !uiController) return;
    const std::string& email = ipEmail->text;
    if (email.empty()) {
        toast("Enter your email.", ToastTone::Bad);
        return;
    }
    if (email.find('@') == std::string::npos) {
        toast("Wrong email format.", ToastTone::Bad);
        return;
    }
    if (ipPassword->text != ipConfirmPassword->text) {
        toast("New password does not match.", ToastTone::Bad);
        return;
    }
    auto* client = uiController->gameController ? uiController->gameController->serverComunication : nullptr;
    if (!client) return;
    emailSent_ = email;
    // Kept before it goes: if the answer is lost the binding may still be made,
    // and the guest's credentials no longer log in then.
    PendingCredential::keep(PendingCredential::Kind::Binding, email, ipPassword->text);
    client->bindGuestAccount(bindBody(email, ipPassword->text, ipConfirmPassword->text)).start(*this);
    loading_.show(loadingDialog(), *this);
}

void DialogBindAccount::onBindGuestAccount(const std::string& msg, bool success) {
    loading_.close(loadingDialog());
    if (!success) {
        // Without an answer the binding may have been made: it stays pending, and the player is told why.
        const bool lost = msg == ServerComunication::kNetworkError;
        if (!lost) PendingCredential::clear();
        toast(lost ? msg : "Bind account failed!", ToastTone::Bad);
        return;
    }
    // Stored now, before the delayed logout: a quit within that second logs in
    // as the bound account next time.
    PendingCredential::adopt(emailSent_);
    toast("Bind account success. Please login again.", ToastTone::Good);
    // On the screen controller, which stays: closing this dialog within the
    // second must not keep the player on a guest session that no longer exists.
    uiController->invoke([this] { delayLogout(); }, kLogoutDelaySeconds);
}

void DialogBindAccount::delayLogout() {
    if (uiController) uiController->logoutGuest();
}
