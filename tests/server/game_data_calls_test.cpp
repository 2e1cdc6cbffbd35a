// Cloud save and load, merge reports, the DEder update and the time service.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/server/server_fixture.h"

namespace {

using Heard = std::vector<std::string>;

// An answer held back until `open` is set: the order of a test's requests must not
// depend on how fast a loaded machine runs the test.
struct Gate {
    // Shared because each answer copies the pointer into its callable: the flag stays alive for an
    // answer that still waits, whatever becomes of the Gate. It is atomic since the callable
    // sleeps until another thread sets it.
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(false);
    testsupport::ScriptedAnswer answer(std::string body) const {
        // The plain body stays empty; the text comes from the callable, which polls the flag and
        // so holds the request unanswered until release(). Pointer and body are captured by value
        // because the callable outlives this call.
        return {200, "", 0, "application/json", [open = open, body] {
                    while (!*open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    return body;
                }};
    }
    // Opens every answer made from this gate, and for good: the flag is not set back, so later
    // answers return at once.
    void release() const { *open = true; }
};

// Goes through PlayerData::toJson so that the load tests get a record the client can decode. The
// save tests use msg as a mark to tell requests apart in the bodies the server received.
APISaveData saveOf(std::int64_t gold, const std::string& msg) {
    PlayerData record;
    record.totalGold = gold;
    APISaveData save;
    save.data = record.toJson();
    save.msg = msg;
    save.version = 100;
    return save;
}

// One element of the load answer: a save record with the game as text.
std::string savedRecordText(std::int64_t gold) { return engine::json::write(saveOf(gold, "Add Gold")); }

// Having no save counts as success: the handler hears empty text with true, and just the unset
// onlinePlayerData shows that no record came.
TEST_F(ServerFixture, LoadWithAnEmptyListSucceedsWithoutARecord) {
    // The sign-in form decides what the game starts from (this device's save, or a new record).
    server.script("/api/loadgame", ScriptedAnswer{200, R"({"success":[]})"});
    run(client->LoadGame());
    EXPECT_EQ(heard(), Heard{"onGameLoaded(,true)"});
    EXPECT_FALSE(ServerComunication::onlinePlayerData);
}

TEST_F(ServerFixture, LoadWithTwoSavesUsesTheFirst) {
    const std::string first = savedRecordText(111);
    const std::string second = savedRecordText(222);
    server.script("/api/loadgame", ScriptedAnswer{200, R"({"success":[)" + first + "," + second + "]}"});
    run(client->LoadGame());
    // Must stop the test on failure, as the next line reads through the record. Gold of 111 rather
    // than 222 shows which element was taken.
    ASSERT_TRUE(ServerComunication::onlinePlayerData);
    EXPECT_EQ(ServerComunication::onlinePlayerData->totalGold, 111);
    EXPECT_EQ(heard(), Heard{"onGameLoaded(" + first + ",true)"});
}

TEST_F(ServerFixture, LoadRefusedWithAMessageEmptiesTheTokenAndKeepsTheMessage) {
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok-1");
    // Decoded, the message is Your "session" expired; the client drops the double quotes before it
    // raises and stores the text.
    server.script("/api/loadgame", ScriptedAnswer{200, R"({"msg":"Your \"session\" expired"})"});
    run(client->LoadGame());
    EXPECT_EQ(heard(), Heard{"onGameLoaded(Your session expired,false)"});
    // A refused load empties the token itself, unlike a refused save, which leaves it in place.
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "");
    EXPECT_TRUE(LoginSceneMessages::showExtraServerMessage);
    EXPECT_EQ(LoginSceneMessages::extraServerMessage, "Your session expired");
}

// Status 200 and a filled success list are not enough: data must also decode as a game record. The
// false flag is what separates this from the empty list, since both raise empty text and leave no
// record.
TEST_F(ServerFixture, LoadOfASaveThatIsNotAGameRecordFailsRatherThanStartingAfresh) {
    server.script("/api/loadgame", ScriptedAnswer{200, R"({"success":[{"data":"garbage","msg":"x","version":1}]})"});
    run(client->LoadGame());
    EXPECT_EQ(heard(), Heard{"onGameLoaded(,false)"});
    EXPECT_FALSE(ServerComunication::onlinePlayerData);
}

TEST_F(ServerFixture, SaveRefusedWithAMessageRaisesFirstAndStoresTheMessageAfter) {
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok-1");
    // Starts as true so that the later check passes only if the handler ran and found the message
    // not yet stored.
    bool messageStoredWhenRaised = true;
    // The handler holds a local by reference and stays subscribed after this statement, so both
    // saves below reach it while the local is alive. The fixture's destructor drops it with the
    // other handlers.
    ServerComunication::onGameSaved
        .subscribe(
            [&](const std::string&, bool) { messageStoredWhenRaised = LoginSceneMessages::showExtraServerMessage; })
        .release();
    server.script("/api/savegame", ScriptedAnswer{200, R"({"msg":"Logged in elsewhere"})"});
    run(client->SaveGame(saveOf(5, "Add Gold")));
    // The event carries no text for a refused save; the reason is left in LoginSceneMessages
    // alone. A refused load gives it in both places.
    EXPECT_EQ(heard(), Heard{"onGameSaved(,false)"});
    EXPECT_FALSE(messageStoredWhenRaised);
    EXPECT_TRUE(LoginSceneMessages::showExtraServerMessage);
    EXPECT_EQ(LoginSceneMessages::extraServerMessage, "Logged in elsewhere");
    EXPECT_EQ(MyConstant::getSecure(MyConstant::KEY_TOKEN), "tok-1") << "the game scene's handler empties it";

    events->heard.clear();
    server.script("/api/savegame", ScriptedAnswer{200, R"({"success":"saved"})"});
    run(client->SaveGame(saveOf(6, "Add Gold")));
    EXPECT_EQ(heard(), Heard{"onGameSaved(,true)"});
}

TEST_F(ServerFixture, MergeAnswersGrantOnlyVipLevels) {
    struct Case {
        const char* body;
        Heard heard;
    };
    // The level decides, not the gift flag: 31 and 35 are raised with true although their flags
    // differ, while 30 and 41 finish silently. Without a gift field the answer is a failure,
    // raised with id 0 even though it names level 31.
    for (const auto& c : {Case{R"({"gift":true,"level":30})", {}},
                          Case{R"({"gift":true,"level":31,"message":"VIP"})", {"onCarMerge(31,true)"}},
                          Case{R"({"gift":false,"level":35})", {"onCarMerge(35,true)"}},
                          Case{R"({"gift":true,"level":41})", {}}, Case{R"({"level":31})", {"onCarMerge(0,false)"}}}) {
        SCOPED_TRACE(c.body);
        events->heard.clear();
        server.script("/api/merge_car", ScriptedAnswer{200, c.body});
        MergeCarAPI merge;
        merge.currentlevelcar = 12;
        // Waits for the end of the request, so a silent case is judged after its answer was
        // handled and no answer runs over into the next case.
        run(client->mergeCar(merge));
        EXPECT_EQ(heard(), c.heard);
    }
}

TEST_F(ServerFixture, TheTimeServiceAnswers) {
    struct Case {
        ScriptedAnswer answer;
        const char* heard;
    };
    // The status outranks the body: a 503 with a usable time is a failure and its text is dropped.
    // An empty body with 200 is still a success, so a handler has to cope with empty text.
    for (const auto& c : {Case{{503, "1767225600", 0, "text/plain"}, "onGetRealTime(,false)"},
                          Case{{200, "", 0, "text/plain"}, "onGetRealTime(,true)"},
                          Case{{200, "1767225600", 0, "text/plain"}, "onGetRealTime(1767225600,true)"}}) {
        events->heard.clear();
        timeService.script("/UnixTime/tounix", c.answer);
        run(client->getRealTime());
        EXPECT_EQ(heard(), Heard{c.heard}) << c.answer.status;
    }
}

TEST_F(ServerFixture, CheckTimeAndTheFireAndForgetCalls) {
    server.script("/api/checktime", ScriptedAnswer{200, R"({"error":0,"message":"ok"})"});
    server.script("/api/updatexcoin", ScriptedAnswer{200, R"({"success":1})"});
    server.script("/api/update_free_count", ScriptedAnswer{200, R"({"success":1})"});
    server.script("/api/ref_level6", ScriptedAnswer{200, R"({"success":1})"});
    run(client->checkTime("{}"));
    run(client->updateDEder(UpdateDEder{}));
    run(client->updateFreeCount("{}"));
    run(client->RefferalLevel(8));
    // One entry for four finished requests: the other three calls succeed without raising a logged
    // event. The text is the answer's message field.
    EXPECT_EQ(heard(), Heard{"onCheckTime(ok,true)"});
}

// Each save is the whole game: a stale one arriving late would overwrite a newer one.
TEST_F(ServerFixture, SavesReachTheServerOneAtATimeInTheOrderMade) {
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok-1");
    const Gate gate;
    // Answers are handed out in order of arrival. Had the second save gone out without waiting, it
    // would get the ungated answer and finish while the first was still held.
    server.script("/api/savegame",
                  std::vector{gate.answer(R"({"success":1})"), ScriptedAnswer{200, R"({"success":1})"}});
    auto first = client->SaveGame(saveOf(1, "Merge Car"));
    auto second = client->SaveGame(saveOf(2, "Sell Car"));
    first.start(*asker);
    world.frame(0.010f);  // 10 ms later
    clock.advanceSeconds(0.010);
    second.start(*asker);
    // Holds on any machine, since the first save cannot finish before release().
    EXPECT_EQ(second.state(), Task::State::Waiting);
    gate.release();
    ASSERT_TRUE(frameUntil([&] { return second.state() == Task::State::Finished; }));
    auto got = server.received("/api/savegame");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].body.find("Merge Car"), std::string::npos);
    EXPECT_NE(got[1].body.find("Sell Car"), std::string::npos);
    EXPECT_EQ(heard(), (Heard{"onGameSaved(,true)", "onGameSaved(,true)"}));
}

