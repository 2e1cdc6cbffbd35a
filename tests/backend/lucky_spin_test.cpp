// The lucky spin drawn by the server, over real HTTP: what it counts on its own
// counters, what it draws, what it credits, and the forged claims it refuses.
#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

#include "records/balance.h"
#include "records/spin_draw.h"
#include "tests/backend/server_fixture.h"

namespace backendtest {
namespace {

class LuckySpinTest : public ServerTest {
protected:
    // Every draw of the wheel lands on `segment`; a DEder prize draws position `dederIndex`.
    std::atomic<int> segment{11};
    std::atomic<int> dederIndex{0};

    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped()) return;
        settings.drawBelow = [this](std::uint32_t bound) -> std::uint32_t {
            const auto& wheel = balance::defaultSpinRate;
            const auto& deder = balance::dederRate;
            if (bound == static_cast<std::uint32_t>(std::accumulate(wheel.begin(), wheel.end(), 0)))
                return static_cast<std::uint32_t>(std::accumulate(wheel.begin(), wheel.begin() + (segment - 1), 0));
            if (bound == static_cast<std::uint32_t>(std::accumulate(deder.begin(), deder.end(), 0)))
                return static_cast<std::uint32_t>(std::accumulate(deder.begin(), deder.begin() + dederIndex, 0));
            return bound - 1;  // a merge: no gift
        };
        restart(settings);
    }

    json spin(const Player& p, const std::string& kind, const std::string& key) const {
        auto c = client();
        httplib::Headers headers{{"Authorization", "Bearer " + p.token}};
        if (!key.empty()) headers.emplace("Idempotency-Key", key);
        auto r = c.Post("/api/spin", headers, json{{"kind", kind}}.dump(), "application/json");
        if (!r) {
            ADD_FAILURE() << "no answer";
            return {};
        }
        EXPECT_EQ(r->status, 200) << r->body;
        return json::parse(r->body, nullptr, false);
    }
    static std::string key(int n) { return "spin-request-" + std::to_string(100000 + n); }
    backend::AccountBook book(const Player& p) const {
        return openStorage()->book(p.user.value("id", 0), clock.nowUnixSeconds(), settings.ledgerRules()).value();
    }
    static void expectBalanced(const backend::AccountBook& b) {
        EXPECT_NEAR(b.balance, b.earned - b.credit + b.in - b.out - b.spent, 1e-9);
    }
};

TEST_F(LuckySpinTest, EachKindIsCountedPaidAndCreditedWithExactlyWhatTheServerDrew) {
    auto p = newPlayer("spinner@example.com");
    setDeder(p, 3);
    const struct {
        const char* kind;
        int segment;
        int dederIndex;
        double balanceAfter;  // from 3, or from the step before
        int gifts;            // the book's gifts after the step
    } steps[] = {
        {"advert", 1, 0, 3, 1},     // a level-31 car, granted now
        {"deder", 11, 0, 2.5, 1},   // gold: the game adds it, the ledger nothing
        {"deder", 12, 3, 2.4, 1},   // 0.4 DEder, paid 0.5
        {"advert", 13, 0, 2.4, 1},  // one more spin...
        {"again", 10, 0, 2.4, 2},   // ...taken once: a level-40 car
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.kind) + " " + std::to_string(s.segment));
        segment = s.segment;
        dederIndex = s.dederIndex;
        auto answer = spin(p, s.kind, key(++n));
        ASSERT_TRUE(answer.contains("success")) << answer;
        EXPECT_EQ(answer["success"]["resultIndex"], s.segment);
        if (s.segment == 12) {
            EXPECT_FLOAT_EQ(answer["success"]["deder"].get<float>(), balance::dederSpinReward[3]);
        }
        EXPECT_NEAR(answer["deder_balance"].get<double>(), s.balanceAfter, 1e-6);
        const auto b = book(p);
        expectBalanced(b);
        EXPECT_EQ(b.gifts.size(), static_cast<std::size_t>(s.gifts));
    }
    const auto b = book(p);
    EXPECT_EQ(b.gifts[0].level, 31);
    EXPECT_EQ(b.gifts[0].grantedAt, clock.nowUnixSeconds()) << "a spin's car lives by the server's clock";
    EXPECT_EQ(b.gifts[1].level, 40);
    EXPECT_NEAR(b.spent, 1.0, 1e-9);
    // The counters the game is given: two advert spins and two DEder spins gone.
    auto user = userDetail(p)["success"];
    EXPECT_EQ(user["freespincount"], 3);
    EXPECT_EQ(user["xcoinspincount"], 3);
    // A second "one more spin" was never won.
    auto refused = spin(p, "again", key(++n));
    EXPECT_EQ(refused["error"], "There is no free spin to take.");
}

TEST_F(LuckySpinTest, ARefusalTakesNothingAndSaysWhy) {
    auto p = newPlayer("refused@example.com");
    setDeder(p, 0.4);
    auto poor = spin(p, "deder", key(1));
    EXPECT_EQ(poor["error"], "You don't have enough DEder!");
    EXPECT_EQ(poor["xcoinspincount"], 5) << "the count is not spent";
    EXPECT_NEAR(poor["deder_balance"].get<double>(), 0.4, 1e-6);
    EXPECT_EQ(spin(p, "wheel", key(2))["error"], "The spin is not valid.");
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(spin(p, "advert", key(10 + i)).contains("success"));
    auto used = spin(p, "advert", key(20));
    EXPECT_EQ(used["error"], "No spins left today.");
    EXPECT_EQ(used["freespincount"], 0);
    // The server's next day gives five again.
    clock.advanceSeconds(86400);
    EXPECT_TRUE(spin(p, "advert", key(21)).contains("success"));
    const auto b = book(p);
    EXPECT_NEAR(b.spent, 0, 1e-12);
    expectBalanced(b);
}

