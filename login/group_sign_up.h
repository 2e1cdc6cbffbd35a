/*
 * Declares a form component that works through raw pointers to its inputs, dialogs and
 * neighbouring form, none of which it creates or deletes. Its request methods return before the
 * outcome is known; the two handlers taking a message and a success flag finish the work.
 */
#pragma once
// The sign-up form: e-mail, password, confirmation and an optional referral
// code. A successful registration hands the e-mail to the sign-in form.
#include <string>

#include "engine/core/object.h"
#include "shell/loading_wait.h"
#include "shell/toast_message.h"

class ServerComunication;
class LoginSceneManager;
class GroupSignin;
namespace engine {
class TextInput;
}

class GroupSignUp : public engine::Component {
public:
    engine::TextInput* inputEmail = nullptr;
    engine::TextInput* inputPassword = nullptr;
    engine::TextInput* inputConfirmPassword = nullptr;
    engine::TextInput* inputReferral = nullptr;
    engine::GameObject* dialogLoading = nullptr;
    // The object to show when switching forms. groupSignin, different only in the case of one
    // letter, is the component that receives the registered e-mail.
    engine::GameObject* groupSignIn = nullptr;
    LoginSceneManager* loginSceneManager = nullptr;
    GroupSignin* groupSignin = nullptr;
    engine::GameObject* btReSend = nullptr;
    MERGEROAD_REQUIRES(inputEmail, inputPassword, inputConfirmPassword, inputReferral, dialogLoading, groupSignIn,
                       loginSceneManager, groupSignin, btReSend)

    void start() override;
    void onEnable() override;
    void onDisable() override;

    void Register();  // "register" is a reserved word
    void openGroupSignIn();
    void resendEmail();

    void onRegister(const std::string& msg, bool success);
    void onResendEmail(const std::string& msg, bool success);

private:
    ServerComunication* client();
    void showMessage(const std::string& msg, ToastTone tone);

    // Filled by client() and null until its lookup succeeds, so read it through that method.
    ServerComunication* serverComunication = nullptr;
    LoadingWait wait_;
};
