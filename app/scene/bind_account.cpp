// The guest's binding form and the guest-logout confirmation.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "login/dialog_bind_account.h"
#include "shell/ui_controller.h"

using namespace scenekit;

namespace {

// Hands the three fields to the DialogBindAccount component, which gets every request to bind;
// nothing typed is checked here.
void buildBindAccount(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    // The callbacks hold references to the controller and the component, so both must outlive the
    // dialog's controls.
    auto& object = dialog(parts.root, {"DialogBindAccount", "BIND ACCOUNT", palette::orange, {8, 8.6f}, ""},
                          [&ui] { ui.closeDialogBindAccount(); });
    ui.dialogBindAccount = &object;
    auto& bind = object.addComponent<DialogBindAccount>();
    bind.uiController = &ui;
    auto& info =
        text(node(object, "lblInfo", {0, 2.6f}),
             "Keep this guest's game: give it an e-mail and a password, then sign in with them.", 17, palette::ink);
    info.wrapWidth = 6.8f;
    // The rows step down by 1.15 (1.35, 0.2, -0.95); a further field at that step would land at
    // -2.1 and run into the button at -2.4.
    bind.ipEmail = &textField(object, "ipEmail", {0, 1.35f}, 6.8f, "E-mail");
    bind.ipPassword = &textField(object, "ipPassword", {0, 0.2f}, 6.8f, "Password", FieldType::NewPassword);
    bind.ipConfirmPassword =
        &textField(object, "ipConfirmPassword", {0, -0.95f}, 6.8f, "Password again", FieldType::NewPassword);
    // Submitting from any field makes the same request as the BIND button. The loop reads the
    // pointers set just above, so it has to come after them.
    for (auto* field : {bind.ipEmail, bind.ipPassword, bind.ipConfirmPassword})
        field->onSubmit.subscribe(&bind, [&bind](const std::string&) { bind.requestBindAccount(); });
    captionButton(object, "btnBindConfirm", {0, -2.4f}, {6.8f, 1.0f}, "BIND", palette::teal,
                  [&bind] { bind.requestBindAccount(); });
}

// Closing the dialog and CANCEL make the same call; only LOG OUT reaches logoutGuest.
void buildConfirmLogoutGuest(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    auto& logout = dialog(parts.root, {"dialogConfirmLogoutGuest", "LOG OUT?", palette::red, {7, 5.2f}, ""},
                          [&ui] { ui.closeDialogLogoutGuest(); });
    ui.dialogConfirmLogoutGuest = &logout;
    auto& question =
        text(node(logout, "lblMessage", {0, 0.5f}),
             "A guest's game is lost on logout unless it is bound to an e-mail. Log out?", 19, palette::ink);
    question.wrapWidth = 6;
    // Centres 3.2 apart and widths of 2.8 leave a gap of 0.4 between the two buttons.
    captionButton(logout, "btnCancel", {-1.6f, -1.3f}, {2.8f, 0.9f}, "CANCEL", palette::teal,
                  [&ui] { ui.closeDialogLogoutGuest(); });
    captionButton(logout, "btnConfirm", {1.6f, -1.3f}, {2.8f, 0.9f}, "LOG OUT", palette::red,
                  [&ui] { ui.logoutGuest(); });
}

}  // namespace

// Neither builder reads what the other stores in the controller, so their order is free.
void installBindAccount(GameSceneParts& parts) {
    buildBindAccount(parts);
    buildConfirmLogoutGuest(parts);
}