TEST_F(LuckySpinTest, TheSameKeyIsOneDrawEvenSentTogether) {
    auto p = newPlayer("again@example.com");
    setDeder(p, 5);
    segment = 12;
    dederIndex = 9;
    const auto first = spin(p, "deder", key(1));
    ASSERT_TRUE(first.contains("success")) << first;
    segment = 2;  // whatever would be drawn now, the key gets its first draw
    std::vector<std::thread> threads;
    std::vector<json> answers(16);
    for (std::size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&, i] { answers[i] = spin(p, "deder", key(1)); });
    for (auto& t : threads) t.join();
    for (const auto& a : answers) {
        EXPECT_EQ(a["success"]["resultIndex"], 12) << a;
        EXPECT_EQ(a["success"]["deder"], first["success"]["deder"]);
    }
    // The draw is kept with the book: a key whose stored answer is gone is still the same spin.
    database->exec("DELETE FROM request_answers");
    EXPECT_EQ(spin(p, "deder", key(1))["success"]["resultIndex"], 12);
    const auto b = book(p);
    EXPECT_NEAR(b.spent, 0.5, 1e-9);
    EXPECT_EQ(b.dederDraws, 1);
    EXPECT_TRUE(b.gifts.empty());
    EXPECT_NEAR(b.balance, 5 - 0.5 + balance::dederSpinReward[9], 1e-6);
}

TEST_F(LuckySpinTest, ForgedSpinClaimsMintNothing) {
    auto p = newPlayer("forger@example.com");
    setDeder(p, 10);
    // The level-6 bonus was paid long ago: the save below allows nothing of its own.
    database->exec("UPDATE accounts SET deder_bonus = 1 WHERE id = " + std::to_string(p.user.value("id", 0)));
    const double start = serverBalance(p);
    // Parallel spins over the day's counters: five of each kind at most, each DEder one paid.
    segment = 11;
    std::vector<std::thread> threads;
    std::atomic<int> drawn{0};
    for (int i = 0; i < 24; ++i)
        threads.emplace_back([&, i] {
            if (spin(p, i % 2 ? "advert" : "deder", key(i)).contains("success")) ++drawn;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(drawn, 10);
    EXPECT_NEAR(serverBalance(p), start - 2.5, 1e-6);
    // A save with VIP cars no draw granted, and a report that claims a DEder prize never drawn.
    PlayerData game;
    for (int level : {40, 39, 38}) {
        VipCarAttribute car;
        car.carID = level;
        game.listVIPCar.push_back(car);
    }
    ASSERT_TRUE(post("api/savegame", json{{"data", game.toJson()}, {"msg", "Add Gold"}, {"version", 100}}, p.token)
                    .contains("success"));
    clock.advanceSeconds(3600);
    reportDeder(p, start - 2.5 + 1.0);
    // Within the ledger's precision: a report may run a few steps of single precision ahead.
    EXPECT_NEAR(serverBalance(p), start - 2.5, 1e-5) << "no prize without a draw, no car earns";
    auto loaded = post("api/loadgame", R"({"version":100})", p.token);
    PlayerData shown;
    ASSERT_TRUE(PlayerData::fromJson(loaded["success"][0]["data"].get<std::string>(), shown));
    EXPECT_TRUE(shown.listVIPCar.empty());
    // Lowered counters draw nothing either, and a free spin needs a "one more spin" drawn first.
    EXPECT_TRUE(
        post("api/update_free_count", json{{"freespincount", 0}, {"xcoinspincount", 0}, {"freegoldcount", 0}}, p.token)
            .contains("success"));
    EXPECT_TRUE(spin(p, "again", key(99)).contains("error"));
    const auto b = book(p);
    expectBalanced(b);
    EXPECT_TRUE(b.gifts.empty());
    EXPECT_NEAR(b.earned - b.credit, start, 1e-5) << "nothing was allowed beyond the DEder set up";
}

TEST_F(LuckySpinTest, TheServerDrawsFromItsOwnWeightsWithItsOwnRandomness) {
    settings.drawBelow = nullptr;  // the system's random source
    settings.spinPercent = "0,0,0,0,0,0,0,0,0,0,0,1,0";
    restart(settings);
    auto p = newPlayer("weights@example.com");
    setDeder(p, 3);
    EXPECT_EQ(userDetail(p)["success"]["spin_percent"], settings.spinPercent) << "the game is told the same wheel";
    double prizes = 0;
    for (int i = 0; i < 5; ++i) {
        auto answer = spin(p, "advert", key(i));
        ASSERT_EQ(answer["success"]["resultIndex"], spindraw::kDEderSegment) << answer;
        prizes += answer["success"]["deder"].get<double>();
    }
    EXPECT_NEAR(serverBalance(p), 3 + prizes, 1e-5);
}

}  // namespace
}  // namespace backendtest
