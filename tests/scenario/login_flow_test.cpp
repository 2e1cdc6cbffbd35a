// The road from the login scene to the board and back, headless, against the
// stand-in server running in the test on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/game_app.h"
#include "backend/embedded_server.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "core/save_data.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui/label.h"
#include "engine/ui/text_input.h"
#include "login/group_sign_up.h"
#include "login/group_signin.h"
#include "login/login_scene_manager.h"
#include "server/server_comunication.h"
#include "shell/dialog_tutorial.h"
#include "shell/toast_message.h"
#include "tests/scenario/account_session.h"
#include "tests/support/temp_folder.h"

namespace {

using LoginFlow = AccountSession;

// The server's copy of the board has to win over the device's file. The first session saves 424242
// gold, then the file is overwritten with a default record, so the second launch can show 424242
// only if the board was loaded from the server.
TEST_F(LoginFlow, RegisterSignInPlayAndComeBackToTheSameBoard) {
    launch();
    ASSERT_TRUE(inScene("Login"));
    EXPECT_TRUE(world().find("GroupSignin"));
    EXPECT_FALSE(world().find("GroupSignUp"));
    EXPECT_FALSE(world().find("dialogConnecting"));  // no token: the forms take over
    registerAccount("ana@example.com", "secret-42");
    EXPECT_EQ(signin().inputEmail->text, "ana@example.com");  // handed over by the sign-up form
    EXPECT_EQ(signin().inputPassword->text, "");
    signIn("ana@example.com", "secret-42");
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_EMAIL), "ana@example.com");
    EXPECT_FALSE(MyConstant::getSecure(MyConstant::KEY_TOKEN).empty());
    EXPECT_EQ(MyConstant::getTutorialStep(), 0);  // a new account still gets the tutorial

    controller()->playerData->totalGold = 424242;  // the player's progress
    // The save has to reach the server in this session, because the local file it also concerns is
    // overwritten before the next launch.
    controller()->saveData("Add Gold");
    quit();
    // The local file is not where the board comes from: spoil it.
    ASSERT_TRUE(engine::writeFileAtomic(device_ / "PlayerData.json", PlayerData().toJson()));

    launch();
    EXPECT_TRUE(world().find("dialogConnecting"));  // the automatic login runs
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(controller()->playerData->totalGold, 424242);
    EXPECT_EQ(MyConstant::getTutorialStep(), 0);  // this device began the tutorial: it goes on
}

// Two sources meet at the second launch: the board comes from the server, while the tutorial step
// is remembered by the device. Loading a saved game must not be taken as a sign that the tutorial
// is over.
TEST_F(LoginFlow, AGameQuitMidTutorialResumesAtItsStep) {
    launch();
    registerAccount("cy@example.com", "secret-42");
    signIn("cy@example.com", "secret-42");
    ASSERT_TRUE(onBoard());
    // Four calls take the step from 0 to 4. The count is asserted right after, since the
    // expectations after the restart rest on it.
    for (int i = 0; i < 4; ++i) controller()->dialogTutorial->nextStep();
    ASSERT_EQ(MyConstant::getTutorialStep(), 4);
    controller()->saveData("Add Gold");  // the server holds a saved game now
    quit();

    launch();  // the automatic login loads that game from the server
    ASSERT_TRUE(onBoard());
    frames(2);
    // Fetched anew after the relaunch, since the dialog stepped through earlier belonged to the
    // session that was quit.
    DialogTutorial& tutorial = *controller()->dialogTutorial;
    EXPECT_EQ(MyConstant::getTutorialStep(), 4);
    EXPECT_TRUE(tutorial.gameObject().activeSelf());
    EXPECT_TRUE(tutorial.tutorialScreen2->activeSelf());
}

// Counterpart of the two tests above: the account again has a saved game, but the device has no
// trace of a begun tutorial. The loaded game then marks the tutorial as done, and the step goes
// from 0 to 8 with the dialog inactive.
TEST_F(LoginFlow, APlayerWhoseGameComesBackOnANewInstallationNeverSeesTheTutorial) {
    launch();
    registerAccount("ben@example.com", "secret-42");
    signIn("ben@example.com", "secret-42");
    ASSERT_TRUE(onBoard());
    EXPECT_TRUE(controller()->dialogTutorial->gameObject().activeSelf());  // the first time, it guides
    controller()->saveData("Add Gold");
    quit();
    // A new installation: nothing of the old one is left on the device.
    for (const auto& entry : std::filesystem::directory_iterator(device_.path())) std::filesystem::remove_all(entry);

    launch();
    // With its storage emptied the device reports step 0, the same as for a new account, so the
    // number alone does not tell the two apart before the login. The token is gone too, which is
    // why the form is used next.
    ASSERT_EQ(MyConstant::getTutorialStep(), 0);
    signIn("ben@example.com", "secret-42");
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(MyConstant::getTutorialStep(), 8);
    EXPECT_FALSE(controller()->dialogTutorial->gameObject().activeSelf());
}

