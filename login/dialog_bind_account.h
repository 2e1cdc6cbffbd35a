#pragma once
// Turns a guest account into an ordinary one: an e-mail and a password bound
// to the guest's account, then a logout so the next login uses them.
#include <string>

#include "engine/core/object.h"
#include "shell/loading_cover.h"
#include "shell/toast_message.h"

class UIController;
namespace engine {
class TextInput;
}

class DialogBindAccount : public engine::Component {
public:
    static constexpr float kLogoutDelaySeconds = 1;

    engine::TextInput* ipEmail = nullptr;
    engine::TextInput* ipPassword = nullptr;
    engine::TextInput* ipConfirmPassword = nullptr;
    UIController* uiController = nullptr;
    MERGEROAD_REQUIRES(ipEmail, ipPassword, ipConfirmPassword, uiController)

    void onEnable() override;
    void onDisable() override;

    void requestBindAccount();
    void onBindGuestAccount(const std::string& msg, bool success);
    void delayLogout();

    // The bind body: email, password, c_password and the name before the "@".
    static std::string bindBody(const std::string& email, const std::string& password, const std::string& confirm);

private:
    void toast(const std::string& text, ToastTone tone);
    engine::GameObject* loadingDialog() const;
    LoadingCover loading_;
    std::string emailSent_;
};
