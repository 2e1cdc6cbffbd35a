// A player never loses progress or gets stuck at the login: the network may
// fail, a load may fail, the server may lose a save or refuse a guest, and
// every wait ends with a message.
#include <gtest/gtest.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "core/save_data.h"
#include "engine/core/files.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "login/login_scene_manager.h"
#include "server/server_comunication.h"
#include "shell/ui_controller.h"
#include "tests/scenario/account_session.h"
#include "tests/support/scripted_server.h"

namespace {

using testsupport::ScriptedAnswer;
using testsupport::ScriptedServer;

const char* kAccepted = R"({"success":{"error":0,"token":"tok-1","user":{"email":"ann@example.org","name":"Ann"}}})";

class LoginRecovery : public AccountSession {
protected:
    LoginSceneManager& manager() { return component<LoginSceneManager>("LoginSceneManager"); }
    std::string failedText() {
        auto* l = world().find("lblConnectionFailed");
        return l ? l->getComponent<engine::Label>()->text : "";
    }
    // The gold of the newest save the server holds.
    double serverGold() {
        sqlite3* db = nullptr;
        double gold = -1;
        const auto path = serverFolder_.path() / backend::EmbeddedServer::kDatabaseName;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt* row = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT data FROM saves ORDER BY id DESC LIMIT 1", -1, &row, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(row) == SQLITE_ROW)
                gold = nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)))["totalGold"];
            sqlite3_finalize(row);
        }
        sqlite3_close(db);
        return gold;
    }
    // Moves game time on by `seconds` while the network gets real time.
    void play(double seconds) {
        const double end = world().time() + seconds;
        until([&] { return world().time() >= end; }, 30);
    }
    void playAsGuest() {
        signin().requestPlayAsGuest();
        ASSERT_TRUE(onBoard());
    }
    void signUpAndIn(const std::string& email) {
        registerAccount(email, "secret-42");
        signIn(email, "secret-42");
        ASSERT_TRUE(onBoard());
    }
    // A guest who played once starts again while the server is out of reach.
    void startsWithTheServerDown() {
        launchBehindProxy();
        playAsGuest();
        quit();
        proxy().setDown(true);
        launchBehindProxy();
    }
    void saveAndSettle() {
        controller()->saveData("Add Gold");
        ASSERT_TRUE(until([&] { return app_->http().inFlight() == 0 && ServerComunication::cloudSaveIdle(); }));
    }
    // A first launch that leaves an automatic login behind: a token for the scripted server.
    void rememberALogin(ScriptedServer& server) {
        launch(server.baseUrl());
        MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok-0");
        MyConstant::setSecure(MyConstant::KEY_EMAIL, "ann@example.org");
        MyConstant::setSecure(MyConstant::KEY_PASSWORD, "secret-42");
        quit();
    }

    // Plays once, starts once with the server out of reach, then once with it back.
    void comesBackAfterAnOutage(const std::function<void()>& enter) {
        launchBehindProxy();
        enter();
        const std::string email = ServerComunication::loginInfo->user.email;
        controller()->playerData->totalGold = 4242;
        saveAndSettle();
        quit();

        proxy().setDown(true);
        launchBehindProxy();
        ASSERT_TRUE(until([&] { return shown("btnRetry"); }));
        EXPECT_EQ(failedText(), "Network or connection error.");
        EXPECT_TRUE(shown("btnUseForms"));
        EXPECT_FALSE(MyConstant::getSecure(MyConstant::KEY_TOKEN).empty());  // not a refusal: kept
        quit();

        proxy().setDown(false);
        launchBehindProxy();
        ASSERT_TRUE(onBoard());
        EXPECT_EQ(ServerComunication::loginInfo->user.email, email);
        EXPECT_EQ(controller()->playerData->totalGold, 4242);
    }
};

TEST_F(LoginRecovery, AGuestStartedOnceOfflineComesBackToTheSameBoard) {
    comesBackAfterAnOutage([&] { playAsGuest(); });
}

TEST_F(LoginRecovery, ARegisteredPlayerStartedOnceOfflineComesBackToTheSameBoard) {
    comesBackAfterAnOutage([&] { signUpAndIn("ida@example.com"); });
}

