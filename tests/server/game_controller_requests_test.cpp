// The game scene's hub sends its saves, the transferred-DEder request and the
// time requests through the server client.
#include "core/game_controller.h"

#include "core/save_data.h"
#include "engine/core/files.h"
#include "features/free_count_report.h"
#include "tests/server/server_fixture.h"

namespace {

// Prepares what the hub relies on when it starts: a token, a loaded player record and an answer
// for the requests it sends. The hub itself is added by the test, so a test can still act before
// the scene's first frame.
struct HubFixture : ServerFixture {
    GameController* hub = nullptr;

    HubFixture() {
        MyConstant::setSecure(MyConstant::KEY_TOKEN, "tok-1");
        auto record = std::make_shared<PlayerData>();
        record->totalGold = 4321;
        // This balance comes back as the body {"coin":0.25} in the save test. A quarter is exact
        // in binary, so no rounding can creep into that text.
        record->totalDEder = 0.25f;
        ServerComunication::onlinePlayerData = record;
        server.script("/api/get_transfer_coin", ScriptedAnswer{200, R"({"success":{"deder_transfer_recieved":0}})"});
        server.script("/api/savegame", ScriptedAnswer{200, R"({"success":1})"});
        server.script("/api/updatexcoin", ScriptedAnswer{200, "{}"});
        timeService.script("/UnixTime/tounix", ScriptedAnswer{200, "1767225600", 0, "text/plain"});
    }

    void addHub() {
        auto& obj = world.createObject("GameController");
        obj.tag = MyConstant::TAG_GAME_CONTROLLER;
        hub = &obj.addComponent<GameController>();
    }
    // Steps frames until no request is in flight. It returns false when the frame limit is reached
    // first, so callers assert on it before they count requests.
    bool settled() {
        return frameUntil([&] { return http.inFlight() == 0; });
    }
};

TEST_F(HubFixture, StartingTheSceneAsksForTransferredDEderAndTheTime) {
    addHub();
    // The first frame starts the scene, and the requests counted below come from that start.
    world.frame(0.016f);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.received("/api/get_transfer_coin").size(), 1u);
    EXPECT_EQ(server.received("/api/get_transfer_coin")[0].header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(timeService.received("/UnixTime/tounix").size(), 1u);
    EXPECT_TRUE(hub->gameLoaded());
}

TEST_F(HubFixture, SaveDataSendsTheFileTextAndTheDEderBalance) {
    addHub();
    world.frame(0.016f);
    ASSERT_TRUE(settled());
    // The time answer at the start settles the time away, which saves too.
    const auto savesBefore = server.received("/api/savegame").size();
    const auto coinsBefore = server.received("/api/updatexcoin").size();
    hub->saveData("Merge Car");
    ASSERT_TRUE(settled());
    auto saves = server.received("/api/savegame");
    ASSERT_EQ(saves.size(), savesBefore + 1);
    auto fileText = engine::readTextFile(SaveData::filePath());
    ASSERT_TRUE(fileText);
    // The expected body is built from the file that saveData() has just written, not from the
    // record in memory. This ties the cloud save to the local one: both must hold the same text.
    APISaveData expected;
    expected.data = *fileText;
    expected.msg = "Merge Car";
    expected.version = 100;
    // The whole body is compared, so a changed field name, order or version breaks this check as
    // well. The last request is taken because the start has sent saves of its own.
    EXPECT_EQ(saves.back().body, engine::json::write(expected));
    auto coins = server.received("/api/updatexcoin");
    ASSERT_EQ(coins.size(), coinsBefore + 1);
    EXPECT_EQ(coins.back().body, R"({"coin":0.25})");
}

TEST_F(HubFixture, TheCounterReportCarriesTheThreeCountersInTheirOrder) {
    server.script("/api/update_free_count", ScriptedAnswer{200, R"({"success":true})"});
    addHub();
    world.frame(0.016f);
    ASSERT_TRUE(settled());
    // Three different values make a swapped pair visible in the body. The zero shows that an
    // unused counter is still written and not left out.
    MyConstant::setFreeSpinWatchAdCount(3);
    MyConstant::setDEderSpinCount(0);
    MyConstant::setNoGoldWatchAdCount(7);
    reportFreeCounts(*hub, *hub);
    ASSERT_TRUE(settled());
    auto reports = server.received("/api/update_free_count");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].body, R"({"freespincount":3,"xcoinspincount":0,"freegoldcount":7})");
}

TEST_F(HubFixture, ReturningFromPauseAsksForTheTimeOnlyOnceTheSceneHasStarted) {
    addHub();
    hub->onApplicationPause(false);  // before start: no time request
    EXPECT_EQ(http.inFlight(), 0u);
    world.frame(0.016f);
    ASSERT_TRUE(settled());
    // One request, from the scene's start: the early return from pause has not added a second one.
    ASSERT_EQ(timeService.received("/UnixTime/tounix").size(), 1u);
    // Going into pause sends nothing. The return from it asks for the time again, which brings the
    // count from one to two.
    world.setApplicationPaused(true);
    world.frame(0.016f);
    EXPECT_EQ(http.inFlight(), 0u);
    world.setApplicationPaused(false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(timeService.received("/UnixTime/tounix").size(), 2u);
}

}  // namespace
