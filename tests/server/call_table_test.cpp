// What every call puts on the wire: method, path, headers and body.
#include "tests/server/server_fixture.h"

namespace {

// One row of the table that both the wire test and the error status test walk through. The text
// members point at string literals, so rows can be copied and returned freely. The call only
// produces the task; the test decides how to run it.
struct WireCase {
    const char* name;
    std::function<Task(ServerComunication&)> call;
    const char* method;
    const char* path;        // as received, query included
    const char* credential;  // "token", "resend" or "" for none
    const char* body;        // expected body ("" for none)
};

// The lambdas that use the locals below capture them by value, because the table outlives this
// function. The names are more than labels: the error status test looks up its expected event by
// name and singles out SaveGame and updateDEder. A new or renamed row therefore needs a matching
// change there, or it is expected to raise nothing.
std::vector<WireCase> wireCases() {
    ObjectUserRegister reg;
    // invite_code is left unset on purpose of the row below: it must still go out, as an empty
    // string.
    reg.name = "ann";
    reg.email = "ann@example.org";
    reg.password = "pw1";
    reg.c_password = "pw1";
    ObjectUserLogin login;
    login.email = "ann@example.org";
    login.password = "pw1";
    APISaveData save;
    // The save is JSON carried as a string inside JSON, so its quotes are escaped once more on the
    // wire: {"totalGold":5} is sent as "{\"totalGold\":5}".
    save.data = "{\"totalGold\":5}";
    save.msg = "Merge Car";
    save.version = 100;
    MergeCarAPI merge;
    merge.currentlevelcar = 7;
    UpdateDEder coin;
    // 1.5 has an exact binary form, so the body can be compared as text without rounding digits.
    coin.coin = 1.5f;
    TransferInfo transfer;
    transfer.address = "0xabc";
    transfer.coin = "75";
    return {
        {"register", [=](auto& c) { return c.Register(reg); }, "POST", "/api/register", "",
         R"({"name":"ann","email":"ann@example.org","password":"pw1","c_password":"pw1","invite_code":""})"},
        {"registerAsGuest", [](auto& c) { return c.registerAsGuest(); }, "GET", "/api/guestregister", "", ""},
        {"normalLogin", [=](auto& c) { return c.normalLogin(login); }, "POST", "/api/login", "",
         R"({"email":"ann@example.org","password":"pw1"})"},
        {"fastLogin", [=](auto& c) { return c.fastLogin(login); }, "POST", "/api/login", "token",
         R"({"email":"ann@example.org","password":"pw1"})"},
        {"logout", [](auto& c) { return c.logout(); }, "GET", "/api/logout", "token", ""},
        {"forgotPassword", [](auto& c) { return c.forgotPassword(R"({"email":"a@b.c"})"); }, "POST",
         "/api/forgotpassword", "", R"({"email":"a@b.c"})"},
        {"changePassword", [](auto& c) { return c.changePassword(R"({"email":"a","password":"b","n_password":"c"})"); },
         "POST", "/api/resetpassword", "token", R"({"email":"a","password":"b","n_password":"c"})"},
        {"reSendEmail", [](auto& c) { return c.reSendEmail(); }, "GET", "/api/email/resend", "resend", ""},
        {"bindGuestAccount", [](auto& c) { return c.bindGuestAccount(R"({"email":"x"})"); }, "POST",
         "/api/updateguestinfo", "token", R"({"email":"x"})"},
        {"SaveGame", [=](auto& c) { return c.SaveGame(save); }, "POST", "/api/savegame", "token",
         R"({"data":"{\"totalGold\":5}","msg":"Merge Car","version":100})"},
        {"LoadGame", [](auto& c) { return c.LoadGame(); }, "POST", "/api/loadgame", "token", R"({"version":100})"},
        {"mergeCar", [=](auto& c) { return c.mergeCar(merge); }, "POST", "/api/merge_car", "token",
         R"({"currentlevelcar":7})"},
        {"updateDEder", [=](auto& c) { return c.updateDEder(coin); }, "POST", "/api/updatexcoin", "token",
         R"({"coin":1.5})"},
        {"updateFreeCount",
         [](auto& c) { return c.updateFreeCount(R"({"freespincount":1,"xcoinspincount":2,"freegoldcount":3})"); },
         "POST", "/api/update_free_count", "token", R"({"freespincount":1,"xcoinspincount":2,"freegoldcount":3})"},
        {"checkTime", [](auto& c) { return c.checkTime("{\"t\":1}"); }, "POST", "/api/checktime", "", "{\"t\":1}"},
        {"getTopDEder", [](auto& c) { return c.getTopDEder(); }, "GET", "/api/top200", "token", ""},
        {"getTotalCarStatistic", [](auto& c) { return c.getTotalCarStatistic(); }, "GET", "/api/total_car", "token",
         ""},
        {"getTransferredDEder", [](auto& c) { return c.getTransferredDEder(); }, "GET", "/api/get_transfer_coin",
         "token", ""},
        {"acknowledgeTransferredDEder", [](auto& c) { return c.acknowledgeTransferredDEder("41"); }, "POST",
         "/api/transfer_coin_seen", "token", R"({"receipt_key":"41"})"},
        {"getUserDetail", [](auto& c) { return c.getUserDetail(); }, "GET", "/api/userdetail", "token", ""},
        {"RefferalLevel", [](auto& c) { return c.RefferalLevel(8); }, "POST", "/api/ref_level6", "token",
         R"({"level":8})"},
        {"transferDEder", [=](auto& c) { return c.transferDEder(transfer); }, "POST", "/api/transfer", "token",
         R"({"address":"0xabc","coin":"75"})"},
    };
}

// Answers are scripted and requests looked up by path without the query. With no '?' present, find
// returns npos and substr keeps the whole string, so "/api/login" stays as it is, while "/a?b=1"
// becomes "/a".
std::string pathOnly(const std::string& target) { return target.substr(0, target.find('?')); }

// One client runs through the whole table in order, so state left by one call is there for the
// next. The token is therefore set again in each round, while the resend token is set once and has
// to last until reSendEmail.
TEST_F(ServerFixture, EveryGameServerCallSendsItsMethodPathHeadersAndBody) {
    ServerComunication::RESEND_TOKEN = "resend-9";
    for (const auto& c : wireCases()) {
        SCOPED_TRACE(c.name);
        MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok-123");  // the logout before empties it
        // An answer every call takes as the game server's.
        server.script(pathOnly(c.path), ScriptedAnswer{200, R"({"success":true})"});
        // normalLogin and fastLogin share /api/login, so the second of them finds an earlier
        // request there. Counting from the level before the call gives the right answer for both.
        const auto before = server.received(pathOnly(c.path)).size();
        run(c.call(*client));
        auto all = server.received(pathOnly(c.path));
        // This has to stop the test, because back() on an empty list is undefined.
        ASSERT_EQ(all.size(), before + 1);
        const auto& got = all.back();
        EXPECT_EQ(got.method, c.method);
        EXPECT_EQ(got.target, c.path);
        EXPECT_EQ(got.body, c.body);
        // The header is expected on the GET calls too, though they have no body.
        EXPECT_EQ(got.header("Content-Type"), "application/json");
        // Made a std::string so that the comparison below is by text and not by pointer. An empty
        // credential demands that the header be absent, not merely empty.
        const std::string credential = c.credential;
        if (credential.empty())
            EXPECT_FALSE(got.hasHeader("Authorization"));
        else
            EXPECT_EQ(got.header("Authorization"), credential == "token" ? "Bearer tok-123" : "Bearer resend-9");
    }
}

// A missing credential does not suppress the header or hold the request back: the call still goes
// out and leaves the refusal to the server. Both sources are covered, the stored token through
// getTopDEder and RESEND_TOKEN through reSendEmail.
TEST_F(ServerFixture, WithNoTokenStoredTheCredentialGoesOutAsBearerAlone) {
    ServerComunication::RESEND_TOKEN.clear();
    server.script("/api/top200", ScriptedAnswer{200, "{}"});
    server.script("/api/email/resend", ScriptedAnswer{200, "{}"});
    run(client->getTopDEder());
    run(client->reSendEmail());
    for (const auto& path : {"/api/top200", "/api/email/resend"}) {
        auto got = last(path);
        ASSERT_TRUE(got.hasHeader("Authorization")) << path;
        // The server side trims the trailing space of a header value.
        EXPECT_EQ(got.header("Authorization"), "Bearer") << path;
    }
}

// The time service is a separate server, so the player's credential must not reach it. Its answer
// is plain text, not JSON, and is handed to the handler unchanged.
TEST_F(ServerFixture, TheTimeServiceGetsAPlainGetWithoutHeadersAtItsOwnAddress) {
    timeService.script("/UnixTime/tounix", ScriptedAnswer{200, "1767225600", 0, "text/plain"});
    // With a token in store, a missing Authorization header shows that the call leaves it out, not
    // that there was none to send.
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok-123");
    run(client->getRealTime());
    auto got = timeService.received("/UnixTime/tounix");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[0].target, "/UnixTime/tounix?date=now");
    EXPECT_FALSE(got[0].hasHeader("Authorization"));
    EXPECT_FALSE(got[0].hasHeader("Content-Type"));
    EXPECT_TRUE(server.received().empty()) << "nothing goes to the game server";
    EXPECT_EQ(heard(), std::vector<std::string>{"onGetRealTime(1767225600,true)"});
}

