#pragma once
// A signed-in player at the account menu, against the stand-in server.
#include "engine/ui/button.h"
#include "features/dialog_menu.h"
#include "shell/ui_controller.h"
#include "tests/scenario/account_session.h"

class AccountMenuSession : public AccountSession {
protected:
    UIController& ui() { return *controller()->uiController; }
    DialogMenu& menu() { return *ui().dialogMenu->getComponent<DialogMenu>(); }
    // A press of the active control of that name, as the player's finger gives it.
    void click(const std::string& name) {
        auto* o = world().find(name);
        ASSERT_NE(o, nullptr) << name;
        o->getComponent<engine::Button>()->click();
        frames(1);
    }
    void clickMenuClose() {
        ui().dialogMenu->findChild("btnClose")->getComponent<engine::Button>()->click();
        frames(1);
    }
    void openMenu() {
        click("btnMenu");
        frames(20);
    }
    bool loadingShown() { return ui().dialogLoading->activeSelf(); }
    // The request under the loading dialog answered and the dialog closed.
    bool answered() {
        return until([&] { return !loadingShown(); });
    }
    void clearToast() {
        if (auto* o = world().find("ToastMessage"))
            o->getComponent<ToastMessage>()->msg->getComponent<engine::Label>()->text = "";
    }
    void signUpAndIn(const std::string& email, const std::string& password) {
        registerAccount(email, password);
        signIn(email, password);
        ASSERT_TRUE(onBoard());
        ASSERT_TRUE(synced());  // the start's own requests (and their toasts) are through
    }
    void playAsGuest() {
        signin().requestPlayAsGuest();
        ASSERT_TRUE(onBoard());
        ASSERT_TRUE(synced());
    }
    // The cloud save and the balance update of the last saveData are through.
    bool synced() {
        return until([&] { return app_->http().inFlight() == 0; });
    }
};
