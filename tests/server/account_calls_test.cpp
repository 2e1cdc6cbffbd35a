// Registration, logins, logout and the other account calls.
#include "tests/server/server_fixture.h"

namespace {

using Heard = std::vector<std::string>;

// The login tests share these values. The log test at the end searches for this password
// literally, so a change here needs the same change in its list of secrets.
ObjectUserLogin credentials() {
    ObjectUserLogin login;
    login.email = "ann@example.org";
    login.password = "pw-secret-1";
    return login;
}

// A refusal can still carry a token. That token only serves the resend of the confirmation mail,
// so it must land in RESEND_TOKEN and neither create loginInfo nor be stored under KEY_TOKEN,
// where later calls would send it as the player's credential.
TEST_F(ServerFixture, ARefusedLoginThatCarriesATokenSetsTheResendToken) {
    server.script("/api/login",
                  ScriptedAnswer{200, R"({"success":{"error":1,"token":"verify-42","msg":"Confirm your e-mail"}})"});
    run(client->normalLogin(credentials()));
    EXPECT_EQ(heard(), Heard{"onNormalLogin(Confirm your e-mail,false)"});
    EXPECT_EQ(ServerComunication::RESEND_TOKEN, "verify-42");
    EXPECT_FALSE(ServerComunication::loginInfo);
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "");
}

// fastLogin does not go by the error code: with error 1 and a token it logs in, where normalLogin
// refuses. The token becomes the stored credential, the user record is kept, and the text "m" is
// not passed to the handler.
TEST_F(ServerFixture, TheSameAnswerToFastLoginLogsIn) {
    server.script(
        "/api/login",
        ScriptedAnswer{200, R"({"success":{"error":1,"token":"verify-42","msg":"m","user":{"name":"Ann"}}})"});
    run(client->fastLogin(credentials()));
    EXPECT_EQ(heard(), Heard{"onFastLogin(,true)"});
    ASSERT_TRUE(ServerComunication::loginInfo);
    EXPECT_EQ(ServerComunication::loginInfo->token, "verify-42");
    EXPECT_EQ(ServerComunication::loginInfo->user.name, "Ann");
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "verify-42");
    EXPECT_EQ(ServerComunication::RESEND_TOKEN, "") << "fastLogin leaves the resend token alone";
}

// The code is pasted into the JSON raw, so the two rounds send "error":0 and "error":"0", and both
// must count as accepted. The unknown member "extra" must not disturb the reading.
TEST_F(ServerFixture, LoginAcceptsErrorZeroAsANumberOrAString) {
    for (const char* error : {"0", "\"0\""}) {
        SCOPED_TRACE(error);
        // A stale value is planted so that the empty RESEND_TOKEN checked at the end of the round
        // proves that the accepted login cleared it, rather than that it was never set.
        ServerComunication::RESEND_TOKEN = "old";
        events->heard.clear();
        server.script(
            "/api/login",
            ScriptedAnswer{200, std::string(R"({"success":{"error":)") + error +
                                    R"(,"token":"tok-1","user":{"name":"Ann","freespincount":3},"extra":1}})"});
        run(client->normalLogin(credentials()));
        EXPECT_EQ(heard(), Heard{"onNormalLogin(,true)"});
        ASSERT_TRUE(ServerComunication::loginInfo);
        EXPECT_EQ(ServerComunication::loginInfo->user.freespincount, 3);
        EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "tok-1");
        EXPECT_EQ(ServerComunication::RESEND_TOKEN, "");
    }
}