TEST_F(ServerFixture, WhileASaveIsOnItsWayOnlyTheNewestWaitingOneIsSent) {
    const Gate gate;
    server.script("/api/savegame",
                  std::vector{gate.answer(R"({"success":1})"), ScriptedAnswer{200, R"({"success":1})"}});
    server.script("/api/updatexcoin", std::vector{gate.answer("{}"), ScriptedAnswer{200, "{}"}});
    std::vector<Task> saves;
    // "one" is on its way behind the gate, "two" waits, and "three" takes the place of "two". The
    // DEder updates follow the same rule in a queue of their own: coins 1, 2 and 3 are asked for,
    // 1 and 3 are sent.
    for (const char* msg : {"one", "two", "three"}) {
        saves.push_back(client->SaveGame(saveOf(1, msg)));
        saves.back().start(*asker);
        UpdateDEder coin;
        coin.coin = static_cast<float>(saves.size());
        // The task handle is a temporary, so a started update has to go on without it; the tasks
        // in saves are kept just to read their state.
        client->updateDEder(coin).start(*asker);
        world.frame(0.016f);
    }
    gate.release();
    // Two saves and two updates make four answers. The second condition is needed because the
    // server may have answered while the client has yet to take the answer in.
    ASSERT_TRUE(frameUntil([&] { return server.answered() == 4 && http.inFlight() == 0; }));
    auto got = server.received("/api/savegame");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].body.find("\"msg\":\"one\""), std::string::npos);
    EXPECT_NE(got[1].body.find("\"msg\":\"three\""), std::string::npos);
    // The replaced save finishes although it was not sent, so code waiting on it is not stuck. It
    // raises no event: two are heard for three saves.
    EXPECT_EQ(saves[1].state(), Task::State::Finished);
    auto coins = server.received("/api/updatexcoin");
    ASSERT_EQ(coins.size(), 2u);
    EXPECT_EQ(coins[0].body, R"({"coin":1})");
    EXPECT_EQ(coins[1].body, R"({"coin":3})");
    EXPECT_EQ(heard(), (Heard{"onGameSaved(,true)", "onGameSaved(,true)"}));
}

