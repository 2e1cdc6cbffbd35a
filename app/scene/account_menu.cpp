// The account menu, the guest's binding form and the guest-logout confirmation.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "shell/ui_controller.h"
#include "shell/ui_scale_animation.h"

using namespace scenekit;

namespace {

void buildMenu(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    auto& menu =
        dialog(parts.root, {"dialogMenu", "ACCOUNT", palette::teal, {8, 10}, ""}, [&ui] { ui.closeDialogMenu(); });
    ui.dialogMenu = &menu;
    icon(menu, "icon_person", {0, 2.6f}, 1.3f, palette::teal);
    ui.lblUserNameInMenu = &text(node(menu, "lblUserNameInMenu", {0, 1.5f}), "Player", 26, palette::ink, true);
    ui.lblLevelInMenu = &text(node(menu, "lblLevelInMenu", {0, 0.9f}), "1", 20, palette::ink);
    auto& barBack = node(menu, "BarInMenu", {0, 0.35f});
    picture(barBack, "pill", {5, 0.3f}, palette::slot);
    ui.lblBarInMenu = &picture(node(barBack, "lblBarInMenu", {0, 0}), "pill", {5, 0.3f}, palette::levelGreen, 1);
    ui.lblBarInMenu->fillAmount = 0;
    auto& bind = button(menu, "btBindAccount", {0, -1.0f}, {4.4f, 0.95f}, "button_pill", palette::orange,
                        [&ui] { ui.openDialogBindAccount(); });
    text(node(bind.gameObject(), "lblBind", {0, 0.03f}), "BIND ACCOUNT", 20, palette::white, true);
    bind.gameObject().setActive(false);  // shown to guests only
    ui.btBindAccount = &bind.gameObject();
}

void buildBindAccount(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    auto& bindDialog = dialog(parts.root, {"dialogBindAccount", "BIND ACCOUNT", palette::teal, {8, 8}, ""},
                              [&ui] { ui.closeDialogBindAccount(); });
    ui.dialogBindAccount = &bindDialog;
    textField(bindDialog, "inputEmail", {0, 1.6f}, 6.4f, "E-mail");
    textField(bindDialog, "inputPassword", {0, 0.3f}, 6.4f, "Password", true);
}

void buildConfirmLogoutGuest(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    auto& logout = dialog(parts.root, {"dialogConfirmLogoutGuest", "LOG OUT?", palette::red, {7, 5.2f}, ""},
                          [&ui] { ui.closeDialogLogoutGuest(); });
    ui.dialogConfirmLogoutGuest = &logout;
    auto& question = text(node(logout, "lblMessage", {0, 0.5f}), "Log out of the guest account?", 20, palette::ink);
    question.wrapWidth = 6;
    captionButton(logout, "btnCancel", {-1.6f, -1.3f}, {2.8f, 0.9f}, "CANCEL", palette::teal,
                  [&ui] { ui.closeDialogLogoutGuest(); });
    captionButton(logout, "btnConfirm", {1.6f, -1.3f}, {2.8f, 0.9f}, "LOG OUT", palette::red,
                  [&ui] { ui.logoutGuest(); });
}

}  // namespace

void installAccountMenu(GameSceneParts& parts) {
    buildMenu(parts);
    buildBindAccount(parts);
    buildConfirmLogoutGuest(parts);
    auto& ui = parts.uiController;
    checkWiring("installAccountMenu", {{"UIController", "dialogMenu", ui.dialogMenu},
                                       {"UIController", "lblUserNameInMenu", ui.lblUserNameInMenu},
                                       {"UIController", "lblLevelInMenu", ui.lblLevelInMenu},
                                       {"UIController", "lblBarInMenu", ui.lblBarInMenu},
                                       {"UIController", "btBindAccount", ui.btBindAccount},
                                       {"UIController", "dialogBindAccount", ui.dialogBindAccount},
                                       {"UIController", "dialogConfirmLogoutGuest", ui.dialogConfirmLogoutGuest}});
}
