// What the network may do to a request, and what the game makes of it:
// time-outs from the settings, answers that grow without bound, and requests
// that reach the server twice when a connection is reset after the server
// read them.
#include <gtest/gtest.h>

#include <httplib.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/settings.h"
#include "core/button_purchase_car.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui/sprite.h"
#include "server/server_comunication.h"
#include "tests/scenario/account_session.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/scripted_server.h"

namespace {

using NetworkFaults = AccountSession;

// A second player on the same server, made over plain HTTP: its wallet address and token.
struct OtherPlayer {
    // The recipient that a transfer names.
    std::string address;
    // Sent as the Bearer token when this player's own totals are read.
    std::string token;
};
// Two calls are needed: the guest registration hands out an email and a password, and the login
// with them returns the address and the token. The password is called "pass" in the first answer
// and "password" in the login request. No error is handled here, as a failed request leaves no
// answer to read.
OtherPlayer makeOtherPlayer(int port) {
    httplib::Client http("127.0.0.1", port);
    auto guest = nlohmann::json::parse(http.Get("/api/guestregister")->body);
    nlohmann::json login = {{"email", guest["success"]["user"]["email"]},
                            {"password", guest["success"]["user"]["pass"]}};
    auto answer = nlohmann::json::parse(http.Post("/api/login", login.dump(), "application/json")->body);
    return {answer["success"]["user"]["address"], answer["success"]["token"]};
}
// Asks as the recipient, so the figure comes from the server's books and not from what the
// sender's game believes. The key is spelled as the server spells it.
double receivedBy(int port, const OtherPlayer& p) {
    httplib::Client http("127.0.0.1", port);
    auto answer = http.Get("/api/get_transfer_coin", {{"Authorization", "Bearer " + p.token}});
    return nlohmann::json::parse(answer->body)["success"]["deder_transfer_recieved"].get<double>();
}

// The newest save the server holds for the account of `token`.
PlayerData serversSave(int port, const std::string& token) {
    httplib::Client http("127.0.0.1", port);
    auto answer =
        http.Post("/api/loadgame", {{"Authorization", "Bearer " + token}}, R"({"version":100})", "application/json");
    PlayerData record;
    auto j = nlohmann::json::parse(answer->body);
    // An account without a save gets an empty list, and the caller then receives a default record.
    if (!j["success"].empty()) PlayerData::fromJson(j["success"][0]["data"].get<std::string>(), record);
    return record;
}

// The world box of an object's own picture: {left, bottom, right, top}.
std::array<float, 4> pictureBox(const engine::GameObject& o) {
    const auto* s = o.getComponent<engine::Sprite>();
    const engine::Vec3 a = o.transform().transformPoint({-s->size.x / 2, -s->size.y / 2, 0});
    const engine::Vec3 b = o.transform().transformPoint({s->size.x / 2, s->size.y / 2, 0});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}
bool overlap(const std::array<float, 4>& p, const std::array<float, 4>& q) {
    return p[0] < q[2] && q[0] < p[2] && p[1] < q[3] && q[1] < p[3];
}

TEST_F(NetworkFaults, ASaveDuringAnOutageWaitsAndLandsWhenTheServerIsBack) {
    launchBehindProxy();
    signin().requestPlayAsGuest();
    ASSERT_TRUE(onBoard());
    const std::string token = MyConstant::getSecure(MyConstant::KEY_TOKEN);
    proxy().setDown(true);
    world().find("ButtonPurchaseCar")->getComponent<ButtonPurchaseCar>()->purchaseCar();
    ASSERT_EQ(controller()->playerData->listCarInSlotID[0], 1);
    bool markerCame = false;
    const double end = world().time() + 6.5;  // two gold ticks, each with its save
    ASSERT_TRUE(until(
        [&] {
            if (auto* marker = world().find("OfflineMarker"); marker && !markerCame) {
                markerCame = true;
                // The badge covers none of the top bar's controls or its level bar.
                for (const char* other : {"btnSettings", "btnAccount", "LevelBar", "LevelBadge"})
                    EXPECT_FALSE(overlap(pictureBox(*marker), pictureBox(*world().find(other)))) << other;
            }
            return world().time() > end;
        },
        30));
    EXPECT_TRUE(markerCame);
    EXPECT_EQ(world().activeScene(), "GamePlay");  // never sent back to the login
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), token);

    proxy().setDown(false);
    ASSERT_TRUE(until([&] { return !world().find("OfflineMarker"); }, 30));
    EXPECT_EQ(world().activeScene(), "GamePlay");
    ASSERT_TRUE(until([&] { return app_->http().inFlight() == 0; }));
    const PlayerData onServer = serversSave(server_->port(), token);
    EXPECT_EQ(onServer.listCarInSlotID[0], 1);
    EXPECT_EQ(onServer.purchasedCarCount, controller()->playerData->purchasedCarCount);
    EXPECT_EQ(onServer.totalGold, controller()->playerData->totalGold);
}

