// Leaderboard, statistics, transfers received, the user record and the wallet transfer.
#include "tests/server/server_fixture.h"

namespace {

using Heard = std::vector<std::string>;

// The four answers are used up in order, one per call. An empty list is a valid leaderboard and
// replaces the previous one, while both kinds of failure leave the last good answer in place for
// whoever displays it.
TEST_F(ServerFixture, LeaderboardEmptyAndFailed) {
    server.script("/api/top200", std::vector{ScriptedAnswer{200, R"({"success":[{"name":"Ann","deder":2.5}]})"},
                                             ScriptedAnswer{200, R"({"success":[]})"}, ScriptedAnswer{500, "{}"},
                                             ScriptedAnswer{200, R"({"error":"x"})"}});
    run(client->getTopDEder());
    ASSERT_TRUE(ServerComunication::topDEderInfo);
    ASSERT_EQ(ServerComunication::topDEderInfo->success.size(), 1u);
    EXPECT_EQ(ServerComunication::topDEderInfo->success[0].name, "Ann");
    EXPECT_FLOAT_EQ(ServerComunication::topDEderInfo->success[0].deder, 2.5f);

    run(client->getTopDEder());
    ASSERT_TRUE(ServerComunication::topDEderInfo);
    EXPECT_TRUE(ServerComunication::topDEderInfo->success.empty());
    // Kept after the empty answer, so that the two failing calls can be shown neither to clear the
    // result nor to bring the older list with Ann back.
    const auto afterEmpty = ServerComunication::topDEderInfo;

    run(client->getTopDEder());  // 500: a failure raised, the previous answer stays
    EXPECT_EQ(ServerComunication::topDEderInfo, afterEmpty);
    // An error in a 200 answer is a refusal and not a network failure: the handler hears false,
    // and the text "x" is not passed on.
    run(client->getTopDEder());
    EXPECT_EQ(ServerComunication::topDEderInfo, afterEmpty);
    EXPECT_EQ(heard(), (Heard{"onGetTop200(,true)", "onGetTop200(,true)",
                              "onGetTop200(Network or connection error.,false)", "onGetTop200(,false)"}));
}

// The counts arrive as strings and stay strings. The later 503 must leave the statistics already
// read untouched and report the network text.
TEST_F(ServerFixture, CarStatisticsAreReadWhole) {
    server.script("/api/total_car",
                  std::vector{ScriptedAnswer{200, R"({"success":"ok","data":{"car_31":"4","car_40":"1"}})"},
                              ScriptedAnswer{503, "{}"}});
    run(client->getTotalCarStatistic());
    ASSERT_TRUE(ServerComunication::totalCarStatistic);
    EXPECT_EQ(ServerComunication::totalCarStatistic->data.car_31, "4");
    EXPECT_EQ(ServerComunication::totalCarStatistic->data.car_40, "1");
    const auto kept = ServerComunication::totalCarStatistic;
    run(client->getTotalCarStatistic());
    EXPECT_EQ(ServerComunication::totalCarStatistic, kept);
    EXPECT_EQ(heard(),
              (Heard{"onGetTotalCarStatistic(,true)", "onGetTotalCarStatistic(Network or connection error.,false)"}));
}

TEST_F(ServerFixture, TransferredDEderAsANumberAndAsAQuotedString) {
    // The events are a list because one case expects none: a "success" without an amount raises
    // nothing at all, whereas an answer without "success" raises a failure.
    struct Case {
        const char* body;
        Heard heard;
        const char* acknowledged;  // the body of the acknowledgement sent after it, or "" for none
    };
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok-7");
    server.script("/api/transfer_coin_seen", ScriptedAnswer{200, R"({"success":{"error":0,"acknowledged":12.5}})"});
    // The amount may be a number or a quoted string and reaches the handler in the same form, 12.5
    // either way. The key goes back as a string even when it came as the number 78. A key outside
    // "success", as in the last case, is not acknowledged. The keys differ between cases because a
    // repeated one would not be told again.
    for (const auto& c : {
             Case{R"({"success":{"deder_transfer_recieved":0}})", {"onGetTransferredDEder(0,true)"}, ""},
             Case{R"({"success":{"deder_transfer_recieved":"12.5"}})", {"onGetTransferredDEder(12.5,true)"}, ""},
             Case{R"({"success":{"deder_transfer_recieved":12.5,"receipt_key":"77"},"deder_balance":40})",
                  {"onGetTransferredDEder(12.5,true)"},
                  R"({"receipt_key":"77"})"},
             Case{R"({"success":{"deder_transfer_recieved":3,"receipt_key":78}})",
                  {"onGetTransferredDEder(3,true)"},
                  R"({"receipt_key":"78"})"},
             Case{R"({"success":{}})", {}, ""},
             Case{R"({"fail":1,"receipt_key":"79"})", {"onGetTransferredDEder(,false)"}, ""},
         }) {
        SCOPED_TRACE(c.body);
        events->heard.clear();
        // The server keeps its requests across the cases, so a new acknowledgement shows only as a
        // rise above this count.
        const auto acknowledgements = server.received("/api/transfer_coin_seen").size();
        server.script("/api/get_transfer_coin", ScriptedAnswer{200, c.body});
        run(client->getTransferredDEder());
        EXPECT_EQ(heard(), c.heard);
        // Told, the notice is acknowledged with the answer's own key; a server without keys gets nothing.
        if (*c.acknowledged == '\0') {
            EXPECT_EQ(http.inFlight(), 0u);  // it would have been started with the answer
            EXPECT_EQ(server.received("/api/transfer_coin_seen").size(), acknowledgements);
            continue;
        }
        // The acknowledgement is a request of its own that run() does not wait for, so frames are
        // turned until it arrives.
        ASSERT_TRUE(frameUntil([&] { return server.received("/api/transfer_coin_seen").size() > acknowledgements; }));
        const auto sent = last("/api/transfer_coin_seen");
        EXPECT_EQ(sent.body, c.acknowledged);
        EXPECT_EQ(sent.header("Authorization"), "Bearer tok-7");
        EXPECT_TRUE(sent.hasHeader("Idempotency-Key"));
    }
}

// A notice told once is not told again when only its acknowledgement was lost;
// one with receipts added since (a new key) is.
TEST_F(ServerFixture, ANoticeWhoseAcknowledgementWasLostIsNotToldTwice) {
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok-7");
    // The told notices are remembered per account, so the test needs a login with an address that
    // it can change at the end.
    ServerComunication::loginInfo = std::make_shared<LoginInfo>();
    ServerComunication::loginInfo->user.email = "bea@example.com";
    // Every acknowledgement fails, so the server would go on offering the same notice.
    server.script("/api/transfer_coin_seen", ScriptedAnswer{502, "<html>Bad gateway</html>"});
    struct Ask {
        const char* body;
        Heard heard;
    };
    // Key 9 is told once with 51 and is silent the second time. The third answer has key 12 and
    // the larger amount 111, so it counts as a new notice and is told.
    const Ask asks[] = {
        {R"({"success":{"deder_transfer_recieved":51,"receipt_key":"9"}})", {"onGetTransferredDEder(51,true)"}},
        {R"({"success":{"deder_transfer_recieved":51,"receipt_key":"9"}})", {}},
        {R"({"success":{"deder_transfer_recieved":111,"receipt_key":"12"}})", {"onGetTransferredDEder(111,true)"}},
    };
    std::size_t acknowledgements = 0;
    for (const auto& ask : asks) {
        SCOPED_TRACE(ask.body);
        events->heard.clear();
        server.script("/api/get_transfer_coin", ScriptedAnswer{200, ask.body});
        run(client->getTransferredDEder());
        // The silent round must still send its acknowledgement, which the wait below checks;
        // otherwise a lost one would never be made good.
        EXPECT_EQ(heard(), ask.heard);
        // Acknowledged every time, until one of them lands.
        ASSERT_TRUE(frameUntil([&] { return server.received("/api/transfer_coin_seen").size() > acknowledgements; }));
        acknowledgements = server.received("/api/transfer_coin_seen").size();
    }
    // Another account on this device is told its own notice, whatever its key.
    ServerComunication::loginInfo->user.email = "ann@example.com";
    // This is the body whose key 12 was just told to the first account. Hearing it again shows
    // that the key is remembered together with the account and not on its own.
    events->heard.clear();
    server.script("/api/get_transfer_coin", ScriptedAnswer{200, asks[2].body});
    run(client->getTransferredDEder());
    EXPECT_EQ(heard(), (Heard{"onGetTransferredDEder(111,true)"}));
}

// The answer carries a token of its own inside the user record. It must reach neither loginInfo
// nor the store, or later calls would send a credential that the login did not give.
TEST_F(ServerFixture, UserDetailReplacesOnlyTheUserOfTheLogin) {
    ServerComunication::loginInfo = std::make_shared<LoginInfo>();
    ServerComunication::loginInfo->token = "tok-1";
    ServerComunication::loginInfo->user.name = "Old";
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok-1");
    server.script("/api/userdetail",
                  ScriptedAnswer{200, R"({"success":{"name":"Ann","address":"0xabc","deder":3.25,"token":"other"}})"});
    run(client->getUserDetail());
    EXPECT_EQ(heard(), Heard{"onGetUserDetail(,true)"});
    EXPECT_EQ(ServerComunication::loginInfo->user.name, "Ann");
    EXPECT_EQ(ServerComunication::loginInfo->user.address, "0xabc");
    EXPECT_FLOAT_EQ(ServerComunication::loginInfo->user.deder, 3.25f);
    EXPECT_EQ(ServerComunication::loginInfo->token, "tok-1");
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "tok-1");