TEST_F(ServerFixture, LoginAnswersWithoutATokenOrANeededMemberStillEndTheWait) {
    // Accepted without a token, and answers lacking a member the call needs:
    // a refusal without a text, so the form's loading dialog closes. A refusal
    // keeps its resend token.
    for (auto [body, resend] :
         {std::pair{R"({"success":{"error":0}})", ""}, std::pair{R"({"success":{"token":"t"}})", "t"},
          std::pair{R"({"success":{"error":1,"token":"t"}})", "t"}}) {
        SCOPED_TRACE(body);
        // Cleared in each round, since two of the cases expect the same "t" and a value left by
        // the one before would satisfy the next.
        ServerComunication::RESEND_TOKEN.clear();
        events->heard.clear();
        server.script("/api/login", ScriptedAnswer{200, body});
        run(client->normalLogin(credentials()));
        EXPECT_EQ(heard(), Heard{"onNormalLogin(,false)"});
        EXPECT_EQ(ServerComunication::RESEND_TOKEN, resend);
        EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "");
    }
    // An error outside "success" is a refusal whose text is dropped: "Unauthorised" reaches
    // neither handler. The single scripted answer serves both calls, and the events of all three
    // calls pile up for the one comparison at the end.
    events->heard.clear();
    server.script("/api/login", ScriptedAnswer{200, R"({"error":"Unauthorised"})"});
    run(client->normalLogin(credentials()));
    run(client->fastLogin(credentials()));
    server.script("/api/login", ScriptedAnswer{200, R"({"success":{}})"});  // neither token nor message
    run(client->fastLogin(credentials()));
    EXPECT_EQ(heard(), (Heard{"onNormalLogin(,false)", "onFastLogin(,false)", "onFastLogin(,false)"}));
}

// Three outcomes run in sequence on one client. Without an error code of zero the registration
// waits for confirmation, so the handler hears false along with the server's text, and the token
// is kept for the resend. The double quotes inside the text are removed: Check your "inbox"
// arrives as Check your inbox.
TEST_F(ServerFixture, RegistrationWithAndWithoutErrorZero) {
    ObjectUserRegister reg;
    reg.email = "ann@example.org";
    reg.password = reg.c_password = "pw-secret-1";

    server.script("/api/register",
                  ScriptedAnswer{200, R"({"success":{"token":"verify-7","message":"Check your \"inbox\""}})"});
    run(client->Register(reg));
    EXPECT_EQ(heard(), Heard{"onRegister(Check your inbox,false)"});
    EXPECT_EQ(ServerComunication::RESEND_TOKEN, "verify-7");

    // Error "0" completes the registration, and the message "ok" is dropped. RESEND_TOKEN still
    // holds verify-7 from the step above, so finding it empty shows that it was cleared and that
    // "x" did not take its place.
    events->heard.clear();
    server.script("/api/register", ScriptedAnswer{200, R"({"success":{"error":"0","token":"x","message":"ok"}})"});
    run(client->Register(reg));
    EXPECT_EQ(heard(), Heard{"onRegister(,true)"});
    EXPECT_EQ(ServerComunication::RESEND_TOKEN, "");

    // Unlike the login calls, Register passes the text of a top-level error on to the player.
    events->heard.clear();
    server.script("/api/register", ScriptedAnswer{200, R"({"error":"The email has already been taken."})"});
    run(client->Register(reg));
    server.script("/api/register", ScriptedAnswer{200, "not json"});
    run(client->Register(reg));
    // A body that is not the server's is no refusal: the player is told the network failed.
    EXPECT_EQ(heard(), (Heard{"onRegister(The email has already been taken.,false)",
                              "onRegister(Network or connection error.,false)"}));
}

// The answer's user object supplies both credentials, and they are stored for the guest before the
// test looks at them, with no text passed to the handler.
TEST_F(ServerFixture, GuestRegistrationStoresTheGuestCredentials) {
    server.script("/api/guestregister",
                  ScriptedAnswer{200, R"({"success":{"user":{"email":"guest_17@mr","pass":"g-pass-17"}}})"});
    run(client->registerAsGuest());
    EXPECT_EQ(heard(), Heard{"onRegisterAsGuest(,true)"});
    EXPECT_EQ(MyConstant::getGuestEmail(), "guest_17@mr");
    EXPECT_EQ(MyConstant::getGuestPassword(), "g-pass-17");

    // An answer lacking "pass" must be refused as a whole. The stored address staying guest_17@mr,
    // not "e", shows that nothing is written from a half-usable answer.
    events->heard.clear();
    server.script("/api/guestregister", ScriptedAnswer{200, R"({"success":{"user":{"email":"e","password":"p"}}})"});
    run(client->registerAsGuest());
    EXPECT_EQ(heard(), Heard{"onRegisterAsGuest(,false)"}) << "the password comes as \"pass\"";
    EXPECT_EQ(MyConstant::getGuestEmail(), "guest_17@mr");
}

