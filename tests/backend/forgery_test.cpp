// Ways of minting DEder from outside, replayed over real HTTP against the
// built server (SQLite, and PostgreSQL in the PostgreSQL pass): none mints.
// After each, the balances add up to what the server's own facts paid, and
// every account's book keeps its sums.
#include <algorithm>
#include <functional>

#include "engine/core/log.h"
#include "records/balance.h"
#include "tests/backend/server_fixture.h"

namespace backendtest {
namespace {

constexpr double kRate = 0.00009;

class ForgeryTest : public ServerTest {
protected:
    // A save of the game with this experience and these VIP cars (levels), each written
    // with the fewest members, as a forger fits the most into one save.
    json saveClaiming(const Player& p, std::int32_t experience, const std::vector<int>& cars) {
        PlayerData game;
        game.totalExp = experience;
        json data = json::parse(game.toJson());
        data["listVIPCar"] = json::array();
        for (int level : cars) data["listVIPCar"].push_back({{"carID", level}, {"createdTime", "0"}});
        auto answer =
            post("api/savegame", json{{"data", data.dump()}, {"msg", "Merge Car"}, {"version", 100}}, p.token);
        EXPECT_TRUE(answer.contains("success")) << answer;
        return answer;
    }
    json counters(const Player& p, std::int64_t freeSpins, std::int64_t dederSpins, std::int64_t gold = 10) {
        return post("api/update_free_count",
                    json{{"freespincount", freeSpins}, {"xcoinspincount", dederSpins}, {"freegoldcount", gold}},
                    p.token);
    }
    Player guest() {
        auto made = get("api/guestregister")["success"]["user"];
        auto answer = login(made["email"], made["pass"]);
        return Player{made["email"], made["pass"], answer["success"]["token"], answer["success"]["user"]};
    }
    // Every account's book keeps balance == earned - credit + in - out - spent; returns the sum of balances.
    double checkedTotal(const std::vector<Player>& players) {
        auto storage = openStorage();
        double total = 0;
        for (const auto& p : players) {
            auto book = storage->book(p.user.value("id", 0), clock.nowUnixSeconds(), settings.ledgerRules());
            EXPECT_TRUE(book);
            if (!book) continue;
            EXPECT_NEAR(book->balance, book->earned - book->credit + book->in - book->out - book->spent, 1e-9)
                << p.email;
            EXPECT_GE(book->balance, -1e-12) << p.email;
            EXPECT_NEAR(serverBalance(p), book->balance, 1e-6) << p.email;
            total += book->balance;
        }
        return total;
    }
};

struct Way {
    const char* label;
    // Plays the forgery on the accounts it makes; returns what the server's facts allow them all.
    std::function<double(std::vector<Player>&)> play;
};

TEST_F(ForgeryTest, NoWayMintsDEder) {
    const Way ways[] = {
        {"1,000 made-up VIP cars in one save",
         [this](std::vector<Player>& ps) {
             ps.push_back(newPlayer("cars@example.com"));
             engine::LogCapture log;
             saveClaiming(ps[0], 0, std::vector<int>(1000, 40));
             saveClaiming(ps[0], 0, std::vector<int>(1000, 40));
             clock.advanceSeconds(20);
             reportDeder(ps[0], 1000 * kRate * 20);
             // Logged once for the account, however often it saves them.
             const auto lines = log.lines();
             EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.find("never granted") != std::string::npos; }),
                       1)
                 << log.text();
             // The next load shows none of them.
             auto loaded = post("api/loadgame", R"({"version":100})", ps[0].token);
             PlayerData game;
             EXPECT_TRUE(PlayerData::fromJson(loaded["success"][0]["data"].get<std::string>(), game));
             EXPECT_TRUE(game.listVIPCar.empty());
             return 0.0;
         }},
        {"save ten cars, report, save none, report: 300 rounds",
         [this](std::vector<Player>& ps) {
             ps.push_back(newPlayer("loop@example.com"));
             for (int i = 0; i < 10; ++i) grantVipCar(ps[0], 36);
             for (int round = 0; round < 300; ++round) {
                 saveClaiming(ps[0], 0, std::vector<int>(10, 36));
                 reportDeder(ps[0], 1000);
                 saveClaiming(ps[0], 0, {});
                 reportDeder(ps[0], 2000);
             }
             // Only the grace once, and owed: the cars' earnings pay it back before anything more is taken.
             clock.advanceSeconds(60);
             reportDeder(ps[0], 3000);
             return 10 * kRate * (60 + settings.dederGraceSeconds);
         }},
        {"16 accounts of one invite report level 8 at once",
         [this](std::vector<Player>& ps) {
             ps.push_back(newPlayer("referrer@example.com"));
             for (int i = 0; i < 16; ++i) {
                 ps.push_back(newPlayer(numberedEmail("invited", i), ps[0].user["ref_code"]));
                 saveClaiming(ps.back(), 2678, {});
                 EXPECT_TRUE(post("api/ref_level6", json{{"level", 8}}, ps.back().token).contains("error"));
             }
             return 0.0;
         }},
        {"a transfer below level 15",
         [this](std::vector<Player>& ps) {
             ps.push_back(newPlayer("rich@example.com"));
             ps.push_back(newPlayer("friend@example.com"));
             for (int i = 0; i < 8; ++i) grantVipCar(ps[0], 37);
             clock.advanceSeconds(86400);
             const double earned = 8 * kRate * 86400;
             reportDeder(ps[0], earned);
             // The game's save says level 17 all at once; the server has not seen the play for it.
             saveClaiming(ps[0], 500000, {});
             auto answer = post("api/transfer", json{{"address", ps[1].user["address"]}, {"coin", "55"}}, ps[0].token);
             EXPECT_EQ(answer["error"], "You need level 15 to transfer DEder.");
             EXPECT_NEAR(serverBalance(ps[0]), earned, 1e-6);
             return earned;
         }},
        {"20 guests claim the level-6 bonus and ten spins without playing",
         [this](std::vector<Player>& ps) {
             for (int i = 0; i < 20; ++i) {
                 ps.push_back(guest());
                 saveClaiming(ps.back(), 975, {});
                 counters(ps.back(), 0, 0, 0);
                 reportDeder(ps.back(), 25);
             }
             // No bonus, and lowered counters draw no prize: only a spin the server drew pays.
             return 0.0;
         }},
        {"counters raised past the day's allowance",
         [this](std::vector<Player>& ps) {
             ps.push_back(newPlayer("counters@example.com"));
             EXPECT_TRUE(counters(ps[0], 2147483647, 5).contains("error"));
             EXPECT_TRUE(counters(ps[0], 5, 6).contains("error"));
             EXPECT_TRUE(counters(ps[0], 5, 5, 11).contains("error"));
             EXPECT_TRUE(counters(ps[0], 3, 5).contains("success"));
             EXPECT_TRUE(counters(ps[0], 4, 5).contains("error"));  // above the last value
             auto user = userDetail(ps[0])["success"];
             EXPECT_EQ(user["freespincount"], 3);
             EXPECT_EQ(user["xcoinspincount"], 5);
             reportDeder(ps[0], 100);
             return 0.0;
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.label);
        std::vector<Player> players;
        const double allowed = way.play(players);
        // The ledger's precision: a report may run a few steps of single precision ahead.
        EXPECT_NEAR(checkedTotal(players), allowed, 1e-6 * (static_cast<double>(players.size()) + allowed));
    }
}

