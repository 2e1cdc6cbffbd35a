// The two forms that change the account itself: a guest's binding to an
// e-mail and the password change, end to end against the stand-in server.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/my_constant.h"
#include "engine/ui/text_input.h"
#include "login/change_password_submenu.h"
#include "login/dialog_bind_account.h"
#include "login/pending_credential.h"
#include "server/server_comunication.h"
#include "tests/scenario/account_menu_session.h"

namespace {

class AccountForms : public AccountMenuSession {
protected:
    // The component is looked up at each call, so no reference to it has to be kept across a quit
    // and a new launch.
    DialogBindAccount& bindForm() { return *ui().dialogBindAccount->getComponent<DialogBindAccount>(); }
    // A failed ASSERT in a helper leaves only the helper. The calling test records the failure but
    // goes on with its next line.
    void openBindForm() {
        openMenu();
        click("btBindAccount");
        frames(20);
        ASSERT_TRUE(ui().dialogBindAccount->activeSelf());
    }
    void fillBind(const std::string& email, const std::string& password, const std::string& confirm) {
        bindForm().ipEmail->setText(email);
        bindForm().ipPassword->setText(password);
        bindForm().ipConfirmPassword->setText(confirm);
    }
    ChangePasswordSubmenu& passwordForm() {
        return *menu().changePasswordSubmenu->getComponent<ChangePasswordSubmenu>();
    }
    void fillPasswords(const std::string& current, const std::string& next, const std::string& confirm) {
        passwordForm().ipCurrentPass->setText(current);
        passwordForm().ipNewPass->setText(next);
        passwordForm().ipConfirmPass->setText(confirm);
    }
    // Needs a player who is already on the board. It returns once the answer is there and leaves
    // the toast for the caller to check, since the same steps serve both successful and lost
    // changes.
    void changePassword(const std::string& current, const std::string& next) {
        openMenu();
        click("btnChangePassword");
        fillPasswords(current, next, next);
        click("btnChangePasswordConfirm");
        ASSERT_TRUE(answered());
    }
    // The counterpart of changePassword for a guest: it fills both password fields alike, so the
    // form's own check passes and the request goes out.
    void bind(const std::string& email, const std::string& password) {
        openBindForm();
        fillBind(email, password, password);
        click("btnBindConfirm");
        ASSERT_TRUE(answered());
    }
    // How an answer is lost after the server has read the request.
    struct Loss {
        const char* what;
        std::function<void(testsupport::FaultProxy&, const std::string&)> make;
    };
    // The three differ in what the client sees: an error status, a success status with a body that
    // is no answer, and no answer at all. The second one shows that status 200 alone must not be
    // taken as success.
    static std::vector<Loss> losses() {
        return {
            {"a gateway's time-out page",
             [](auto& p, const std::string& path) { p.replaceAnswers(path, 504, "<html>Gateway Timeout</html>"); }},
            {"a captive portal's page",
             [](auto& p, const std::string& path) { p.replaceAnswers(path, 200, "<html>Sign in</html>"); }},
            {"the connection reset after the server answered, every time",
             [](auto& p, const std::string& path) { p.resetAfterForwarding(path, 4); }},
        };
    }
};

TEST_F(AccountForms, ABoundGuestSignsInWithTheNewEmailAndFindsItsBoard) {
    launch();
    playAsGuest();
    const std::string guestEmail = MyConstant::getGuestEmail();
    // Without this check, finding the guest e-mail empty after the logout would prove nothing.
    ASSERT_FALSE(guestEmail.empty());
    controller()->playerData->totalGold = 31337;  // the guest's progress
    controller()->saveData("Add Gold");
    // The gold must have reached the server before the binding, because the bound account is later
    // expected to bring it back from there.
    ASSERT_TRUE(synced());

    openBindForm();
    fillBind("gus@example.com", "secret-42", "secret-42");
    click("btnBindConfirm");
    EXPECT_TRUE(loadingShown());
    ASSERT_TRUE(toastShows("Bind account success. Please login again."));
    // The new e-mail is stored as soon as the binding succeeds and is cleared only by the logout
    // that follows, so this has to be read before the Login scene comes up.
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_EMAIL), "gus@example.com");
    EXPECT_EQ(world().activeScene(), "GamePlay");  // a second with the toast first
    ASSERT_TRUE(inScene("Login"));
    // The logout forgot the guest and the remembered e-mail alike.
    EXPECT_TRUE(MyConstant::getGuestEmail().empty());
    EXPECT_TRUE(MyConstant::getSecure(MyConstant::KEY_EMAIL).empty());

    signIn("gus@example.com", "secret-42");
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(controller()->playerData->totalGold, 31337);
    EXPECT_EQ(ServerComunication::loginInfo->user.email, "gus@example.com");
}