TEST_F(LoginRecovery, TheAutomaticLoginTriesAgainByItselfAndOnRequest) {
    startsWithTheServerDown();
    ASSERT_TRUE(until([&] { return shown("btnRetry"); }));
    EXPECT_TRUE(manager().retryingAutomaticLogin());
    manager().retryAutomaticLogin();  // btnRetry: at once, and still out of reach
    ASSERT_TRUE(until([&] { return shown("btnRetry") && manager().retryingAutomaticLogin(); }));
    proxy().setDown(false);
    // Nobody presses anything: the next try (after 2 s now) logs in.
    EXPECT_TRUE(onBoard());
}

TEST_F(LoginRecovery, WithTheServerOutOfReachTheDevicesGamePlaysOnAndItsSavesArriveOnceItAnswers) {
    launchBehindProxy();
    playAsGuest();
    controller()->playerData->totalGold = 4242;
    saveAndSettle();
    ASSERT_TRUE(ServerComunication::loginInfo);
    const std::string name = ServerComunication::loginInfo->user.name;
    ASSERT_FALSE(name.empty());
    quit();

    proxy().setDown(true);
    launchBehindProxy();
    ASSERT_TRUE(until([&] { return shown("btnPlayOffline"); }));
    manager().playOffline();
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(controller()->playerData->totalGold, 4242);
    frames(2);
    EXPECT_EQ(component<engine::Label>("lblUserName").text, name)
        << "the account's name, not the placeholder, without the server";
    controller()->playerData->totalGold = 7777;
    controller()->saveData("Merge Car");
    ASSERT_TRUE(until([&] { return ServerComunication::cloudSavesWaiting(); }));
    frames(2);
    EXPECT_NE(MyConstant::getUnsentSaveAccount(), "") << "the device knows its save is the newer";
    EXPECT_EQ(serverGold(), 4242);

    proxy().setDown(false);
    ServerComunication::sendWaitingNow();
    ASSERT_TRUE(until([&] { return !ServerComunication::cloudSavesWaiting() && ServerComunication::cloudSaveIdle(); }));
    EXPECT_EQ(serverGold(), 7777) << "the save made without the server reached it with the stored login";
    quit();
    launchBehindProxy();
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(controller()->playerData->totalGold, 7777);
}

TEST_F(LoginRecovery, OnlyTheGameOfTheAccountLoggingInIsOfferedWithoutTheServer) {
    launchBehindProxy();
    signUpAndIn("ida@example.com");
    controller()->playerData->totalGold = 4242;
    saveAndSettle();
    MyConstant::setSecure(MyConstant::KEY_EMAIL, "other@example.org");  // another login stored since
    quit();

    proxy().setDown(true);
    launchBehindProxy();
    ASSERT_TRUE(until([&] { return shown("btnRetry"); }));
    frames(2);
    EXPECT_FALSE(shown("btnPlayOffline"));
    manager().playOffline();  // pressed anyway (a stale tap): nothing
    frames(2);
    EXPECT_TRUE(inScene("Login"));
}

TEST_F(LoginRecovery, TheWayToTheFormsClosesTheOverlayAndStopsTheRetries) {
    startsWithTheServerDown();
    ASSERT_TRUE(until([&] { return shown("btnUseForms"); }));
    manager().showSignInForms();
    frames(2);
    EXPECT_FALSE(shown("dialogConnecting"));
    EXPECT_FALSE(manager().retryingAutomaticLogin());
    EXPECT_TRUE(signin().gameObject().activeInHierarchy());
    const auto logins = proxy().forwarded("/api/login");
    play(8);
    EXPECT_EQ(proxy().forwarded("/api/login"), logins);
}