// A 500 with a JSON body is a transport failure for every call; the body is ignored.
TEST_F(ServerFixture, AnErrorStatusIsATransportFailureForEveryCall) {
    // Most calls report the common network text, but mergeCar reports 0, and getTransferredDEder
    // and getUserDetail report an empty text. A call without an entry, such as updateFreeCount or
    // RefferalLevel, must stay silent. SaveGame and updateDEder are handled apart in the loop.
    const std::map<std::string, std::string> expected = {
        {"register", "onRegister(Network or connection error.,false)"},
        {"registerAsGuest", "onRegisterAsGuest(Network or connection error.,false)"},
        {"normalLogin", "onNormalLogin(Network or connection error.,false)"},
        {"fastLogin", "onFastLogin(Network or connection error.,false)"},
        {"logout", "onLogout(Network or connection error.,false)"},
        {"forgotPassword", "onForgotPassword(Network or connection error.,false)"},
        {"changePassword", "onChangePassword(Network or connection error.,false)"},
        {"reSendEmail", "onResendEmail(Network or connection error.,false)"},
        {"bindGuestAccount", "onBindGuestAccount(Network or connection error.,false)"},
        {"LoadGame", "onGameLoaded(Network or connection error.,false)"},
        {"mergeCar", "onCarMerge(0,false)"},
        {"checkTime", "onCheckTime(Network or connection error.,false)"},
        {"getTopDEder", "onGetTop200(Network or connection error.,false)"},
        {"getTotalCarStatistic", "onGetTotalCarStatistic(Network or connection error.,false)"},
        {"getTransferredDEder", "onGetTransferredDEder(,false)"},
        {"getUserDetail", "onGetUserDetail(,false)"},
        {"transferDEder", "onTransferDEder(Network or connection error.,false)"},
    };
    MyConstant::setSecure(MyConstant::KEY_EMAIL, "ann@example.org");
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok-123");
    // The body carries the members that various calls take as success, such as a token, guest
    // credentials, an amount and error 0. A call that read it in spite of the status would raise a
    // different event or change the stored values checked at the end.
    const std::string successBody =
        R"({"success":{"error":0,"token":"t","deder_transfer_recieved":5,"user":{"email":"g","pass":"p"}},"gift":1,"level":35,"error":0,"message":"m"})";
    for (const auto& c : wireCases()) {
        SCOPED_TRACE(c.name);
        server.script(pathOnly(c.path), ScriptedAnswer{500, successBody});
        events->heard.clear();
        // Compared as string_view, since comparing the const char* members directly would compare
        // addresses.
        if (std::string_view(c.name) == "SaveGame" || std::string_view(c.name) == "updateDEder") {
            // No refusal: the request waits for the network and goes again.
            const auto before = server.received(pathOnly(c.path)).size();
            // Started by hand, because this task does not end on a failure: it stays in the
            // Waiting state with its request kept for later, so the test turns frames only until
            // that state is reached.
            auto task = c.call(*client);
            task.start(*asker);
            ASSERT_TRUE(frameUntil([&] { return ServerComunication::cloudSavesWaiting(); }));
            EXPECT_EQ(server.received(pathOnly(c.path)).size(), before + 1);
            EXPECT_EQ(task.state(), Task::State::Waiting);
            EXPECT_TRUE(heard().empty());
            // Without this, the save left waiting would make cloudSavesWaiting() true at once for
            // updateDEder, and its checks could run before its own request had failed.
            ServerComunication::bindHttp(&http);  // forgets the waiting request
            continue;
        }
        run(c.call(*client));
        auto it = expected.find(c.name);
        if (it == expected.end())
            EXPECT_TRUE(heard().empty()) << "raises nothing on a transport failure";
        else
            EXPECT_EQ(heard(), std::vector<std::string>{it->second});
    }
    // Nothing was stored from the ignored bodies.
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "tok-123");
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_EMAIL), "ann@example.org");
    EXPECT_FALSE(ServerComunication::loginInfo);
    EXPECT_TRUE(MyConstant::getGuestEmail().empty());
}