    // The failing answer holds a usable record on purpose: the name staying "Ann" shows that the
    // body of an error status is not read.
    events->heard.clear();
    server.script("/api/userdetail", ScriptedAnswer{500, R"({"success":{"name":"Bad"}})"});
    run(client->getUserDetail());
    EXPECT_EQ(heard(), Heard{"onGetUserDetail(,false)"});
    EXPECT_EQ(ServerComunication::loginInfo->user.name, "Ann");
}

// The same transfer is sent twice and only the answers differ. "success" alone is enough, with no
// error code needed, and a refusal hands the server's text to the handler so that the player
// learns the reason.
TEST_F(ServerFixture, AWalletTransferTrustsOnlyTheSuccessMarkerAndPassesOnTheServersReason) {
    server.script("/api/transfer", std::vector{ScriptedAnswer{200, R"({"success":true})"},
                                               ScriptedAnswer{200, R"({"error":"Not enough DEder"})"}});
    TransferInfo transfer;
    transfer.address = "0xabc";
    transfer.coin = "75";
    run(client->transferDEder(transfer));
    run(client->transferDEder(transfer));
    EXPECT_EQ(heard(), (Heard{"onTransferDEder(,true)", "onTransferDEder(Not enough DEder,false)"}));
}

// The conversions are static, so plain TEST is enough, with no server or client. In the first case
// the bytes C3 83 and C2 A9 decode to the characters C3 and A9, which are then taken as the two
// bytes of a single character.
TEST(ServerComunicationText, DecodeFromUtf8AndUtf8ToAscii) {
    engine::LogCapture log;
    // "é" read wrongly as two characters of one byte each comes back whole.
    EXPECT_EQ(ServerComunication::DecodeFromUtf8("\xC3\x83\xC2\xA9"), "\xC3\xA9");
    EXPECT_EQ(ServerComunication::DecodeFromUtf8("plain"), "plain");
    EXPECT_TRUE(log.contains("DecodeFromUtf8  plain"));
    // One question mark stands for one character, not one byte: the two bytes of é and the three
    // of the euro sign each give a single '?'.
    EXPECT_EQ(ServerComunication::UTF8toASCII("Caf\xC3\xA9 \xE2\x82\xAC 1"), "Caf? ? 1");
    EXPECT_EQ(ServerComunication::UTF8toASCII("abc"), "abc");
}

}  // namespace