TEST_F(LoginRecovery, AFailedLoadEndsTheAttemptWithItsReason) {
    struct Case {
        const char* what;
        ScriptedAnswer load;
        const char* reason;
    } cases[] = {
        {"an error status", ScriptedAnswer{500, R"({"success":[]})"}, "Network or connection error."},
        {"a save that is not a record",
         ScriptedAnswer{200, R"({"success":[{"data":"not a record","msg":"","version":100}]})"}, "Load data failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        server.script("/api/login", ScriptedAnswer{200, kAccepted});
        server.script("/api/loadgame", c.load);
        // The automatic login: the overlay says why and offers a retry; nothing starts again by itself.
        rememberALogin(server);
        const auto logins = server.received("/api/login").size();
        const auto loads = server.received("/api/loadgame").size();
        launch(server.baseUrl());
        ASSERT_TRUE(until([&] { return shown("btnRetry"); }));
        EXPECT_EQ(failedText(), c.reason);
        play(5);
        EXPECT_EQ(server.received("/api/login").size(), logins + 1);
        EXPECT_EQ(server.received("/api/loadgame").size(), loads + 1);
        EXPECT_EQ(world().activeScene(), "Login");
        manager().showSignInForms();
        // The form's login: the form with the reason.
        signIn("ann@example.org", "secret-42");
        ASSERT_TRUE(toastShows(c.reason));
        EXPECT_TRUE(until([&] { return !shown("dialogLoading"); }));
        play(5);
        EXPECT_EQ(server.received("/api/login").size(), logins + 2);
        EXPECT_EQ(world().activeScene(), "Login");
        EXPECT_TRUE(signin().gameObject().activeInHierarchy());
        quit();
    }
}

TEST_F(LoginRecovery, EveryEndingOfASignInClosesTheLoadingDialogWithItsMessage) {
    struct Case {
        const char* what;
        ScriptedAnswer answer;
        const char* message;
    } cases[] = {
        {"a refusal", ScriptedAnswer{200, R"({"success":{"error":1,"msg":"Wrong password."}})"}, "Wrong password."},
        {"a refusal without its message", ScriptedAnswer{200, R"({"success":{"error":1}})"}, "Login failed."},
        {"accepted without a token", ScriptedAnswer{200, R"({"success":{"error":0}})"}, "Login failed."},
        {"no success marker", ScriptedAnswer{200, R"({"error":"Unauthorised"})"}, "Login failed."},
        {"an error status", ScriptedAnswer{500, ""}, "Network or connection error."},
        {"no answer in time", ScriptedAnswer{200, kAccepted, 2500}, "Network or connection error."},
    };
    http_.transferTimeoutMs = 800;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        server.script("/api/login", c.answer);
        launch(server.baseUrl());
        signIn("ann@example.org", "secret-42");
        EXPECT_TRUE(shown("dialogLoading"));
        EXPECT_TRUE(toastShows(c.message));
        EXPECT_TRUE(until([&] { return !shown("dialogLoading"); }));
        quit();
    }
}

TEST_F(LoginRecovery, OtherWaitsEndToo) {
    ScriptedServer server;
    launch(server.baseUrl());
    // The form that asked is hidden: its answer never comes, and the wait ends with it.
    server.script("/api/login", ScriptedAnswer{200, kAccepted, 600});
    signIn("ann@example.org", "secret-42");
    ASSERT_TRUE(shown("dialogLoading"));
    signin().gameObject().setActive(false);
    EXPECT_TRUE(until([&] { return !shown("dialogLoading"); }));
    quit();

    // A registration refused without a token.
    server.script("/api/register", ScriptedAnswer{200, R"({"success":{"message":"Check your mail."}})"});
    launch(server.baseUrl());
    signin().openGroupSignUp();
    frames(1);
    type(signup().inputEmail, "ann@example.org");
    type(signup().inputPassword, "secret-42");
    type(signup().inputConfirmPassword, "secret-42");
    signup().Register();
    EXPECT_TRUE(toastShows("Check your mail."));
    EXPECT_TRUE(until([&] { return !shown("dialogLoading"); }));
    quit();

    // An automatic login answered with neither a token nor a message: a refusal.
    server.script("/api/login", ScriptedAnswer{200, R"({"success":{}})"});
    rememberALogin(server);
    launch(server.baseUrl());
    EXPECT_TRUE(toastShows("Login Failed."));
    EXPECT_TRUE(until([&] { return !shown("dialogConnecting"); }));
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "");
}

TEST_F(LoginRecovery, ASignInWaitingOnAHungServerCanBeEndedAndItsAnswerIsDropped) {
    launchBehindProxy();
    registerAccount("jo@example.com", "secret-42");
    proxy().holdAnswers("/api/login");
    signIn("jo@example.com", "secret-42");
    auto* loading = world().find("dialogLoading");
    ASSERT_NE(loading, nullptr);
    ASSERT_TRUE(until([&] { return shown("btnCancelWait"); }, 30));
    world().find("btnCancelWait")->getComponent<engine::Button>()->click();
    ASSERT_TRUE(until([&] { return !shown("dialogLoading"); }));
    proxy().holdAnswers("/api/login", false);
    ASSERT_TRUE(until([&] { return app_->http().inFlight() == 0; }));
    frames(30);
    EXPECT_EQ(world().activeScene(), "Login");  // the late answer logs nobody in
    EXPECT_FALSE(shown("dialogLoading"));
    signIn("jo@example.com", "secret-42");  // and the form works on
    ASSERT_TRUE(onBoard());
}