TEST_F(LoginFlow, GuestPlaysAndIsLoggedInAutomaticallyNextTime) {
    launch();
    signin().requestPlayAsGuest();
    ASSERT_TRUE(onBoard());
    // Kept in a local so that the account of the second session can be compared with the one
    // created here.
    const std::string guest = MyConstant::getGuestEmail();
    EXPECT_FALSE(guest.empty());
    EXPECT_FALSE(MyConstant::getGuestPassword().empty());
    controller()->playerData->totalGold = 777;
    controller()->saveData("Add Gold");
    // Remembered credentials of another account do not matter: a stored guest wins.
    MyConstant::setSecure(MyConstant::KEY_EMAIL, "someone@else");
    MyConstant::setSecure(MyConstant::KEY_PASSWORD, "whatever");
    quit();

    launch();
    ASSERT_TRUE(onBoard());
    // The gold alone would not name the account, so the login's own record is checked too: it must
    // be the guest, not the someone@else stored before quitting.
    EXPECT_EQ(ServerComunication::loginInfo->user.email, guest);
    EXPECT_EQ(controller()->playerData->totalGold, 777);
}

TEST_F(LoginFlow, LogoutRevokesTheTokenAndShowsTheForms) {
    launch();
    registerAccount("bo@example.com", "secret-42");
    signIn("bo@example.com", "secret-42");
    ASSERT_TRUE(onBoard());
    // Copied before the logout, which clears the stored token. The copy is put back further down
    // to show that the server itself turns it away.
    const std::string token = MyConstant::getSecure(MyConstant::KEY_TOKEN);
    // Runs the server object's logout directly rather than controller()->logout(), the path that
    // also saves the game first.
    controller()->serverComunication->logout().start(*controller());
    ASSERT_TRUE(inScene("Login"));
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "");
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_EMAIL), "");
    EXPECT_TRUE(world().find("GroupSignin"));
    EXPECT_FALSE(world().find("dialogConnecting"));
    // Coming back to the login scene must not leave a second server object beside the first. The
    // lookup by tag below counts on there being one.
    EXPECT_EQ(world().findGameObjectsWithTag(MyConstant::TAG_SERVER_COMUNICATION).size(), 1u);

    // The old token no longer opens the saved game.
    MyConstant::setSecure(MyConstant::KEY_TOKEN, token);
    bool refused = false;
    // The test object is the key for unsubscribing, and the handler writes to a local by
    // reference. Only an answer with ok false sets the flag, so a successful load and a missing
    // answer both end in a failed wait.
    ServerComunication::onGameLoaded.subscribe(this, [&](const std::string&, bool ok) { refused = !ok; });
    world()
        .findWithTag(MyConstant::TAG_SERVER_COMUNICATION)
        ->getComponent<ServerComunication>()
        ->LoadGame()
        .start(signin());
    EXPECT_TRUE(until([&] { return refused; }));
    // The wait above is an EXPECT, so this line runs even when it fails. The handler must be gone
    // before the local it refers to goes out of scope.
    ServerComunication::onGameLoaded.unsubscribe(this);
}

TEST_F(LoginFlow, AWrongPasswordShowsTheServersMessageAndKeepsTheForm) {
    launch();
    registerAccount("cy@example.com", "secret-42");
    signIn("cy@example.com", "not-the-password");
    EXPECT_TRUE(world().find("dialogLoading"));
    // The toast of the registration may still be showing, so it is excluded along with the empty
    // text. Otherwise the wait would end at once on the old message.
    ASSERT_TRUE(until([&] { return !toast().empty() && toast() != "Register Successfully!"; }));
    // "Login failed." is the fallback for a refusal that carries no message, so any other text
    // here has come with the answer.
    EXPECT_NE(toast(), "Login failed.");  // the server said why
    EXPECT_EQ(world().activeScene(), "Login");
    EXPECT_TRUE(until([&] { return !world().find("dialogLoading"); }));
}