TEST_F(NetworkFaults, ASaveAnsweredByAnythingButTheServerWaitsAndIsSentAgain) {
    launchBehindProxy();
    signin().requestPlayAsGuest();
    ASSERT_TRUE(onBoard());
    const std::string token = MyConstant::getSecure(MyConstant::KEY_TOKEN);
    struct Case {
        const char* what;
        int status;
        const char* body;
    };
    const Case cases[] = {
        {"a captive portal's page", 200, "<html><body>Please sign in to the hotel network</body></html>"},
        {"an empty body", 200, ""},
        {"an object the server never answers", 200, "{}"},
        {"a proxy's Bad gateway", 502, "<html><h1>502 Bad Gateway</h1></html>"},
        {"a redirect of a portal", 302, "<html>moved</html>"},
        {"a JSON array", 200, "[1,2]"},
    };
    auto* buy = world().find("ButtonPurchaseCar")->getComponent<ButtonPurchaseCar>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(until([&] { return ServerComunication::cloudSaveIdle() && app_->http().inFlight() == 0; }));
        const int before = proxy().forwarded("/api/savegame");
        proxy().replaceAnswers("/api/savegame", c.status, c.body);
        buy->purchaseCar();
        // The first answer is not the server's: the save goes again and lands.
        ASSERT_TRUE(until([&] {
            return proxy().forwarded("/api/savegame") >= before + 2 && ServerComunication::cloudSaveIdle() &&
                   app_->http().inFlight() == 0;
        }));
        EXPECT_EQ(world().activeScene(), "GamePlay");
        EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), token);
        EXPECT_EQ(serversSave(server_->port(), token).purchasedCarCount, controller()->playerData->purchasedCarCount);
    }
}

TEST_F(NetworkFaults, ASaveTheServerItselfRefusesStillEndsTheSession) {
    launchBehindProxy();
    signin().requestPlayAsGuest();
    ASSERT_TRUE(onBoard());
    // The server's own refusal, as it answers a session it no longer knows.
    proxy().replaceAnswers("/api/savegame", 200, R"({"msg":"Your session has expired. Please log in again."})");
    world().find("ButtonPurchaseCar")->getComponent<ButtonPurchaseCar>()->purchaseCar();
    ASSERT_TRUE(inScene("Login"));
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "");
}

// The server's DEder balance, as its user record tells it.
double serversBalance(int port, const std::string& token) {
    httplib::Client http("127.0.0.1", port);
    auto answer = http.Get("/api/userdetail", {{"Authorization", "Bearer " + token}});
    return nlohmann::json::parse(answer->body)["success"]["deder_balance"].get<double>();
}

