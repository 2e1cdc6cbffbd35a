#pragma once
// The sign-in form: e-mail and password, sign in, forgotten password, play as
// guest, resend of the confirmation e-mail. It receives the login results,
// loads the saved game and switches to the game scene.
#include <string>

#include "engine/core/object.h"

class ServerComunication;
class LoginSceneManager;
namespace engine {
class TextInput;
}

class GroupSignin : public engine::Component {
public:
    engine::TextInput* inputEmail = nullptr;
    engine::TextInput* inputPassword = nullptr;
    engine::GameObject* dialogLoading = nullptr;
    engine::GameObject* groupSignUp = nullptr;
    LoginSceneManager* loginSceneManager = nullptr;
    engine::GameObject* btnResend = nullptr;

    void start() override;
    void onEnable() override;
    void onDisable() override;

    void signIn();
    void forgotPassword();
    void requestPlayAsGuest();
    void openGroupSignUp();
    void quit() {}
    void resendEmail();
    void setRegisterSuccessEmail(const std::string& email);
    void saveUsernamePassword();

    void onFastLogin(const std::string& msg, bool success);
    void onRegisterAsGuest(const std::string& msg, bool success);
    void onForgotPassword(const std::string& msg, bool success);
    void onNormalLogin(const std::string& msg, bool success);
    void onGameLoaded(const std::string& msg, bool success);
    void onResendEmail(const std::string& msg, bool success);

    bool fastLoginRunning() const { return isFastLogin; }

private:
    ServerComunication* client();
    void showMessage(const std::string& msg);

    ServerComunication* serverComunication = nullptr;
    bool isFastLogin = false;
};