TEST_F(AccountForms, BindingChecksTheFormBeforeAnythingIsSent) {
    launch();
    playAsGuest();
    openBindForm();
    struct Case {
        const char* email;
        const char* password;
        const char* confirm;
        const char* toast;
    };
    // Each case breaks one rule and keeps the others, so its toast can come from that one check
    // only.
    const Case cases[] = {{"", "secret-42", "secret-42", "Enter your email."},
                          {"gus.example.com", "secret-42", "secret-42", "Wrong email format."},
                          {"gus@example.com", "secret-42", "secret-43", "New password does not match."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        // Clears the previous case's message, which could otherwise be taken for this one's.
        clearToast();
        fillBind(c.email, c.password, c.confirm);
        click("btnBindConfirm");
        EXPECT_EQ(toast(), c.toast);
        EXPECT_FALSE(loadingShown());
    }
    // Leaves time for a delayed logout to show itself, had one of the refused forms started it.
    frames(120);
    EXPECT_EQ(world().activeScene(), "GamePlay");
    EXPECT_FALSE(MyConstant::getGuestEmail().empty());
}

TEST_F(AccountForms, ARefusedBindingSaysSoWhateverTheServerSaidAndThePlayerStaysAGuest) {
    launch();
    // Registered before the guest starts to play, so the address already belongs to another
    // account when the binding asks for it.
    registerAccount("taken@example.com", "secret-42");
    playAsGuest();
    const std::string guestEmail = MyConstant::getGuestEmail();
    // Read before the form is sent, so the last check shows that a refusal leaves the remembered
    // e-mail as it was.
    const std::string remembered = MyConstant::getSecure(MyConstant::KEY_EMAIL);
    openBindForm();
    fillBind("taken@example.com", "secret-42", "secret-42");
    bindForm().ipConfirmPassword->submit();  // Enter sends the form too
    EXPECT_TRUE(loadingShown());
    ASSERT_TRUE(answered());
    EXPECT_EQ(toast(), "Bind account failed!");
    frames(120);
    EXPECT_EQ(world().activeScene(), "GamePlay");
    EXPECT_EQ(MyConstant::getGuestEmail(), guestEmail);
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_EMAIL), remembered);
}

TEST_F(AccountForms, ABindFormHiddenBeforeTheAnswerTakesItsLoadingDialogAlong) {
    launch();
    playAsGuest();
    openBindForm();
    fillBind("gus@example.com", "secret-42", "secret-42");
    // The request is called directly instead of through a click, so that the form can be closed
    // with no frame in between.
    bindForm().requestBindAccount();  // and hidden within the same frame, before any answer can come
    ASSERT_TRUE(loadingShown());
    ui().closeDialogBindAccount();
    frames(30);
    EXPECT_FALSE(loadingShown());
    EXPECT_TRUE(synced());
    frames(120);  // the answer is not heard: no toast, no logout
    // Both the success and the failure toast begin with these words, so one search rules out
    // either of them.
    EXPECT_EQ(toast().find("Bind account"), std::string::npos);
    EXPECT_EQ(world().activeScene(), "GamePlay");
}

TEST_F(AccountForms, AMenuHiddenBeforeThePasswordAnswerTakesItsLoadingDialogAlong) {
    launch();
    signUpAndIn("ann@example.com", "secret-42");
    openMenu();
    click("btnChangePassword");
    fillPasswords("secret-42", "better-43", "better-43");
    // Sent directly for the same reason as in the binding test: the menu must close before a frame
    // can bring the answer.
    passwordForm().requestChangePassword();
    ASSERT_TRUE(loadingShown());
    ui().closeDialogMenu();  // within the frame, before any answer can come
    frames(30);
    EXPECT_FALSE(loadingShown());
    EXPECT_TRUE(synced());
    frames(2);
    EXPECT_NE(toast(), "Your password has been changed.");  // the answer was the hidden menu's
}

