#pragma once
// The sign-in form: e-mail and password, sign in, forgotten password, play as
// guest, resend of the confirmation e-mail. It receives the login results,
// loads the saved game and switches to the game scene.
#include <string>

#include "engine/core/object.h"
#include "records/server_records.h"
#include "shell/loading_wait.h"
#include "shell/toast_message.h"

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
    // Offered when the server refuses the guest credentials stored on this device.
    engine::GameObject* btnNewGuest = nullptr;
    MERGEROAD_REQUIRES(inputEmail, inputPassword, dialogLoading, groupSignUp, loginSceneManager, btnResend, btnNewGuest)

    void start() override;
    void onEnable() override;
    void onDisable() override;

    void signIn();
    void forgotPassword();
    // With guest credentials stored, logs in with them; only without them is
    // a new guest account made.
    void requestPlayAsGuest();
    // btnNewGuest: a new guest account, in place of the refused one.
    void createNewGuest();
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
    void showMessage(const std::string& msg, ToastTone tone);
    // What the game starts from when the server holds no save of the account:
    // this device's save of it when there is one (returns true), else a new record.
    static bool adoptRecordWithoutCloudSave();
    // Takes this device's save of the account over the server's when the last
    // save of it never landed.
    static void preferUnsentLocalSave();
    // Sends a login with `user`; the loading wait shows until it ends.
    void sendLogin(const ObjectUserLogin& user);
    // The account the server logged in (its own spelling of the e-mail).
    static std::string loggedInEmail();

    ServerComunication* serverComunication = nullptr;
    bool isFastLogin = false;
    bool guestLogin_ = false;        // the running login uses the stored guest credentials
    bool guestPendingSent_ = false;  // ... or a pending change's in their place
    ObjectUserLogin sent_;           // what the running login sent
    LoadingWait wait_;
};