TEST_F(ServerFixture, AWaitingSaveOfAnotherAccountIsNotReplaced) {
    // Account A's logout save waits behind a slow one; then B signs in and saves.
    const Gate gate;
    server.script("/api/savegame", std::vector{gate.answer(R"({"success":1})"), ScriptedAnswer{200, R"({"success":1})"},
                                               ScriptedAnswer{200, R"({"success":1})"}});
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "token-a");
    client->SaveGame(saveOf(1, "Add Gold")).start(*asker);
    client->SaveGame(saveOf(2, "Logout")).start(*asker);
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "token-b");
    // Would replace the waiting save if both had the same token. The logout save keeps the token
    // it was made with, although token-b is set before it goes out; otherwise A's game would be
    // stored under B's account.
    client->SaveGame(saveOf(3, "Add Gold")).start(*asker);
    gate.release();
    ASSERT_TRUE(frameUntil([&] { return server.answered() == 3 && http.inFlight() == 0; }));
    auto got = server.received("/api/savegame");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NE(got[1].body.find("Logout"), std::string::npos);
    EXPECT_EQ(got[1].header("Authorization"), "Bearer token-a");
    EXPECT_EQ(got[2].header("Authorization"), "Bearer token-b");
}

TEST_F(ServerFixture, AWaitingSaveIsStillSentWhenItsOwnerIsGone) {
    // The logout save: the scene is left right after it starts.
    server.script("/api/savegame",
                  std::vector{ScriptedAnswer{200, R"({"success":1})", 100}, ScriptedAnswer{200, R"({"success":1})"}});
    auto& hub = world.createObject("GameController").addComponent<Asker>();
    world.frame(0.016f);
    client->SaveGame(saveOf(1, "Add Gold")).start(hub);
    client->SaveGame(saveOf(2, "Logout")).start(hub);
    // The first save is unfinished and the second still waits. Destroying their owner must not
    // take the waiting one out of the queue, yet it silences both: the requests arrive and no
    // event is raised.
    world.destroy(hub.gameObject());
    ASSERT_TRUE(frameUntil([&] { return server.answered() == 2 && http.inFlight() == 0; }));
    ASSERT_EQ(server.received("/api/savegame").size(), 2u);
    EXPECT_NE(server.received("/api/savegame")[1].body.find("Logout"), std::string::npos);
    EXPECT_TRUE(heard().empty());
}

TEST_F(ServerFixture, ANewHttpClientDoesNotWaitForASaveOfTheOldOne) {
    server.script("/api/savegame", ScriptedAnswer{200, R"({"success":1})", 100});
    {
        engine::http::Client old;
        old.attach(world);
        ServerComunication::bindHttp(&old);
        client->SaveGame(saveOf(1, "Add Gold")).start(*asker);
        world.frame(0.016f);
    }  // gone with its transfer: that answer never comes
    // The pointer bound in the block is dangling by now, so the next request needs this one first.
    ServerComunication::bindHttp(&http);
    auto fresh = client->SaveGame(saveOf(2, "Add Gold"));
    fresh.start(*asker);
    // If the lost save still counted as on its way, the new one would wait until the frame limit
    // and this would fail. The single event below belongs to the new save.
    EXPECT_TRUE(frameUntil([&] { return fresh.state() == Task::State::Finished; }));
    EXPECT_EQ(heard(), Heard{"onGameSaved(,true)"});
}

}  // namespace