TEST_F(AccountForms, AChangedPasswordIsTheOneTheNextStartLogsInWith) {
    launch();
    signUpAndIn("ann@example.com", "secret-42");
    openMenu();
    click("btnChangePassword");
    fillPasswords("secret-42", "better-43", "better-43");
    passwordForm().ipConfirmPass->submit();  // Enter
    EXPECT_TRUE(loadingShown());
    ASSERT_TRUE(answered());
    EXPECT_EQ(toast(), "Your password has been changed.");
    // Quitting is not logging out: the stored login stays, and the next launch must use it with
    // the new password.
    quit();

    launch();
    EXPECT_TRUE(world().find("dialogConnecting"));  // the automatic login
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(ServerComunication::loginInfo->user.email, "ann@example.com");
}

TEST_F(AccountForms, PasswordChangeChecksItsFieldsAndShowsTheServersAnswer) {
    launch();
    signUpAndIn("ann@example.com", "secret-42");
    openMenu();
    click("btnChangePassword");
    struct Case {
        const char* current;
        const char* next;
        const char* confirm;
        // Whether the form passes its own checks and goes to the server, seen by the loading
        // dialog. Only the wrong current password gets that far, since only the server can tell
        // that it is wrong.
        bool sent;
        const char* toast;
    };
    const Case cases[] = {{"", "better-43", "better-43", false, "Enter your current password"},
                          {"secret-42", "better-43", "better-44", false, "New password does not match."},
                          {"wrong-41", "better-43", "better-43", true, "The current password is not correct."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        clearToast();
        fillPasswords(c.current, c.next, c.confirm);
        click("btnChangePasswordConfirm");
        EXPECT_EQ(loadingShown(), c.sent);
        if (c.sent) {
            ASSERT_TRUE(answered());
        }
        EXPECT_EQ(toast(), c.toast);
    }
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_PASSWORD), "secret-42");  // a refused change keeps it
}

TEST_F(AccountForms, APasswordChangeWhoseAnswerIsLostIsTheOneTheNextStartLogsInWith) {
    int n = 0;
    for (const auto& loss : losses()) {
        SCOPED_TRACE(loss.what);
        // Each round needs its own address: the server outlives a quit and still holds the earlier
        // round's account, whose password has already changed.
        const std::string email = "ann" + std::to_string(++n) + "@example.com";
        launchBehindProxy();
        signUpAndIn(email, "secret-42");
        loss.make(proxy(), "/api/resetpassword");
        changePassword("secret-42", "better-43");
        // The player is told of a network error although the server has made the change. The
        // client therefore cannot drop either password yet and has to find out at the next start
        // which one is valid.
        EXPECT_EQ(toast(), ServerComunication::kNetworkError);
        quit();

        launchBehindProxy();
        ASSERT_TRUE(onBoard());  // by itself, with the new password
        EXPECT_EQ(ServerComunication::loginInfo->user.email, email);
        EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_PASSWORD), "better-43");
        quit();
        launchBehindProxy();
        ASSERT_TRUE(onBoard());  // and again: the pending one is now the stored one
        // With the token emptied, the next round's launch does not log in by itself and can sign
        // up a new account.
        MyConstant::setSecure(MyConstant::KEY_TOKEN, "");
        quit();
    }
}