TEST_F(NetworkFaults, TheScreenShowsTheServersDederWhateverTheReportClaimedOrLost) {
    launchBehindProxy();
    signin().requestPlayAsGuest();
    ASSERT_TRUE(onBoard());
    const std::string token = MyConstant::getSecure(MyConstant::KEY_TOKEN);
    auto settled = [&] {
        return until([&] { return ServerComunication::cloudSaveIdle() && app_->http().inFlight() == 0; });
    };
    // A balance the server never allowed (a wrong time answer, a forged file), its
    // report's answer lost once: the report goes again and the screen takes the cut.
    controller()->playerData->totalDEder = 809483;
    proxy().replaceAnswers("/api/updatexcoin", 504, "<html>Gateway Timeout</html>");
    controller()->saveData("Add Gold");
    ASSERT_TRUE(settled());
    const double onServer = serversBalance(server_->port(), token);
    EXPECT_LT(onServer, 10);
    EXPECT_NEAR(controller()->playerData->totalDEder, onServer, 1e-3);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.5f", static_cast<double>(controller()->playerData->totalDEder));
    EXPECT_EQ(controller()->lblTotalDEder->text, shown);

    // The next start shows the server's figure at once, whatever the saved game holds.
    quit();
    PlayerData forged = serversSave(server_->port(), token);
    forged.totalDEder = 809483;
    httplib::Client http("127.0.0.1", server_->port());
    const nlohmann::json save = {{"data", forged.toJson()}, {"msg", "Add Gold"}, {"version", 100}};
    ASSERT_TRUE(http.Post("/api/savegame", {{"Authorization", "Bearer " + token}}, save.dump(), "application/json"));
    ASSERT_TRUE(engine::writeFileAtomic(device_.path() / "PlayerData.json", forged.toJson()));
    launchBehindProxy();
    ASSERT_TRUE(onBoard());
    const std::string again = MyConstant::getSecure(MyConstant::KEY_TOKEN);  // this start's session
    EXPECT_EQ(serversSave(server_->port(), again).totalDEder, 809483);
    EXPECT_NEAR(controller()->playerData->totalDEder, serversBalance(server_->port(), again), 1e-3);
}

TEST_F(NetworkFaults, AMergeReportResentAfterAResetConnectionHasOneEffect) {
    launchBehindProxy();
    signin().requestPlayAsGuest();
    ASSERT_TRUE(onBoard());
    // Every earlier request done, so the report goes out on a reused connection.
    ASSERT_TRUE(until([&] { return app_->http().inFlight() == 0; }));
    int merges = 0;
    // The callback refers to the local counter, hence the unsubscribe at the end of the test.
    ServerComunication::onCarMerge.subscribe(this, [&](int, bool) { ++merges; });
    engine::LogCapture log;
    // The proxy passes the report on to the server and then resets the connection, so the server
    // has acted on it while the game has no answer.
    proxy().resetAfterForwarding("/api/merge_car");
    auto task = controller()->serverComunication->mergeCar(MergeCarAPI{5});
    task.start(*controller());
    // The wait is on the task itself and not on the event, because the test also accepts a report
    // that raises no event.
    ASSERT_TRUE(until([&] { return task.state() == ServerComunication::RequestTask::State::Finished; }));
    // The HTTP library sent it again on a new connection; the server answered
    // the second from the first, so there was one gift roll.
    EXPECT_EQ(proxy().forwarded("/api/merge_car"), 2);
    EXPECT_TRUE(log.contains("/api/merge_car sent again; answered with the first answer"));
    // Zero is allowed as well as one. What must not happen is two events for the one merge.
    EXPECT_LE(merges, 1);
    ServerComunication::onCarMerge.unsubscribe(this);
}

