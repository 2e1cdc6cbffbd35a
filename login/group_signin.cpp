#include "login/group_signin.h"

#include <nlohmann/json.hpp>

#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/text_input.h"
#include "login/login_scene_manager.h"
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
    for (auto* event : {&ServerComunication::onFastLogin, &ServerComunication::onNormalLogin,
                        &ServerComunication::onGameLoaded, &ServerComunication::onForgotPassword,
                        &ServerComunication::onRegisterAsGuest, &ServerComunication::onResendEmail})
        event->unsubscribe(this);
}

void GroupSignin::showMessage(const std::string& msg) {
    if (loginSceneManager) loginSceneManager->showMessage(msg);
}

void GroupSignin::signIn() {
    if (inputEmail->text.empty() || inputPassword->text.empty()) {
        engine::Log::info("Email va MK khong dc trong");
        return;
    }
    ObjectUserLogin user;
    user.email = inputEmail->text;
    user.password = inputPassword->text;
    if (auto* c = client()) c->normalLogin(user).start(*this);
    UIScaleAnimation::openDialog(dialogLoading);
}

void GroupSignin::forgotPassword() {
    const std::string& email = inputEmail->text;
    if (email.empty()) {
        showMessage("Please enter your email.");
        return;
    }
    if (email.find('@') == std::string::npos) {
        showMessage("Wrong email format.");
        return;
    }
    nlohmann::json body = {{"email", email}};
    if (auto* c = client())
        c->forgotPassword(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)).start(*this);
    UIScaleAnimation::openDialog(dialogLoading);
}

void GroupSignin::requestPlayAsGuest() {
    if (auto* c = client()) c->registerAsGuest().start(*this);
    UIScaleAnimation::openDialog(dialogLoading);
}

void GroupSignin::openGroupSignUp() {
    gameObject().setActive(false);
    if (groupSignUp) groupSignUp->setActive(true);
}

void GroupSignin::resendEmail() {
    UIScaleAnimation::openDialog(dialogLoading);
    if (auto* c = client()) c->reSendEmail().start(*this);
}

void GroupSignin::setRegisterSuccessEmail(const std::string& email) {
    inputEmail->setText(email);
    inputPassword->setText("");
}

void GroupSignin::saveUsernamePassword() {
    MyConstant::setSecure(MyConstant::KEY_EMAIL, inputEmail->text);
    MyConstant::setSecure(MyConstant::KEY_PASSWORD, inputPassword->text);
}

void GroupSignin::onFastLogin(const std::string& msg, bool success) {
    if (success) {
        if (auto* c = client()) c->LoadGame().start(*this);
        isFastLogin = true;
        return;
    }
    showMessage(msg.empty() ? "Login Failed." : msg);
    if (loginSceneManager && loginSceneManager->dialogConnecting) loginSceneManager->dialogConnecting->setActive(false);
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "");
    isFastLogin = false;
}

void GroupSignin::onNormalLogin(const std::string& msg, bool success) {
    if (success) {
        if (auto* c = client()) c->LoadGame().start(*this);
        return;
    }
    UIScaleAnimation::closeDialog(dialogLoading);
    if (msg.empty()) {
        showMessage("Login failed.");
        return;
    }
    showMessage(msg);
    if (!ServerComunication::RESEND_TOKEN.empty() && btnResend) btnResend->setActive(true);
}

void GroupSignin::onRegisterAsGuest(const std::string& msg, bool success) {
    if (success) {
        ObjectUserLogin guest;
        guest.email = MyConstant::getGuestEmail();
        guest.password = MyConstant::getGuestPassword();
        if (auto* c = client()) c->normalLogin(guest).start(*this);
        return;
    }
    UIScaleAnimation::closeDialog(dialogLoading);
    showMessage(msg);
}

void GroupSignin::onForgotPassword(const std::string& msg, bool) {
    UIScaleAnimation::closeDialog(dialogLoading);
    showMessage(msg);
}

void GroupSignin::onGameLoaded(const std::string& msg, bool success) {
    UIScaleAnimation::closeDialog(dialogLoading);
    if (!success) {
        showMessage(msg.empty() ? "Load data failed." : msg);
        world().loadScene("Login");
        return;
    }
    if (!msg.empty()) MyConstant::setTutorialStep(8);  // a saved game came back: a returning player
    if (!isFastLogin) saveUsernamePassword();
    world().loadScene("GamePlay");
}

void GroupSignin::onResendEmail(const std::string& msg, bool) {
    UIScaleAnimation::closeDialog(dialogLoading);
    showMessage(msg);
}