TEST_F(LoginRecovery, ThreeEnterPressesWhileLoggingInSendOneLogin) {
    ScriptedServer server;
    server.script("/api/login", ScriptedAnswer{200, R"({"success":{"error":1,"msg":"No."}})", 400});
    launch(server.baseUrl());
    type(signin().inputEmail, "ann@example.org");
    type(signin().inputPassword, "secret-42");
    app_->input().setFocus(signin().inputPassword);
    for (int i = 0; i < 3; ++i) {
        app_->input().keyPress(engine::Key::Enter);
        app_->input().typeText("x");  // typing does not reach the form either
        frames(2);
    }
    ASSERT_TRUE(toastShows("No."));
    EXPECT_EQ(server.received("/api/login").size(), 1u);
    EXPECT_EQ(signin().inputPassword->text, "secret-42");
    // Once the wait is over the keyboard reaches the form again.
    ASSERT_TRUE(until([&] { return !shown("dialogLoading"); }));
    app_->input().setFocus(signin().inputPassword);
    app_->input().keyPress(engine::Key::Enter);
    EXPECT_TRUE(until([&] { return server.received("/api/login").size() == 2; }));
}

TEST_F(LoginRecovery, AReturningPlayerWhoseServerLostTheSaveKeepsTheBoard) {
    // Played while the server never got a save: only this device has the game.
    proxy().dropRequests("/api/savegame");
    launchBehindProxy();
    signUpAndIn("jo@example.com");
    controller()->playerData->totalGold = 100000;
    controller()->playerData->listCarInSlotID[0] = 7;
    controller()->saveData("Add Gold");
    quit();
    proxy().dropRequests("/api/savegame", false);

    launchBehindProxy();  // the server answers {"success": []}
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(controller()->playerData->totalGold, 100000);
    EXPECT_EQ(controller()->playerData->listCarInSlotID[0], 7);
    saveAndSettle();
    httplib::Client http("127.0.0.1", server_->port());
    auto answer =
        http.Post("/api/loadgame", {{"Authorization", "Bearer " + MyConstant::getSecure(MyConstant::KEY_TOKEN)}},
                  R"({"version":100})", "application/json");
    PlayerData onServer;
    ASSERT_TRUE(
        PlayerData::fromJson(nlohmann::json::parse(answer->body)["success"][0]["data"].get<std::string>(), onServer));
    EXPECT_EQ(onServer.totalGold, 100000);

    // Another account on this device starts fresh: the file is not its game.
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "");
    quit();
    launch();
    signUpAndIn("kim@example.com");
    EXPECT_EQ(controller()->playerData->totalGold, 10000);
}

// A file written before the record named its owner (and every file in the
// documented format) carries the placeholder e-mail: it is this device's game.
TEST_F(LoginRecovery, AnOwnerlessPlayedGameIsPlayedOnOrKeptAsideNeverBlanked) {
    PlayerData legacy;
    ASSERT_EQ(legacy.playerEmail, "**************");
    legacy.totalGold = 77777;
    legacy.listCarInSlotID[0] = 9;
    const auto writeLegacy = [&] { EXPECT_TRUE(engine::writeFileAtomic(SaveData::filePath(), legacy.toJson())); };

    // A first login whose account has no save on the server plays on from it.
    launch();
    writeLegacy();
    playAsGuest();
    EXPECT_EQ(controller()->playerData->totalGold, 77777);
    EXPECT_EQ(controller()->playerData->listCarInSlotID[0], 9);
    saveAndSettle();
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "");  // the next start shows the forms
    quit();

    // An account whose save the server holds plays that one; the ownerless
    // game is kept aside first, whole.
    launch();
    signUpAndIn("lee@example.com");
    controller()->playerData->totalGold = 3333;
    saveAndSettle();
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "");
    quit();
    launch();
    writeLegacy();
    signIn("lee@example.com", "secret-42");
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(controller()->playerData->totalGold, 3333);
    // Among the copies kept (the guest's game went aside when lee signed in).
    bool keptWhole = false;
    for (int n = 1; n <= 3; ++n) {
        auto aside = SaveData::filePath();
        aside += ".replaced-" + std::to_string(n);
        const auto kept = engine::readFile(aside);
        PlayerData back;
        if (kept.status == engine::FileRead::Status::Read && PlayerData::fromJson(kept.text, back))
            keptWhole = keptWhole || back == legacy;
    }
    EXPECT_TRUE(keptWhole);
}