TEST_F(AccountForms, ABindingWhoseAnswerIsLostLogsInAsTheBoundAccountByItselfOrAsGuest) {
    // The same loss is followed by two ways back in. With the token kept, the next start logs in
    // on its own. With it emptied, the start waits at the login screen until guest play is
    // requested, and that too must lead to the bound account instead of a new guest.
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "the automatic login" : "Play as guest");
        const std::string email = automatic ? "gus@example.com" : "gwen@example.com";
        launchBehindProxy();
        playAsGuest();
        controller()->playerData->totalGold = 31337;
        controller()->saveData("Add Gold");
        // Wait for the save before the fault is set up, so that the gold checked at the end is
        // already on the server.
        ASSERT_TRUE(synced());
        proxy().replaceAnswers("/api/updateguestinfo", 504, "<html>Gateway Timeout</html>");
        bind(email, "secret-42");
        EXPECT_EQ(toast(), ServerComunication::kNetworkError);
        if (!automatic) MyConstant::setSecure(MyConstant::KEY_TOKEN, "");
        quit();

        launchBehindProxy();
        if (!automatic) {
            ASSERT_FALSE(shown("btnRetry"));
            signin().requestPlayAsGuest();
        }
        ASSERT_TRUE(onBoard());
        EXPECT_EQ(ServerComunication::loginInfo->user.email, email);
        EXPECT_EQ(controller()->playerData->totalGold, 31337);
        EXPECT_FALSE(shown("btnNewGuest"));
        // Ends this round's login, so that the second round can begin as a fresh guest.
        MyConstant::setSecure(MyConstant::KEY_TOKEN, "");
        quit();
    }
}

TEST_F(AccountForms, QuittingWithinTheSecondAfterABindingLogsInAsTheBoundAccount) {
    launch();
    playAsGuest();
    openBindForm();
    fillBind("gus@example.com", "secret-42", "secret-42");
    click("btnBindConfirm");
    ASSERT_TRUE(toastShows("Bind account success. Please login again."));
    // The logout that would clear the guest and the e-mail has not run yet, so what is stored at
    // this moment must already be enough to log in as the bound account.
    quit();  // before the delayed logout

    launch();
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(ServerComunication::loginInfo->user.email, "gus@example.com");
}

// The reverse of the lost answers: here the request is dropped on its way, so the server still
// knows only the old login. The player sees the same network error in both situations, which is
// why the next start must be able to fall back from the new login to the old one.
TEST_F(AccountForms, AnAccountChangeThatNeverReachedTheServerLeavesTheOldLoginWorking) {
    struct Case {
        const char* what;
        const char* path;
        bool guest;
    };
    const Case cases[] = {{"a password change", "/api/resetpassword", false},
                          {"a guest's binding", "/api/updateguestinfo", true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string email = "old" + std::to_string(++n) + "@example.com";
        launchBehindProxy();
        if (c.guest)
            playAsGuest();
        else
            signUpAndIn(email, "secret-42");
        // Taken from the login itself, because a guest's address is not the one made up above. For
        // the guest case the address above is only the one the binding asks for.
        const std::string account = ServerComunication::loginInfo->user.email;
        proxy().dropRequests(c.path);
        if (c.guest)
            bind(email, "secret-42");
        else
            changePassword("secret-42", "better-43");
        EXPECT_EQ(toast(), ServerComunication::kNetworkError);
        proxy().dropRequests(c.path, false);
        quit();

        launchBehindProxy();
        ASSERT_TRUE(onBoard());  // the pending one is refused, the stored one logs in
        EXPECT_EQ(ServerComunication::loginInfo->user.email, account);
        MyConstant::setSecure(MyConstant::KEY_TOKEN, "");
        quit();
    }
}

TEST_F(AccountForms, ANewPasswordIsRememberedWhateverCaseTheEmailWasTypedIn) {
    launch();
    registerAccount("reg.player@example.com", "secret-42");
    signIn("Reg.Player@Example.COM", "secret-42");
    ASSERT_TRUE(onBoard());
    ASSERT_TRUE(synced());
    // The stored e-mail must be the server's spelling and not the typed one, so that the later
    // password change is matched to the same account.
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_EMAIL), ServerComunication::loginInfo->user.email);
    changePassword("secret-42", "better-43");
    EXPECT_EQ(toast(), "Your password has been changed.");
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_PASSWORD), "better-43");
    quit();

    launch();
    ASSERT_TRUE(onBoard());
    // After a confirmed change and a login with it, no pending login may be left that would be
    // tried in place of the stored one.
    EXPECT_TRUE(PendingCredential::insteadOf(PendingCredential::stored()) == std::nullopt);
}

}  // namespace