TEST_F(LoginFlow, ARefusedSaveReturnsToLoginAndItsMessageShowsOnce) {
    launch();
    registerAccount("di@example.com", "secret-42");
    signIn("di@example.com", "secret-42");
    ASSERT_TRUE(onBoard());
    // The session ends on the server's side (another device, an expiry...).
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "no-longer-valid");
    // The save is what uncovers the dead session: its refusal alone brings the player back to the
    // login scene, with no logout called.
    controller()->saveData("Merge Car");
    ASSERT_TRUE(inScene("Login"));
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "");
    // The text stays after it was shown and only the flag is reset. A non-empty text is required
    // here because the last comparison of the test would prove nothing against an empty one.
    ASSERT_FALSE(LoginSceneManager::extraServerMessage.empty());
    EXPECT_TRUE(toastShows(LoginSceneManager::extraServerMessage));
    EXPECT_FALSE(LoginSceneManager::showExtraServerMessage);
    // Shown once: the next start of the scene does not show it again.
    world().loadScene("Login");
    ASSERT_TRUE(inScene("Login"));
    // A few frames give the restarted scene the chance to show the message before its absence is
    // checked.
    frames(5);
    EXPECT_NE(toast(), LoginSceneManager::extraServerMessage);
}

TEST_F(LoginFlow, AServerThatDoesNotAnswerLeavesTheFormsUsable) {
    // Starting a server and stopping it again yields a loopback address with a port that was just
    // in use and where nobody listens any more. The URL is copied out because the probe ends with
    // the lambda.
    const std::string closed = [&] {
        auto probe = backend::EmbeddedServer::start(device_.path());
        std::string url = probe->baseUrl();
        probe->stop();
        return url;
    }();
    launch(closed);
    signIn("eve@example.com", "secret-42");
    ASSERT_TRUE(toastShows("Network or connection error."));
    EXPECT_TRUE(until([&] { return !world().find("dialogLoading"); }));
    EXPECT_TRUE(signin().gameObject().activeInHierarchy());
    // The guest login has its own way into the loading dialog, so it must also close it when no
    // answer comes.
    signin().requestPlayAsGuest();
    EXPECT_TRUE(until([&] { return !world().find("dialogLoading"); }));
}

TEST_F(LoginFlow, AutomaticAndFormLoginsSayFailedDifferently) {
    // A refused automatic login with no message: capital F, token forgotten.
    launch();
    // Stored after the launch, so no automatic login starts from it. It is there to be erased by
    // the refusal raised next, without any request to the server.
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "stale");
    ServerComunication::onFastLogin.raise("", false);
    EXPECT_TRUE(toastShows("Login Failed."));
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "");
    ServerComunication::onNormalLogin.raise("", false);
    EXPECT_TRUE(toastShows("Login failed."));
    EXPECT_FALSE(world().find("btnResend"));  // no message: no resend button
}

TEST_F(LoginFlow, SignUpChecksItsFieldsBeforeAnythingIsSent) {
    launch();
    signin().openGroupSignUp();
    frames(1);
    signup().Register();
    EXPECT_TRUE(toastShows("Email,Password can not be empty"));
    type(signup().inputEmail, "fay@example.com");
    type(signup().inputPassword, "secret-42");
    // Differs from the password only in its last digit. All three fields are filled, so the check
    // for empty fields passes and the comparison is reached.
    type(signup().inputConfirmPassword, "secret-43");
    signup().Register();
    EXPECT_TRUE(toastShows("Password and Confirm Password does not match."));
    signup().openGroupSignIn();
    frames(1);
    signin().forgotPassword();
    EXPECT_TRUE(toastShows("Please enter your email."));
    // Not empty, so the previous message no longer applies and the format check decides.
    type(signin().inputEmail, "no-at-sign");
    signin().forgotPassword();
    EXPECT_TRUE(toastShows("Wrong email format."));
}

TEST_F(LoginFlow, TheLogOfAWholeRegistrationAndLoginHoldsNoSecret) {
    // Capturing starts before the launch so that the lines of startup, registration and both
    // logins are covered.
    engine::LogCapture log;
    launch();
    registerAccount("gus@example.com", "hunter2-secret");
    signIn("gus@example.com", "hunter2-secret");
    ASSERT_TRUE(onBoard());
    quit();
    // The second start logs in from what the device stored, a path that handles the secrets
    // differently from the form.
    launch();
    ASSERT_TRUE(onBoard());
    const std::string token = MyConstant::getSecure(MyConstant::KEY_TOKEN);
    // An empty token would make the search for it in the log meaningless.
    ASSERT_FALSE(token.empty());
    EXPECT_FALSE(log.contains("hunter2-secret"));
    EXPECT_FALSE(log.contains(token));
}

}  // namespace
