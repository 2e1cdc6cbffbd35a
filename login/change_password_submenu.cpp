/*
 * Turns the three password fields into a JSON request and hands it to the dialog menu, which gets
 * the new password beside it as a separate argument. The checks run in order, and a failed
 * comparison or an empty current password ends the call with a toast and nothing sent.
 */
#include "login/change_password_submenu.h"

#include <nlohmann/json.hpp>

#include "core/game_controller.h"
#include "engine/ui/text_input.h"
#include "features/dialog_menu.h"
#include "server/server_comunication.h"
#include "shell/ui_controller.h"

std::string ChangePasswordSubmenu::changeBody(const std::string& email, const std::string& current,
                                              const std::string& next) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = email;
    body["password"] = current;
    body["n_password"] = next;
    // By default dump throws on invalid UTF-8; the replace handler puts U+FFFD in place of the
    // broken bytes instead.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void ChangePasswordSubmenu::requestChangePassword() {
    if (!ipCurrentPass || !ipNewPass || !ipConfirmPass || !dialogMenu) return;
    auto toast = [this](const std::string& text) {
        if (gamecontroller && gamecontroller->uiController)
            gamecontroller->uiController->howMessage(text, ToastTone::Bad);
    };
    if (ipCurrentPass->text.empty()) {
        toast("Enter your current password");
        return;
    }
    if (ipNewPass->text != ipConfirmPass->text) {
        toast("New password does not match.");
        return;
    }
    const auto& login = ServerComunication::loginInfo;
    const std::string email = login ? login->user.email : "";
    dialogMenu->changePassword(changeBody(email, ipCurrentPass->text, ipNewPass->text), ipNewPass->text);
}
