/*
 * Checks the sign-up fields, sends the registration through the scene's server client and reacts
 * to the answer, which arrives through static events rather than as a return value. The
 * subscriptions made in onEnable capture this component, so onDisable has to remove the same ones.
 * Both requests open one loading wait, and the handler of either answer closes it.
 */
#include "login/group_sign_up.h"

#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/text_input.h"
#include "login/group_signin.h"
#include "login/login_scene_manager.h"
#include "server/server_comunication.h"
#include "shell/ui_scale_animation.h"

void GroupSignUp::start() { client(); }

// Finds the client by tag on first use and keeps the pointer. A failed lookup leaves it null and
// the next call searches again, so callers test the result.
ServerComunication* GroupSignUp::client() {
    if (!serverComunication)
        if (auto* obj = world().findWithTag(MyConstant::TAG_SERVER_COMUNICATION))
            serverComunication = obj->getComponent<ServerComunication>();
    return serverComunication;
}

void GroupSignUp::onEnable() {
    if (inputEmail) inputEmail->requestFocus();
    ServerComunication::onRegister.subscribe(this, [this](const std::string& m, bool s) { onRegister(m, s); });
    ServerComunication::onResendEmail.subscribe(this, [this](const std::string& m, bool s) { onResendEmail(m, s); });
}

void GroupSignUp::onDisable() {
    wait_.endIfWaiting();  // hidden, its calls are dropped
    ServerComunication::onRegister.unsubscribe(this);
    ServerComunication::onResendEmail.unsubscribe(this);
}

void GroupSignUp::showMessage(const std::string& msg, ToastTone tone) {
    if (loginSceneManager) loginSceneManager->showMessage(msg, tone);
}

void GroupSignUp::Register() {
    if (inputEmail->text.empty() || inputPassword->text.empty()) {
        engine::Log::info("Email va MK khong dc trong");
        showMessage("Email,Password can not be empty", ToastTone::Bad);
        return;
    }
    if (inputPassword->text != inputConfirmPassword->text) {
        engine::Log::info("Password and Confirm Password does not match.");
        showMessage("Password and Confirm Password does not match.", ToastTone::Bad);
        return;
    }
    ObjectUserRegister user;
    const std::string& email = inputEmail->text;
    user.name = email.substr(0, email.find('@'));
    user.email = email;
    user.password = inputPassword->text;
    user.c_password = inputConfirmPassword->text;
    user.invite_code = inputReferral ? inputReferral->text : std::string();
    if (auto* c = client()) c->Register(user).start(*this);
    wait_.open(dialogLoading, *this);
}

void GroupSignUp::openGroupSignIn() {
    gameObject().setActive(false);
    if (groupSignIn) groupSignIn->setActive(true);
}

void GroupSignUp::resendEmail() {
    wait_.open(dialogLoading, *this);
    if (auto* c = client()) c->reSendEmail().start(*this);
}

void GroupSignUp::onRegister(const std::string& msg, bool success) {
    wait_.close(dialogLoading);
    // Success comes in two shapes: with an empty message the e-mail is handed over and the sign-in
    // form opens, while a message with text is shown and the player stays on this form.
    if (success && msg.empty()) {
        showMessage("Register Successfully!", ToastTone::Good);
        if (groupSignin) groupSignin->setRegisterSuccessEmail(inputEmail->text);
        openGroupSignIn();
        return;
    }
    if (success) {
        showMessage(msg, ToastTone::Good);
        return;
    }
    // Resending is offered after a refusal only while a resend token is held.
    if (!ServerComunication::RESEND_TOKEN.empty() && btReSend) btReSend->setActive(true);
    showMessage(msg, ToastTone::Bad);
}

void GroupSignUp::onResendEmail(const std::string& msg, bool success) {
    wait_.close(dialogLoading);
    showMessage(msg, success ? ToastTone::Good : ToastTone::Bad);
}