TEST_F(LoginRecovery, ProgressThatNeverReachedTheServerIsNotReplacedByItsOlderCopy) {
    launchBehindProxy();
    playAsGuest();
    controller()->playerData->totalGold = 1111;
    saveAndSettle();  // the server's copy
    proxy().setDown(true);
    controller()->playerData->totalGold = 5555;
    controller()->saveData("Merge Car");
    ASSERT_TRUE(until([&] { return ServerComunication::cloudSavesWaiting(); }));
    frames(2);
    quit();  // with the save still waiting

    proxy().setDown(false);
    launchBehindProxy();
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(controller()->playerData->totalGold, 5555);
    saveAndSettle();
    quit();
    // Sent now: the next start takes the server's copy again, which is the same.
    launchBehindProxy();
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(controller()->playerData->totalGold, 5555);
    EXPECT_EQ(MyConstant::getUnsentSaveAccount(), "");
}

TEST_F(LoginRecovery, PlayAsGuestLogsInAsThisDevicesGuest) {
    launch();
    playAsGuest();
    const std::string guest = MyConstant::getGuestEmail();
    controller()->playerData->totalGold = 777;
    saveAndSettle();
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "");  // the session was lost
    quit();

    launch();
    ASSERT_FALSE(shown("dialogConnecting"));
    signin().requestPlayAsGuest();
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(ServerComunication::loginInfo->user.email, guest);
    EXPECT_EQ(controller()->playerData->totalGold, 777);
}

TEST_F(LoginRecovery, ARefusedGuestIsToldAndANewGuestIsTheirChoice) {
    launch();
    MyConstant::setGuestEmail("guest_gone@guest.mergeroad");
    MyConstant::setGuestPassword("no-longer-valid");
    signin().requestPlayAsGuest();
    ASSERT_TRUE(toastShows("These credentials do not match our records."));
    EXPECT_TRUE(until([&] { return !shown("dialogLoading"); }));
    ASSERT_TRUE(shown("btnNewGuest"));
    EXPECT_EQ(MyConstant::getGuestEmail(), "guest_gone@guest.mergeroad");  // not replaced unasked
    signin().createNewGuest();
    ASSERT_TRUE(onBoard());
    EXPECT_NE(MyConstant::getGuestEmail(), "guest_gone@guest.mergeroad");
}

TEST_F(LoginRecovery, LoggingOutSavesFirst) {
    launch();
    signUpAndIn("lu@example.com");
    controller()->playerData->totalGold = 31337;  // since the last tick's save
    controller()->logout();
    ASSERT_TRUE(inScene("Login"));
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "");
    signIn("lu@example.com", "secret-42");
    ASSERT_TRUE(onBoard());
    EXPECT_EQ(controller()->playerData->totalGold, 31337);
}

TEST_F(LoginRecovery, ALogoutThatCannotSaveAsksAgainAndAFailedGuestLogoutKeepsTheGuest) {
    launchBehindProxy();
    playAsGuest();
    const std::string guest = MyConstant::getGuestEmail();
    const std::string password = MyConstant::getGuestPassword();
    proxy().setDown(true);
    auto& ui = *controller()->uiController;
    ui.logoutGuest();
    ASSERT_TRUE(toastShows("Your game could not be saved to the server. Log out again to leave without saving."));
    EXPECT_TRUE(until([&] { return !shown("dialogLoading"); }));
    EXPECT_EQ(world().activeScene(), "GamePlay");
    EXPECT_EQ(MyConstant::getGuestEmail(), guest);  // put back: the logout did not happen
    EXPECT_EQ(MyConstant::getGuestPassword(), password);
    // The second time it goes ahead without the save, and here the logout itself fails.
    ui.logoutGuest();
    ASSERT_TRUE(toastShows("Network or connection error."));
    EXPECT_TRUE(until([&] { return !shown("dialogLoading"); }));
    EXPECT_EQ(world().activeScene(), "GamePlay");
    EXPECT_EQ(MyConstant::getGuestEmail(), guest);
    EXPECT_FALSE(MyConstant::getSecure(MyConstant::KEY_TOKEN).empty());
}

}  // namespace