TEST_F(ForgeryTest, MergesFasterThanHonestPlayDrawNoGifts) {
    settings.vipGiftProbability = 1;  // every merge that may draw, wins
    restart(settings);
    auto p = newPlayer("merges@example.com");
    const auto rules = settings.ledgerRules();
    int gifts = 0;
    for (int i = 0; i < 2000; ++i)
        gifts += post("api/merge_car", json{{"currentlevelcar", 5}}, p.token).value("gift", false) ? 1 : 0;
    EXPECT_EQ(gifts, static_cast<int>(backend::mergeBurst(rules)));
    // Honest merges come back with time: at the rate honest play can merge.
    clock.advanceSeconds(10);
    for (int i = 0; i < 100; ++i)
        gifts += post("api/merge_car", json{{"currentlevelcar", 5}}, p.token).value("gift", false) ? 1 : 0;
    EXPECT_EQ(gifts, static_cast<int>(backend::mergeBurst(rules) + backend::mergesPerSecond(0, rules) * 10));
    EXPECT_EQ(openStorage()->book(p.user.value("id", 0), clock.nowUnixSeconds(), rules)->gifts.size(),
              static_cast<std::size_t>(gifts));
}

// A save may hide its made-up cars behind a text that looks like an empty list: an empty list
// ahead of the real one (the later key wins), or one in a nested object. The next load still
// shows only the cars the server granted.
TEST_F(ForgeryTest, AnEmptyListWrittenAsADecoyKeepsNoMadeUpCarOnTheNextLoad) {
    auto p = newPlayer("decoy@example.com");
    PlayerData game;
    json cars = json::array();
    for (int i = 0; i < 3; ++i) cars.push_back({{"carID", 40}, {"createdTime", "0"}});
    const std::string real = "\"listVIPCar\":" + cars.dump();
    for (const std::string& decoy :
         {std::string("\"listVIPCar\":[],"), std::string("\"extra\":{\"listVIPCar\":[]},")}) {
        std::string data = game.toJson();
        const auto at = data.find("\"listVIPCar\":[]");
        ASSERT_NE(at, std::string::npos);
        data.replace(at, std::string("\"listVIPCar\":[]").size(), real);
        data.insert(1, decoy);
        const auto saved = post("api/savegame", json{{"data", data}, {"msg", "Merge Car"}, {"version", 100}}, p.token);
        if (!saved.contains("success")) continue;  // refused outright: nothing to show either
        auto loaded = post("api/loadgame", R"({"version":100})", p.token);
        PlayerData shown;
        ASSERT_TRUE(PlayerData::fromJson(loaded["success"][0]["data"].get<std::string>(), shown)) << decoy;
        EXPECT_TRUE(shown.listVIPCar.empty()) << decoy;
    }
}

}  // namespace
}  // namespace backendtest
