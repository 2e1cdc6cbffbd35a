// Saves, loads, merges, balances, counters and the two clocks over real HTTP.
#include <map>

#include "records/server_records.h"
#include "tests/backend/server_fixture.h"

namespace backendtest {
namespace {

using GameDataTest = ServerTest;

// An account with nothing saved answers with an empty "success" array, not an error. After two
// saves the array holds one record, so the size check and the gold of 20 together show that only
// the newest save is returned.
TEST_F(GameDataTest, ANewAccountHasNoSaveThenLoadsItsLatest) {
    auto p = newPlayer("ann@example.com");
    EXPECT_EQ(post("api/loadgame", R"({"version":100})", p.token), json::parse(R"({"success":[]})"));
    save(p, 10);
    save(p, 20);
    auto loaded = post("api/loadgame", R"({"version":100})", p.token);
    ASSERT_EQ(loaded["success"].size(), 1u);
    APISaveData record;
    ASSERT_TRUE(engine::json::read(loaded["success"][0].dump(), record));
    EXPECT_EQ(record.data, savedGame(20));
    EXPECT_EQ(record.msg, "Add Gold");
    EXPECT_EQ(record.version, 100);
    // The game travels as JSON text inside the record's "data" string, so it takes a second parse
    // to reach its fields.
    PlayerData game;
    ASSERT_TRUE(PlayerData::fromJson(record.data, game));
    EXPECT_EQ(game.totalGold, 20);
}

// Only the token tells the two accounts apart here: b never saved, so a's 111 gold must not show
// up in b's answer.
TEST_F(GameDataTest, SavesOfOneAccountNeverReachAnother) {
    auto a = newPlayer("a@example.com");
    auto b = newPlayer("b@example.com");
    save(a, 111);
    EXPECT_EQ(post("api/loadgame", R"({"version":100})", b.token), json::parse(R"({"success":[]})"));
}

TEST_F(GameDataTest, HistoryKeepsTheLastTwentySaves) {
    auto p = newPlayer("hist@example.com");
    for (int gold = 1; gold <= 25; ++gold) save(p, gold);
    auto storage = openStorage();
    // Read from storage directly, because the load request returns just one save. The list runs
    // newest first: of 25 saves the twenty latest are 25 down to 25 - 20 + 1 = 6.
    auto history = storage->saveHistory(p.user["id"], 20);
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front().data, savedGame(25));
    EXPECT_EQ(history.back().data, savedGame(6));
}

TEST_F(GameDataTest, SaveRefusalsComeAsMsg) {
    // The changed settings reach the server through restart, so this must come before the account
    // and its saves.
    settings.minClientVersion = 100;
    restart(settings);
    auto p = newPlayer("ref@example.com");
    save(p, 7);
    PlayerData partial;
    // Both broken games start from a complete default one and differ in a single field, so nothing
    // else can be the cause of the refusal.
    auto missingKey = json::parse(partial.toJson());
    missingKey.erase("listVIPCar");
    auto wrongType = json::parse(partial.toJson());
    wrongType["totalGold"] = "lots";
    struct Case {
        const char* label;
        json body;
        const char* msg;
    };
    // "data" must be a string holding a JSON object, so the same game sent as a plain object is
    // refused too. The oversized case cuts the closing brace, adds a "pad" member of 33 * 1024 =
    // 33792 characters and closes the object again: it stays valid JSON, and only its size can be
    // refused.
    const Case cases[] = {
        {"old client", {{"data", savedGame(1)}, {"msg", "m"}, {"version", 99}}, "Please update the game to continue."},
        {"no version", {{"data", savedGame(1)}, {"msg", "m"}}, "Please update the game to continue."},
        {"data not JSON", {{"data", "{oops"}, {"msg", "m"}, {"version", 100}}, "The saved game is not valid."},
        {"data an array", {{"data", "[1,2]"}, {"msg", "m"}, {"version", 100}}, "The saved game is not valid."},
        {"data as object",
         {{"data", json::parse(savedGame(1))}, {"msg", "m"}, {"version", 100}},
         "The saved game is not valid."},
        {"field missing",
         {{"data", missingKey.dump()}, {"msg", "m"}, {"version", 100}},
         "The saved game is not valid."},
        {"field of wrong type",
         {{"data", wrongType.dump()}, {"msg", "m"}, {"version", 100}},
         "The saved game is not valid."},
        {"no data", {{"msg", "m"}, {"version", 100}}, "The saved game is not valid."},
        {"data over 32 KiB",
         {{"data",
           savedGame(1).substr(0, savedGame(1).size() - 1) + ",\"pad\":\"" + std::string(33 * 1024, 'x') + "\"}"},
          {"msg", "m"},
          {"version", 100}},
         "The saved game is too large."},
    };
    // The whole answer is compared, so a stray "success" or "error" beside "msg" would fail as
    // well.
    for (const auto& c : cases) EXPECT_EQ(post("api/savegame", c.body, p.token), (json{{"msg", c.msg}})) << c.label;
    EXPECT_EQ(post("api/loadgame", R"({"version":99})", p.token),
              (json{{"msg", "Please update the game to continue."}}));
    // The good save is still the latest.
    EXPECT_EQ(post("api/loadgame", R"({"version":100})", p.token)["success"][0]["data"], savedGame(7));
}

TEST_F(GameDataTest, MergeGrantsVipCarsByTheWeights) {
    settings.vipGiftProbability = 1;
    // The ten weights stand for levels 31 to 40: index 4 is level 35 with weight 1, index 9 is
    // level 40 with weight 3.
    settings.vipLevelWeights = {0, 0, 0, 0, 1, 0, 0, 0, 0, 3};
    // Each bound's draws run 0, 1, 2…: every weight is met in its exact share.
    settings.drawBelow = [next = std::map<std::uint32_t, std::uint32_t>()](std::uint32_t bound) mutable {
        // Counting separately for each bound keeps draws made with one bound from shifting the
        // sequence of another.
        return next[bound]++;
    };
    restart(settings);
    auto p = newPlayer("merge@example.com");
    std::map<int, int> levels;
    // The car level runs through 1 to 30, the whole accepted range, and then 1 to 10 again.
    for (int i = 0; i < 40; ++i) {
        auto answer = post("api/merge_car", json{{"currentlevelcar", 1 + i % 30}}, p.token);
        MergeCarResponse record;
        ASSERT_TRUE(engine::json::read(answer.dump(), record));
        EXPECT_TRUE(record.gift);
        ++levels[record.level];
    }
    // The weights add up to 4, so 40 gifts split into 40 * 1/4 = 10 and 40 * 3/4 = 30. A gift of
    // any other level would add an entry and fail the comparison.
    EXPECT_EQ(levels, (std::map<int, int>{{35, 10}, {40, 30}}));
}

TEST_F(GameDataTest, MergeWithoutGiftAndRefusedLevels) {
    settings.vipGiftProbability = 0;
    restart(settings);
    auto p = newPlayer("nogift@example.com");
    auto none = post("api/merge_car", json{{"currentlevelcar", 12}}, p.token);
    EXPECT_EQ(none["gift"], false);
    EXPECT_EQ(none["level"], 0);
    EXPECT_TRUE(none["message"].is_string());
    // A merge that wins nothing still carries "gift": false, so a refusal is recognised by the
    // missing key. 0 and 31 lie just outside the accepted range, and "12" is a good level in the
    // wrong type.
    for (const json& level : {json(0), json(31), json(-1), json("12"), json(nullptr)}) {
        auto answer = post("api/merge_car", json{{"currentlevelcar", level}}, p.token);
        EXPECT_FALSE(answer.contains("gift")) << level;
    }
    // No token is passed here, so even a valid level gets no merge answer.
    EXPECT_FALSE(post("api/merge_car", json{{"currentlevelcar", 3}}).contains("gift"));
}

TEST_F(GameDataTest, DEderBalanceIsStoredAndBadOnesRefused) {
    auto p = newPlayer("coin@example.com");
    EXPECT_EQ(setDeder(p, 12.5), json::parse(R"({"success":true,"deder_balance":12.5})"));
    EXPECT_EQ(userDetail(p)["success"]["deder"], 12.5);
    // The last body is not an object at all, and its number is too large for a double. The balance
    // is read again after the loop to show that no refused report changed it.
    for (const char* body : {R"({"coin":-1})", R"({"coin":"5"})", R"({"coin":1e300})", R"({})", "1e999"}) {
        auto answer = post("api/updatexcoin", body, p.token);
        EXPECT_TRUE(answer["error"].is_string()) << body;
    }
    EXPECT_EQ(userDetail(p)["success"]["deder"], 12.5);
}

TEST_F(GameDataTest, CountersAreStoredAndRenewedEachUtcDay) {
    // The clock counts microseconds; the first number is a midnight UTC. It is set before the
    // account is made, so the counters belong to that day.
    clock.set(1'767'225'600'000'000 + 22LL * 3600 * 1'000'000);  // 22:00 UTC
    auto p = newPlayer("count@example.com");
    EXPECT_EQ(
        post("api/update_free_count", json{{"freespincount", 2}, {"xcoinspincount", 3}, {"freegoldcount", 4}}, p.token),
        json::parse(R"({"success":true})"));
    auto user = userDetail(p)["success"];
    EXPECT_EQ(user["freespincount"], 2);
    EXPECT_EQ(user["xcoinspincount"], 3);
    EXPECT_EQ(user["freegoldcount"], 4);
    // The user's "gold" shows the same value as the free gold counter, both here and after the
    // renewal.
    EXPECT_EQ(user["gold"], 4);
    EXPECT_TRUE(
        post("api/update_free_count", json{{"freespincount", -1}, {"xcoinspincount", 3}, {"freegoldcount", 4}}, p.token)
            .contains("error"));

    // 22:00 plus three hours is 01:00 the next day. The counters are then set to the full 5, 5 and
    // 10, not added to what was left: 2 + 5 would give 7.
    clock.advanceSeconds(3 * 3600);  // past midnight UTC
    user = login("count@example.com", "secret1")["success"]["user"];
    EXPECT_EQ(user["freespincount"], 5);
    EXPECT_EQ(user["xcoinspincount"], 5);
    EXPECT_EQ(user["freegoldcount"], 10);
    EXPECT_EQ(user["gold"], 10);
}

TEST_F(GameDataTest, CheckTimeAndTimeServiceTellTheServerClock) {
    // Here "error" is the number 0 on success, and the time comes as a string of whole seconds in
    // "message".
    auto answer = post("api/checktime", "");
    EXPECT_EQ(answer["error"], 0);
    EXPECT_EQ(answer["message"], std::to_string(clock.nowUnixSeconds()));

    // This service answers with the bare number as its body, so the raw response is compared
    // instead of parsed JSON.
    auto r = raw("GET", "UnixTime/tounix?date=now", {});
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, std::to_string(clock.nowUnixSeconds()));
    // Moving the test's clock must move the answer, which a cached time or the machine's own clock
    // would not do.
    clock.advanceSeconds(90);
    EXPECT_EQ(raw("GET", "UnixTime/tounix?date=now", {})->body, std::to_string(clock.nowUnixSeconds()));
}

}  // namespace
}  // namespace backendtest
