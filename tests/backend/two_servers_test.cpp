// Two server processes on one database (two embedded servers, each with its own
// storage and connections): an account, a limit, a save or a receipt made
// through one is what the other sees.
#include <atomic>
#include <thread>

#include "tests/backend/server_fixture.h"

namespace backendtest {
namespace {

class TwoServersTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped()) return;
        startOther();
    }
    void TearDown() override {
        other.reset();
        ServerTest::TearDown();
    }
    void startOther() {
        other = backend::EmbeddedServer::start(folder / "other", settings, database->address());
        ASSERT_TRUE(other);
    }
    // From here on the fixture's requests go to the other process.
    void switchServer() { std::swap(server, other); }

    std::unique_ptr<backend::EmbeddedServer> other;
};

TEST_F(TwoServersTest, AGuestMadeThroughOneLogsInThroughTheOther) {
    auto guest = get("api/guestregister")["success"]["user"];
    switchServer();
    auto answer = login(guest["email"], guest["pass"]);
    EXPECT_EQ(answer["success"]["error"], 0) << answer;
    // And its token works back on the first.
    std::string token = answer["success"]["token"];
    switchServer();
    EXPECT_TRUE(get("api/userdetail", token).contains("success"));
}

TEST_F(TwoServersTest, RateLimitsCountTheRequestsOfBoth) {
    settings.failedLoginsPerAccount = 4;
    restart(settings);
    other.reset();
    startOther();
    newPlayer("carl@example.com");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(login("carl@example.com", "bad-pass")["success"]["error"], 1);
        switchServer();
    }
    // Two wrong logins through each: the account is limited on both.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(login("carl@example.com", "secret1")["success"]["error"], 1);
        switchServer();
    }
}

TEST_F(TwoServersTest, SavesSentAlternatelyAreEachWhatTheOtherLoadsNext) {
    auto p = newPlayer("alt@example.com");
    for (int gold = 1; gold <= 60; ++gold) {
        ASSERT_TRUE(save(p, gold).contains("success"));
        switchServer();
        auto loaded = post("api/loadgame", R"({"version":100})", p.token);
        ASSERT_EQ(loaded["success"][0]["data"], savedGame(gold)) << "save " << gold;
    }
    auto history = openStorage()->saveHistory(p.user["id"], 20);
    ASSERT_EQ(history.size(), 20u);
    for (std::size_t k = 0; k < history.size(); ++k) EXPECT_EQ(history[k].data, savedGame(60 - std::int64_t(k)));
}

TEST_F(TwoServersTest, AReceiptRacedThroughBothIsAcknowledgedOnce) {
    constexpr int kRounds = 20;
    auto sender = newPlayer("send@example.com");
    auto receiver = newPlayer("recv@example.com");
    setDeder(sender, 100 * kRounds);
    double taken = 0;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(post("api/transfer", json{{"address", receiver.user["address"]}, {"coin", "60"}}, sender.token)
                        .contains("success"));
        double got[2] = {0, 0};
        std::thread threads[2];
        const int ports[2] = {server->port(), other->port()};
        for (int side = 0; side < 2; ++side)
            threads[side] = std::thread([&, side] {
                httplib::Client c("127.0.0.1", ports[side]);
                auto r = c.Get("/api/get_transfer_coin", {{"Authorization", "Bearer " + receiver.token}});
                ASSERT_TRUE(r);
                auto notice = json::parse(r->body)["success"];
                if (!notice.contains("receipt_key")) return;  // the other had acknowledged it already
                // Both servers tell the notice; only one acknowledgement drops it.
                auto seen = c.Post("/api/transfer_coin_seen", {{"Authorization", "Bearer " + receiver.token}},
                                   json{{"receipt_key", notice["receipt_key"]}}.dump(), "application/json");
                ASSERT_TRUE(seen);
                got[side] = json::parse(seen->body)["success"]["acknowledged"].get<double>();
            });
        for (auto& t : threads) t.join();
        EXPECT_TRUE(got[0] == 0 || got[1] == 0) << "both acknowledged the receipt of round " << round;
        taken += got[0] + got[1];
    }
    EXPECT_DOUBLE_EQ(taken, 60.0 * kRounds);
}

TEST_F(TwoServersTest, ARequestSentAgainToTheOtherHasNoSecondEffect) {
    auto sender = newPlayer("send@example.com");
    auto receiver = newPlayer("recv@example.com");
    setDeder(sender, 100);
    const std::string body = json{{"address", receiver.user["address"]}, {"coin", "60"}}.dump();
    const httplib::Headers headers{{"Authorization", "Bearer " + sender.token},
                                   {"Idempotency-Key", "resend-0000000001"}};
    std::string answers[2];
    for (auto& answer : answers) {
        auto r = client().Post("/api/transfer", headers, body, "application/json");
        ASSERT_TRUE(r);
        answer = r->body;
        switchServer();
    }
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(json::parse(answers[0]),
              json::parse(R"({"success":{"error":0,"message":"DEder sent."},"deder_balance":40})"));
    EXPECT_EQ(userDetail(sender)["success"]["deder"], 40);
    EXPECT_EQ(userDetail(receiver)["success"]["deder"], 60);
}

}  // namespace
}  // namespace backendtest