// Each case pairs a body with the one event it must raise. The number 0 is success and the number
// 1 a refusal, both with the server's text stripped of double quotes. The quoted "1" is not taken
// as a refusal. Without a code the call fails and the message is dropped too.
TEST_F(ServerFixture, ForgottenPasswordReadsTheErrorCode) {
    struct Case {
        const char* body;
        const char* heard;
    };
    for (auto c : {Case{R"({"error":0,"message":"Mail sent"})", "onForgotPassword(Mail sent,true)"},
                   Case{R"({"error":1,"message":"Unknown \"e-mail\""})", "onForgotPassword(Unknown e-mail,false)"},
                   Case{R"({"error":"1","message":"Mail sent"})", "onForgotPassword(Mail sent,true)"},
                   Case{R"({"message":"no code"})", "onForgotPassword(,false)"}}) {
        SCOPED_TRACE(c.body);
        events->heard.clear();
        server.script("/api/forgotpassword", ScriptedAnswer{200, c.body});
        run(client->forgotPassword(R"({"email":"ann@example.org"})"));
        EXPECT_EQ(heard(), Heard{c.heard});
    }
    // changePassword needs the message as well as the code: error 0 alone is reported as a
    // failure.
    events->heard.clear();
    server.script("/api/resetpassword", ScriptedAnswer{200, R"({"error":0})"});
    run(client->changePassword("{}"));
    EXPECT_EQ(heard(), Heard{"onChangePassword(,false)"}) << "without its \"message\" it is no success";
}

// All five stored values are filled first, so each check at the end tells a value that was cleared
// from one that was kept. The guest pair must survive, as it is the only way back into the guest
// account from this device's store.
TEST_F(ServerFixture, LogoutOnAnEmptyBodyForgetsTheRememberedLoginButNotTheGuest) {
    MyConstant::setSecure(MyConstant::KEY_EMAIL, "ann@example.org");
    MyConstant::setSecure(MyConstant::KEY_PASSWORD, "pw-secret-1");
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok-1");
    MyConstant::setGuestEmail("guest_17@mr");
    MyConstant::setGuestPassword("g-pass-17");
    // The handler runs before the credentials are cleared.
    std::string tokenSeenByHandler;
    // After release() the subscription outlives this statement, so the handler is still in place
    // when the logout raises its event.
    ServerComunication::onLogout
        .subscribe([&](const std::string&, bool) { tokenSeenByHandler = MyConstant::getSecure(MyConstant::KEY_TOKEN); })
        .release();
    // An empty body that is not JSON is a success here, although for Register an unreadable body
    // counts as a network failure.
    server.script("/api/logout", ScriptedAnswer{200, "", 0, "text/plain"});
    run(client->logout());
    EXPECT_EQ(heard(), Heard{"onLogout(,true)"});
    EXPECT_EQ(tokenSeenByHandler, "tok-1");
    EXPECT_EQ(last("/api/logout").header("Authorization"), "Bearer tok-1") << "so the server can revoke it";
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_EMAIL), "");
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_PASSWORD), "");
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "");
    EXPECT_EQ(MyConstant::getGuestEmail(), "guest_17@mr");
    EXPECT_EQ(MyConstant::getGuestPassword(), "g-pass-17");
}

// Each call is made twice and takes its scripted answers in order. The resend succeeds when
// "message" is present, and "msg" does not count. For the binding the presence of "success"
// decides, not its value, so even false is a success, while "error" gives a refusal with its text.
TEST_F(ServerFixture, ResendAndBindReadOnlyTheirMarker) {
    server.script("/api/email/resend", std::vector{ScriptedAnswer{200, R"({"message":"Sent again"})"},
                                                   ScriptedAnswer{200, R"({"msg":"x"})"}});
    server.script("/api/updateguestinfo",
                  std::vector{ScriptedAnswer{200, R"({"success":false})"}, ScriptedAnswer{200, R"({"error":"x"})"}});
    run(client->reSendEmail());
    run(client->reSendEmail());
    run(client->bindGuestAccount("{}"));
    run(client->bindGuestAccount("{}"));
    EXPECT_EQ(heard(), (Heard{"onResendEmail(Sent again,true)", "onResendEmail(,false)", "onBindGuestAccount(,true)",
                              "onBindGuestAccount(x,false)"}));
}