// The inner block starts a server only to learn an address and then destroys it, so nothing
// answers there when the login is sent. The result must be the same event as for an error status.
TEST_F(ServerFixture, NoServerAtAllIsATransportFailure) {
    {
        testsupport::ScriptedServer gone;
        ServerComunication::serverURL = gone.baseUrl();
    }
    run(client->normalLogin(ObjectUserLogin{}));
    EXPECT_EQ(heard(), std::vector<std::string>{"onNormalLogin(Network or connection error.,false)"});
}

// The player sees only the usual network text, and the real reason goes to the log. The capture is
// therefore created before the call. The expected line also shows the base address, which ends in
// a slash, joined to the path without doubling it.
TEST_F(ServerFixture, APlainHttpServerAddressOffLoopbackIsRefusedWithAClearMessage) {
    engine::LogCapture log;
    ServerComunication::serverURL = "http://game.example.org/";
    ObjectUserLogin login;
    login.email = "ann@example.org";
    login.password = "pw-secret";
    run(client->normalLogin(login));
    EXPECT_EQ(heard(), std::vector<std::string>{"onNormalLogin(Network or connection error.,false)"});
    EXPECT_TRUE(log.contains("http://game.example.org/api/login refused: the address must be https://")) << log.text();
    EXPECT_FALSE(log.contains("pw-secret"));
}

}  // namespace
