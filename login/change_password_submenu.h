#pragma once
// The account menu's password change: the current password and a new one twice.
#include <string>

#include "engine/core/object.h"

class DialogMenu;
class GameController;
namespace engine {
class TextInput;
}

class ChangePasswordSubmenu : public engine::Component {
public:
    engine::TextInput* ipCurrentPass = nullptr;
    engine::TextInput* ipNewPass = nullptr;
    engine::TextInput* ipConfirmPass = nullptr;
    DialogMenu* dialogMenu = nullptr;
    GameController* gamecontroller = nullptr;
    MERGEROAD_REQUIRES(ipCurrentPass, ipNewPass, ipConfirmPass, dialogMenu, gamecontroller)

    void requestChangePassword();

    // The change body: the logged-in account's e-mail, the current and the new password.
    static std::string changeBody(const std::string& email, const std::string& current, const std::string& next);
};