// The task belongs to the component it was started on. Once that component's object is inactive, a
// late answer must neither raise an event nor log the player in, even though the server has
// already accepted the login.
TEST_F(ServerFixture, AComponentDeactivatedWhileItsLoginWaitsNeverHearsTheAnswer) {
    server.script("/api/login", ScriptedAnswer{200, R"({"success":{"error":0,"token":"tok-1"}})", 100});
    auto& form = world.createObject("GroupSignin").addComponent<Asker>();
    world.frame(0.016f);
    auto task = client->normalLogin(credentials());
    task.start(form);
    world.frame(0.016f);
    form.gameObject().setActive(false);
    // The absence of events means something only once the task is over, so the checks below wait
    // for it to finish.
    ASSERT_TRUE(frameUntil([&] { return task.state() == Task::State::Finished; }));
    EXPECT_TRUE(heard().empty());
    EXPECT_FALSE(ServerComunication::loginInfo);
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "");
    EXPECT_EQ(server.received("/api/login").size(), 1u) << "the request itself was sent";
}

// Each secret is a distinct string that enters through one particular request or answer, so a
// failure names the call that leaked it. A call that handles a new secret needs its own literal in
// the list below.
TEST_F(ServerFixture, TheLogOfALoginAndARegistrationHoldsNoPasswordAndNoToken) {
    engine::LogCapture log;
    ObjectUserRegister reg;
    reg.name = "ann";
    reg.email = "ann@example.org";
    reg.password = reg.c_password = "pw-secret-1";
    server.script("/api/register", ScriptedAnswer{200, R"({"success":{"token":"reg-token-9","message":"m"}})"});
    server.script("/api/guestregister",
                  ScriptedAnswer{200, R"({"success":{"user":{"email":"g","pass":"guest-pw-3"}}})"});
    server.script("/api/login", ScriptedAnswer{200, R"({"success":{"error":0,"token":"login-token-5"}})"});
    server.script("/api/updateguestinfo", ScriptedAnswer{200, R"({"success":{"token":"bind-token-2"}})"});
    server.script("/api/resetpassword", ScriptedAnswer{200, R"({"error":0,"message":"m"})"});
    server.script("/api/top200", ScriptedAnswer{200, R"({"success":[]})"});
    run(client->Register(reg));
    run(client->registerAsGuest());
    run(client->normalLogin(credentials()));
    run(client->fastLogin(credentials()));
    run(client->bindGuestAccount(R"({"email":"a","password":"bind-pw-4","c_password":"bind-pw-4","name":"a"})"));
    run(client->changePassword(R"({"email":"a","password":"old-pw-6","n_password":"new-pw-7"})"));
    run(client->getTopDEder());  // sent with the stored token
    // Confirms that the login token was really stored, and that the binding's bind-token-2 did not
    // replace it. The leaderboard request therefore carried a real credential, which gives the
    // searches for the token and for "Bearer" something to catch.
    ASSERT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "login-token-5");
    const std::string text = log.text();
    // An empty capture would pass every search below without proving anything.
    EXPECT_FALSE(text.empty());
    for (const char* secret : {"pw-secret-1", "reg-token-9", "guest-pw-3", "login-token-5", "bind-token-2", "bind-pw-4",
                               "old-pw-6", "new-pw-7", "Bearer"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " reached the log:\n" << text;
}

// The fixture's client exists before any scene is loaded, and each load of "Login" builds another
// one with the same tag. "GamePlay" builds none, so finding one client there shows that the first
// was carried across the scene change.
TEST_F(ServerFixture, ASecondClientRemovesItselfAndTheFirstSurvivesSceneChanges) {
    auto builder = [](engine::World& w) {
        auto& obj = w.createObject("ServerComunication");
        obj.tag = MyConstant::TAG_SERVER_COMUNICATION;
        obj.addComponent<ServerComunication>();
    };
    world.registerScene("Login", builder);
    world.registerScene("GamePlay", [](engine::World&) {});
    for (const char* scene : {"Login", "GamePlay", "Login"}) {
        world.loadScene(scene);
        world.frame(0.016f);
        world.frame(0.016f);
        EXPECT_EQ(world.findGameObjectsWithTag(MyConstant::TAG_SERVER_COMUNICATION).size(), 1u) << scene;
    }
    // The count alone would also hold if the newcomer had replaced the old client, so the identity
    // is checked too.
    EXPECT_EQ(world.findWithTag(MyConstant::TAG_SERVER_COMUNICATION)->getComponent<ServerComunication>(), client);
}

}  // namespace
