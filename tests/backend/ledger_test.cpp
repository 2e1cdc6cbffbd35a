// The server's DEder ledger over real HTTP: honest play is taken whole, a
// report that could not have been earned is cut to what could.
#include <functional>

#include "engine/core/log.h"
#include "records/tick_stamp.h"
#include "tests/backend/server_fixture.h"

namespace backendtest {
namespace {

class LedgerTest : public ServerTest {
protected:
    // `count` VIP cars of level 36 that the server granted, in a save.
    json saveVipCars(const Player& p, int count) {
        for (int i = 0; i < count; ++i) grantVipCar(p, 36);
        PlayerData game;
        for (int i = 0; i < count; ++i) {
            VipCarAttribute car;
            car.carID = 36;
            car.createdTime = tickstamp::now(clock);
            car.lastGetDEderTime = car.createdTime;
            car.lifeTimeInSeconds = 86400;
            car.dederPerSecond = 0.00009f;
            game.listVIPCar.push_back(car);
        }
        return post("api/savegame", json{{"data", game.toJson()}, {"msg", "Add Gold"}, {"version", 100}}, p.token);
    }
    json counters(const Player& p, int freeSpins, int dederSpins) {
        return post("api/update_free_count",
                    json{{"freespincount", freeSpins}, {"xcoinspincount", dederSpins}, {"freegoldcount", 10}}, p.token);
    }
    json transfer(const Player& from, const Player& to, const char* amount) {
        return post("api/transfer", json{{"address", to.user["address"]}, {"coin", amount}}, from.token);
    }
};

struct Case {
    const char* label;
    // Plays on `a` (and `b` when it needs a second account); returns the balance a fair ledger holds for `a`.
    std::function<double(Player& a, Player& b)> play;
    bool clamped;
};

TEST_F(LedgerTest, HonestPlayIsTakenAndMadeUpDEderIsCut) {
    // Every case starts as the game does after the level-6 bonus: a balance of 5.
    const Case cases[] = {
        {"ticks of one VIP car",
         [this](Player& a, Player&) {
             saveVipCars(a, 1);
             float total = 5;  // the game adds in single precision
             for (int i = 0; i < 200; ++i) {
                 clock.advanceSeconds(3);
                 total += 0.00027f;
                 reportDeder(a, total);
             }
             return static_cast<double>(total);
         },
         false},
        {"reports that arrive out of order",
         [this](Player& a, Player&) {
             saveVipCars(a, 1);
             clock.advanceSeconds(3);
             reportDeder(a, 5.00027);
             reportDeder(a, 5);  // sent before the one above
             clock.advanceSeconds(3);
             reportDeder(a, 5.00054);
             return 5.00054;
         },
         false},
        {"eight hours away with two VIP cars",
         [this](Player& a, Player&) {
             saveVipCars(a, 2);
             clock.advanceSeconds(8 * 3600);
             reportDeder(a, 5 + 2 * 0.00009 * 8 * 3600);
             return 5 + 2 * 0.00009 * 8 * 3600;
         },
         false},
        {"a DEder spin the server drew and paid",
         [this](Player& a, Player&) {
             // The server draws the spin and pays its prize itself; the game reports what it answered.
             auto spun = post("api/spin", json{{"kind", "deder"}}, a.token);
             EXPECT_TRUE(spun.contains("success")) << spun;
             const double after = spun.value("deder_balance", -1.0);
             EXPECT_NEAR(after, 4.5 + (spun["success"]["resultIndex"] == 12 ? spun["success"].value("deder", 0.0) : 0),
                         1e-6);
             reportDeder(a, after);
             return after;
         },
         false},
        {"a transfer out",
         [this](Player& a, Player& b) {
             setDeder(a, 100);
             EXPECT_TRUE(transfer(a, b, "60").contains("success"));
             reportDeder(a, 40);
             return 40.0;
         },
         false},
        {"a transfer in, reported before and after it is taken",
         [this](Player& a, Player& b) {
             setDeder(b, 100);
             EXPECT_TRUE(transfer(b, a, "60").contains("success"));
             reportDeder(a, 5);
             EXPECT_NEAR(serverBalance(a), 65, 1e-3);
             EXPECT_EQ(get("api/get_transfer_coin", a.token)["success"]["deder_transfer_recieved"], 60);
             reportDeder(a, 65);
             return 65.0;
         },
         false},
        {"a report computed before a transfer out",
         [this](Player& a, Player& b) {
             setDeder(a, 100);
             EXPECT_TRUE(transfer(a, b, "60").contains("success"));
             reportDeder(a, 100);
             return 40.0;
         },
         true},
        {"an inflated report",
         [this](Player& a, Player&) {
             saveVipCars(a, 1);
             clock.advanceSeconds(3);
             reportDeder(a, 1000);
             // What the car could earn in 3 s and the grace the report may run ahead.
             return 5 + 0.00009 * (3 + 120);
         },
         true},
        {"a report of 3.4e38",
         [this](Player& a, Player&) {
             reportDeder(a, 3.4e38);
             return 5.0;
         },
         true},
        {"receipts sent on before the game took them",
         [this](Player& a, Player& b) {
             setDeder(b, 100);
             believeLevel(a, 15);
             EXPECT_TRUE(transfer(b, a, "60").contains("success"));
             EXPECT_TRUE(transfer(a, b, "60").contains("success"));
             reportDeder(a, 5);  // the game never took the 60, so it would count them again
             return 5.0;
         },
         false},  // a report of the server's own balance
        {"receipts sent on, reported as if they were still there",
         [this](Player& a, Player& b) {
             setDeder(b, 100);
             believeLevel(a, 15);
             EXPECT_TRUE(transfer(b, a, "60").contains("success"));
             EXPECT_TRUE(transfer(a, b, "60").contains("success"));
             reportDeder(a, 65);
             return 5.0;
         },
         true},
        {"a transfer in, reported with it by a game that shows the server's balance",
         [this](Player& a, Player& b) {
             setDeder(b, 100);
             saveVipCars(a, 1);
             EXPECT_TRUE(transfer(b, a, "60").contains("success"));
             for (int i = 1; i <= 3; ++i) {  // every report while its notice waits
                 clock.advanceSeconds(3);
                 reportDeder(a, 65 + 0.00027 * i);
             }
             EXPECT_EQ(get("api/get_transfer_coin", a.token)["success"]["deder_transfer_recieved"], 60);
             clock.advanceSeconds(3);
             reportDeder(a, 65 + 0.00027 * 4);
             return 65 + 0.00027 * 4;
         },
         false},
        {"a transfer in, reported with more than it",
         [this](Player& a, Player& b) {
             setDeder(b, 100);
             EXPECT_TRUE(transfer(b, a, "60").contains("success"));
             reportDeder(a, 125);  // the receipt counted twice
             return 65.0;
         },
         true},
        {"spin counters raised to be spent again",
         [this](Player& a, Player&) {
             counters(a, 0, 0);  // lowered counters are no spins the server drew: no prize, nothing paid
             EXPECT_TRUE(counters(a, 5, 5).contains("error"));
             counters(a, 0, 0);
             reportDeder(a, 45);
             return 5.0;
         },
         true},
        {"cars a save makes up",
         [this](Player& a, Player&) {
             PlayerData game;
             for (int i = 0; i < 300; ++i) game.listVIPCar.push_back(VipCarAttribute{"x", 40, "0", 0, "0", 0.00009f});
             post("api/savegame", json{{"data", game.toJson()}, {"msg", "Add Gold"}, {"version", 100}}, a.token);
             clock.advanceSeconds(20);
             reportDeder(a, 5 + 300 * 0.00009 * 20);
             return 5.0;
         },
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto a = newPlayer(numberedEmail("a", n));
        auto b = newPlayer(numberedEmail("b", n++));
        believeLevel(a, 6);
        save(a, 1);  // the save at level 6 allows the bonus
        reportDeder(a, 5);
        engine::LogCapture log;
        double expected = c.play(a, b);
        EXPECT_NEAR(serverBalance(a), expected, 1e-3);
        EXPECT_EQ(log.contains("DEder report of account " + std::to_string(a.user.value("id", 0)) + " cut"), c.clamped)
            << log.text();
    }
}

TEST_F(LedgerTest, TheBonusIsAllowedOnceAtABelievedLevel6AndTheAnswerKeepsItsForm) {
    auto a = newPlayer("a@example.com");
    // The game's word alone is no level 6: a guest that never played gets no bonus.
    PlayerData game;
    game.totalExp = 975;
    post("api/savegame", json{{"data", game.toJson()}, {"msg", "Merge Car"}, {"version", 100}}, a.token);
    // Each answer says what the ledger made of the report: here, 5 cut to nothing.
    auto answer = reportDeder(a, 5);
    EXPECT_EQ(answer["success"], true);
    EXPECT_NEAR(answer["deder_balance"].get<double>(), 0, 1e-4);
    EXPECT_NEAR(serverBalance(a), 0, 1e-4);
    // Time enough for that experience: the next save is believed, and the report cut before now fits.
    clock.advanceSeconds(60);
    post("api/savegame", json{{"data", game.toJson()}, {"msg", "Add Gold"}, {"version", 100}}, a.token);
    EXPECT_NEAR(serverBalance(a), 5, 1e-4);
    answer = reportDeder(a, 0);
    EXPECT_EQ(answer["success"], true);
    EXPECT_NEAR(answer["deder_balance"].get<double>(), 0, 1e-4);
    EXPECT_NEAR(serverBalance(a), 0, 1e-4);
    // Giving DEder back and reporting it again is no gain: the bonus is not paid twice.
    answer = reportDeder(a, 10);
    EXPECT_EQ(answer["success"], true);
    EXPECT_NEAR(answer["deder_balance"].get<double>(), 5, 1e-4);  // a forged 10 is answered with 5
    EXPECT_NEAR(serverBalance(a), 5, 1e-4);
}

}  // namespace
}  // namespace backendtest
