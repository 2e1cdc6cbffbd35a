// A save that fails in transport is no refusal: it waits, goes again with
// back-off, and the newest record wins.
#include <gtest/gtest.h>

#include "tests/server/server_fixture.h"

namespace {

// Adds to the server fixture a stored token, short saves told apart by their message, and a way to
// let answers arrive while the back-off stands still. Tests move the waiting time on themselves
// with world.frame(seconds).
struct SaveQueue : ServerFixture {
    SaveQueue() { MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok-123"); }

    // Lets answers in flight arrive without moving game time on.
    void settle() {
        // Frames of zero seconds handle answers without using up any of the wait before the next
        // attempt. The loop gives up after 50 rounds, and the frame after it lets the tasks act on
        // the last answer.
        for (int i = 0; i < 50 && http.inFlight() > 0; ++i) {
            http.waitForActivity(10);
            world.frame(0);
        }
        world.frame(0);
    }
    APISaveData save(const std::string& msg) {
        APISaveData s;
        s.data = "{}";
        s.msg = msg;
        return s;
    }
    // Lists the message of each request in order of arrival. A save sent again appears again, so
    // the list shows repeats as well as order.
    std::vector<std::string> sentMessages() {
        std::vector<std::string> out;
        for (const auto& r : server.received("/api/savegame"))
            out.push_back(nlohmann::json::parse(r.body)["msg"].get<std::string>());
        return out;
    }
};

TEST_F(SaveQueue, AFailedSaveGoesAgainAfterOneTwoAndFourSecondsUntilItLands) {
    server.script("/api/savegame", {ScriptedAnswer{503, ""}, ScriptedAnswer{503, ""}, ScriptedAnswer{503, ""},
                                    ScriptedAnswer{200, R"({"success":true})"}});
    client->SaveGame(save("Merge Car")).start(*asker);
    settle();
    EXPECT_TRUE(ServerComunication::cloudSavesWaiting());
    // The waits between attempts: 1 s, then 2 s, then 4 s.
    std::size_t expected = 1;
    // Each wait is tested from both sides. For the first one, 0.95 s must send nothing, and the
    // next 0.1 s brings it to 1.05 s, just past the limit. The count of requests goes from 1 to 4
    // over the three rounds.
    for (float wait : {1.0f, 2.0f, 4.0f}) {
        world.frame(wait - 0.05f);
        settle();
        EXPECT_EQ(server.received("/api/savegame").size(), expected) << "too early after " << wait;
        world.frame(0.1f);
        settle();
        EXPECT_EQ(server.received("/api/savegame").size(), ++expected) << "not sent after " << wait;
    }
    EXPECT_FALSE(ServerComunication::cloudSavesWaiting());
    // The three failed attempts raise nothing. A handler hears of a save when it is accepted or
    // refused, not when the connection fails.
    EXPECT_EQ(heard(), (std::vector<std::string>{"onGameSaved(,true)"}));  // one answer: the landing
    EXPECT_EQ(sentMessages(), std::vector<std::string>(4, "Merge Car"));
    // The same request each time, so a first attempt that did land counts once.
    const auto all = server.received("/api/savegame");
    EXPECT_EQ(all.front().header("Idempotency-Key"), all.back().header("Idempotency-Key"));
}

TEST_F(SaveQueue, TheNewestRecordWaitingReplacesTheFailedOne) {
    server.script("/api/savegame", {ScriptedAnswer{503, ""}, ScriptedAnswer{200, R"({"success":true})"}});
    client->SaveGame(save("Add Gold")).start(*asker);
    settle();
    // Saves made while offline wait instead of going out one by one.
    client->SaveGame(save("Sell Car")).start(*asker);
    client->SaveGame(save("Merge Car")).start(*asker);
    settle();
    EXPECT_EQ(sentMessages(), std::vector<std::string>{"Add Gold"});
    // Just past the first wait of 1 s. What goes out then is not "Add Gold", which failed, but
    // "Merge Car", the newest of the three; "Sell Car" is never sent.
    world.frame(1.05f);
    settle();
    EXPECT_EQ(sentMessages(), (std::vector<std::string>{"Add Gold", "Merge Car"}));
    EXPECT_FALSE(ServerComunication::cloudSavesWaiting());
}

TEST_F(SaveQueue, AnyOtherAnswerSendsTheWaitingSaveAndDederUpdateAtOnce) {
    server.script("/api/savegame", {ScriptedAnswer{503, ""}, ScriptedAnswer{200, R"({"success":true})"}});
    server.script("/api/updatexcoin", {ScriptedAnswer{503, ""}, ScriptedAnswer{200, R"({"success":true})"}});
    server.script("/api/userdetail", ScriptedAnswer{200, R"({"error":"no"})"});
    // Both requests fail and now wait for their second attempt. Time stands still for the rest of
    // this test, so the back-off cannot run out and whatever is sent again was set off by the
    // other answer.
    client->SaveGame(save("Add Gold")).start(*asker);
    client->updateDEder(UpdateDEder{2.5f}).start(*asker);
    settle();
    ASSERT_TRUE(ServerComunication::cloudSavesWaiting());
    // A refusal is an answer too: the server is reachable again.
    client->getUserDetail().start(*asker);
    settle();
    // The first call can end as soon as the user answer is in. The requests which that answer sets
    // off need a second round to arrive.
    settle();
    EXPECT_EQ(server.received("/api/savegame").size(), 2u);
    EXPECT_EQ(server.received("/api/updatexcoin").size(), 2u);
    EXPECT_FALSE(ServerComunication::cloudSavesWaiting());
}

TEST_F(SaveQueue, TheWaitGrowsToAMinuteAndNoFurther) {
    // A single scripted answer is repeated for every request on the path, so each attempt here
    // fails.
    server.script("/api/savegame", ScriptedAnswer{503, ""});
    client->SaveGame(save("Add Gold")).start(*asker);
    settle();
    // The wait doubles up to 32 s, and the next step is 60 and not 64. The second 60 shows that it
    // stays there. Each frame goes 0.05 s past the wait and has to bring exactly one more request.
    for (float wait : {1, 2, 4, 8, 16, 32, 60, 60}) {
        const auto before = server.received("/api/savegame").size();
        world.frame(wait + 0.05f);
        settle();
        EXPECT_EQ(server.received("/api/savegame").size(), before + 1) << wait;
    }
    EXPECT_TRUE(heard().empty());
}

TEST_F(SaveQueue, ARefusedSaveIsReportedAndNotSentAgain) {
    // Status 200 without "success" means that the server has read the save and turned it down.
    // Sending the same record again would not change that, so it leaves the queue and the failure
    // is raised.
    server.script("/api/savegame", ScriptedAnswer{200, R"({"msg":"Session expired."})"});
    client->SaveGame(save("Add Gold")).start(*asker);
    settle();
    // Five seconds are well past the first wait of 1 s, so a second attempt would have shown up by
    // now.
    world.frame(5);
    settle();
    EXPECT_EQ(server.received("/api/savegame").size(), 1u);
    EXPECT_EQ(heard(), (std::vector<std::string>{"onGameSaved(,false)"}));
    EXPECT_FALSE(ServerComunication::cloudSavesWaiting());
}

}  // namespace
