#pragma once
// The login scene's manager: keeps the screen lit, starts the advert SDK,
// clears the server client's shared results, logs in automatically when a
// token is stored, and shows messages on the scene's toast.
#include <string>

#include "engine/core/object.h"
#include "server/login_scene_messages.h"

class ServerComunication;
class ToastMessage;
class GroupSignin;

class LoginSceneManager : public engine::Component, public LoginSceneMessages {
public:
    engine::GameObject* dialogConnecting = nullptr;
    ToastMessage* toastMessage = nullptr;
    GroupSignin* groupSignin = nullptr;
    engine::GameObject* fadeInObject = nullptr;

    void start() override;
    void showMessage(const std::string& msg);

private:
    ServerComunication* serverComunication = nullptr;
};