TEST_F(NetworkFaults, ATransferResentAfterAResetConnectionMovesTheDederOnce) {
    launchBehindProxy();
    signin().requestPlayAsGuest();
    ASSERT_TRUE(onBoard());
    // Made through the server's own port and not through the proxy, so none of these calls enters
    // the proxy's counts.
    const OtherPlayer other = makeOtherPlayer(server_->port());
    creditEveryAccount(500);
    controller()->playerData->totalDEder = 500;
    controller()->saveData("Add Gold");  // the server learns the balance
    // The balance has to be on the server before the transfer is sent, and an idle client means
    // that no earlier request is mixed up with the one to be reset.
    ASSERT_TRUE(until([&] { return proxy().forwarded("/api/updatexcoin") >= 1 && app_->http().inFlight() == 0; }));

    // Every answer is recorded, not just the last one: the comparison below fails on a refusal and
    // also on a second answer that has come in by then.
    std::vector<bool> answers;
    ServerComunication::onTransferDEder.subscribe(this, [&](const std::string&, bool ok) { answers.push_back(ok); });
    proxy().resetAfterForwarding("/api/transfer");
    controller()->serverComunication->transferDEder(TransferInfo{other.address, "120"}).start(*controller());
    ASSERT_TRUE(until([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(proxy().forwarded("/api/transfer"), 2);
    // The request went out twice, so 240 here would mean that both copies were carried out; 120
    // means one was.
    EXPECT_DOUBLE_EQ(receivedBy(server_->port(), other), 120);
    ServerComunication::onTransferDEder.unsubscribe(this);
}

TEST_F(NetworkFaults, EveryStateChangingRequestCarriesItsOwnRequestId) {
    testsupport::ScriptedServer server;
    for (const char* path : {"/api/savegame", "/api/updatexcoin", "/api/merge_car", "/api/transfer", "/api/login"})
        server.script(path, testsupport::ScriptedAnswer{200, R"({"success":true})"});
    launch(server.baseUrl());
    auto* client = world().findWithTag(MyConstant::TAG_SERVER_COMUNICATION)->getComponent<ServerComunication>();
    for (int i = 0; i < 2; ++i) {
        client->SaveGame(APISaveData{}).start(signin());
        ASSERT_TRUE(until([&] { return server.received("/api/savegame").size() == static_cast<std::size_t>(i + 1); }));
    }
    client->updateDEder(UpdateDEder{}).start(signin());
    client->mergeCar(MergeCarAPI{3}).start(signin());
    client->transferDEder(TransferInfo{}).start(signin());
    client->normalLogin(ObjectUserLogin{}).start(signin());
    ASSERT_TRUE(until([&] { return server.answered() >= 6 && app_->http().inFlight() == 0; }));
    std::set<std::string> ids;
    for (const char* path : {"/api/savegame", "/api/updatexcoin", "/api/merge_car", "/api/transfer"})
        for (const auto& r : server.received(path)) {
            EXPECT_EQ(r.header("Idempotency-Key").size(), 32u) << path;
            ids.insert(r.header("Idempotency-Key"));
        }
    EXPECT_EQ(ids.size(), 5u);                                                       // two saves, two ids
    EXPECT_FALSE(server.received("/api/login").at(0).hasHeader("Idempotency-Key"));  // a login changes nothing
}

TEST(NetworkSettings, TheTransferTimeOutOfTheSettingsFileReachesTheClient) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(
        engine::writeFileAtomic(folder / "settings.json", R"({"transferTimeoutSeconds": 2, "maxAnswerBytes": 4096})"));
    const GameSettings settings = GameSettings::load(folder.path());
    const auto http = settings.httpSettings();
    EXPECT_EQ(http.transferTimeoutMs, 2000);
    EXPECT_EQ(http.connectTimeoutMs, 10000);
    EXPECT_EQ(http.maxAnswerBytes, 4096u);
    EXPECT_EQ(GameSettings::load(testsupport::TempFolder().path()).httpSettings().maxAnswerBytes, 1u << 20);
    // Without a setting a hung server is given up after 15 s.
    EXPECT_EQ(GameSettings::load(testsupport::TempFolder().path()).httpSettings().transferTimeoutMs, 15000);

    GameApp::resetClassLevelState();
    testsupport::ScriptedServer silent;
    silent.script("/UnixTime/tounix", testsupport::ScriptedAnswer{200, "1", 4000});
    GameOptions options{folder.path()};
    options.seed = testsupport::kFixedSeed;
    options.serverURL = options.timeServiceURL = silent.baseUrl();
    options.http = http;
    {
        GameApp app(options);
        app.start();
        std::optional<bool> ok;
        ServerComunication::onGetRealTime.subscribe(&silent, [&](const std::string&, bool s) { ok = s; });
        auto* client = app.world().findWithTag(MyConstant::TAG_SERVER_COMUNICATION)->getComponent<ServerComunication>();
        const auto started = std::chrono::steady_clock::now();
        client->getRealTime().start(*client);
        testsupport::frameUntil(
            app.world(), [&] { return ok.has_value(); }, [&] { app.http().waitForActivity(20); }, 100000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_TRUE(ok.has_value());
        EXPECT_FALSE(*ok);
        // Cut off by the two seconds of the setting, long before the server's four.
        EXPECT_GT(seconds, 1.5);
        EXPECT_LT(seconds, 3.8);
    }
    GameApp::resetClassLevelState();
}

}  // namespace
