#pragma once
// The login scene's manager: keeps the screen lit, starts the advert SDK,
// clears the server client's shared results, logs in automatically when a
// token is stored, and shows messages on the scene's toast.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "server/login_scene_messages.h"
#include "server/server_comunication.h"
#include "shell/toast_message.h"

class ToastMessage;
class GroupSignin;
namespace engine {
class Label;
}

class LoginSceneManager : public engine::Component, public LoginSceneMessages {
public:
    engine::GameObject* dialogConnecting = nullptr;
    ToastMessage* toastMessage = nullptr;
    GroupSignin* groupSignin = nullptr;
    engine::GameObject* fadeInObject = nullptr;
    // The connecting overlay's failed state: why, a retry (btnRetry) and a way to the forms.
    engine::GameObject* connectionFailed = nullptr;
    engine::Label* lblConnectionFailed = nullptr;
    // In the failed state, while the server is out of reach and this device holds the account's game.
    engine::GameObject* btnPlayOffline = nullptr;
    MERGEROAD_REQUIRES(dialogConnecting, toastMessage, groupSignin, fadeInObject, connectionFailed, lblConnectionFailed,
                       btnPlayOffline)

    void start() override;
    void showMessage(const std::string& msg, ToastTone tone);

    // The automatic login with the remembered (or guest) credentials; the
    // connecting overlay shows until it ends.
    void startAutomaticLogin();
    // It could not reach the server: the token and credentials stay, the
    // overlay says so and tries again by itself, waiting 1 s, 2 s, 4 s ... up to a minute.
    void automaticLoginUnreachable();
    // It logged in but the game did not load: the reason, and a retry by hand only.
    void automaticLoginFailed(const std::string& reason);
    // btnRetry: try again now.
    void retryAutomaticLogin();
    // The way to the sign-in forms: the overlay closes and stops retrying.
    void showSignInForms();
    // btnPlayOffline: the board from this device's save of the stored account, with no server;
    // its saves wait on the device and go with the stored login once the server answers.
    void playOffline();
    bool retryingAutomaticLogin() const { return retryTimer_ != 0; }
    // The credential the running automatic login sent.
    const ObjectUserLogin& automaticLoginCredential() const { return sent_; }
    // The server refused the automatic login: when it sent a pending change's
    // credential, that one is forgotten and the stored one goes instead (true).
    bool tryStoredInstead();

private:
    void showFailed(const std::string& reason);

    ServerComunication* serverComunication = nullptr;
    std::optional<ServerComunication::RequestTask> login_;  // the automatic login on its way
    float backoff_ = 0;
    std::uint64_t retryTimer_ = 0;
    ObjectUserLogin sent_;
    bool sentPending_ = false;
};
