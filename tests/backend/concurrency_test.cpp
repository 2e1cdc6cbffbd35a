// Many clients at once: saves are neither lost nor reordered, DEder is neither
// made nor lost, and received DEder is handed out once.
#include <atomic>
#include <map>
#include <random>
#include <thread>

#include "tests/backend/server_fixture.h"

namespace backendtest {
namespace {

constexpr int kClients = 8;
// Must stay below 1000, since the shared-account test packs client and save number into one gold
// value, and at least 20, since the first test reads back that many saves.
constexpr int kSaves = 200;

using ConcurrencyTest = ServerTest;

// A failed parse is recorded without ending the test, so the caller still gets a number to
// compare.
std::int64_t goldOf(const std::string& data) {
    PlayerData game;
    EXPECT_TRUE(PlayerData::fromJson(data, game));
    return game.totalGold;
}

// Runs body(i) on kClients threads at once.
template <class F>
void onAllClients(F body) {
    // Each thread gets its own copy of body, but what body captured by reference is shared.
    // Joining before the return keeps those captured locals alive for as long as a thread uses
    // them.
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) threads.emplace_back(body, i);
    for (auto& t : threads) t.join();
}

// A failed connection or a status other than 200 gives a null value, and an unparsable body a
// discarded one; contains("success") is false for both, so callers need no separate error path.
json postWith(httplib::Client& c, const std::string& path, const json& body, const std::string& token) {
    auto r = c.Post(("/" + path).c_str(), {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
    if (!r || r->status != 200) return json();
    return json::parse(r->body, nullptr, false);
}

TEST_F(ConcurrencyTest, EachClientsLastSaveIsItsLatest) {
    std::vector<Player> players;
    for (int i = 0; i < kClients; ++i) players.push_back(newPlayer(numberedEmail("p", i)));
    std::atomic<int> accepted{0};
    onAllClients([&](int i) {
        auto c = client();
        c.set_keep_alive(true);
        // Each post waits for its answer before the next goes out, so one client's saves have a
        // definite order, with gold 200 last.
        for (int gold = 1; gold <= kSaves; ++gold) {
            auto answer = postWith(c, "api/savegame", {{"data", savedGame(gold)}, {"msg", "m"}, {"version", 100}},
                                   players[i].token);
            if (answer.contains("success")) ++accepted;
        }
    });
    EXPECT_EQ(accepted, kClients * kSaves);
    auto storage = openStorage();
    for (const auto& p : players) {
        auto loaded = post("api/loadgame", R"({"version":100})", p.token);
        EXPECT_EQ(goldOf(loaded["success"][0]["data"]), kSaves);
        auto history = storage->saveHistory(p.user["id"], 20);
        ASSERT_EQ(history.size(), 20u);
        // Newest first: k = 0 must hold gold 200 and k = 19 gold 181, so a lost or swapped save
        // among the last twenty shows up.
        for (std::size_t k = 0; k < history.size(); ++k) EXPECT_EQ(goldOf(history[k].data), kSaves - std::int64_t(k));
    }
}

TEST_F(ConcurrencyTest, SavesOfOneAccountFromManyClientsAreAllKeptInOrder) {
    // Room for all 1600 saves, so that a missing one means a loss and not trimming of the history.
    settings.saveHistory = kClients * kSaves;
    restart(settings);
    auto p = newPlayer("shared@example.com");
    onAllClients([&](int i) {
        auto c = client();
        c.set_keep_alive(true);
        // Client 3's fifth save carries gold 3005: dividing by 1000 gives back the client, the
        // remainder the save number.
        for (int k = 1; k <= kSaves; ++k)
            postWith(c, "api/savegame", {{"data", savedGame(i * 1000 + k)}, {"msg", "m"}, {"version", 100}}, p.token);
    });
    auto storage = openStorage();
    auto history = storage->saveHistory(p.user["id"], kClients * kSaves);  // newest first
    ASSERT_EQ(history.size(), std::size_t(kClients * kSaves));
    std::map<std::int64_t, std::int64_t> lastSeen;  // client -> the newest of its saves met so far
    for (const auto& save : history) {
        auto gold = goldOf(save.data);
        // A client not met before gets 0 here, which no save can carry because k starts at 1.
        auto& newer = lastSeen[gold / 1000];
        if (newer != 0) {
            EXPECT_LT(gold, newer) << "a client's older save was stored after a newer one";
        }
        newer = gold;
    }
    EXPECT_EQ(lastSeen.size(), std::size_t(kClients));
    // Walking from newest to oldest leaves each client's first save in the map, so the remainder
    // must be 1.
    for (const auto& [client, oldest] : lastSeen) EXPECT_EQ(oldest % 1000, 1) << client;
}

TEST_F(ConcurrencyTest, TransfersKeepTheTotalAndReceiptsAreTakenOnce) {
    std::vector<Player> players;
    for (int i = 0; i < kClients; ++i) {
        players.push_back(newPlayer(numberedEmail("t", i)));
        setDeder(players.back(), 500);
    }
    std::atomic<int> sent{0};
    // Sized before the threads start; each thread adds only to its own element, so no lock is
    // needed.
    std::vector<double> taken(kClients, 0);
    onAllClients([&](int i) {
        auto c = client();
        c.set_keep_alive(true);
        // Seeding by client number repeats the same choice of recipients on each run; only the
        // interleaving varies.
        std::mt19937 rng(static_cast<unsigned>(i));
        for (int k = 0; k < 30; ++k) {
            // The offset runs from 1 to 7, so nobody pays themselves: client 6 drawing 3 pays (6 +
            // 1 + 3) % 8 = 2.
            int to = (i + 1 + static_cast<int>(rng() % (kClients - 1))) % kClients;
            auto answer = postWith(c, "api/transfer", {{"address", players[to].user["address"]}, {"coin", "51"}},
                                   players[i].token);
            if (answer.contains("success")) ++sent;
            // Two racing takers of the same account: here and the owner below. Both may be
            // told the same notice; its acknowledgement counts once.
            const std::string& owner = players[(i + 1) % kClients].token;
            auto r = c.Get("/api/get_transfer_coin", {{"Authorization", "Bearer " + owner}});
            if (!r || r->status != 200) continue;
            auto notice = json::parse(r->body)["success"];
            if (!notice.contains("receipt_key")) continue;
            auto seen = postWith(c, "api/transfer_coin_seen", {{"receipt_key", notice["receipt_key"]}}, owner);
            taken[i] += seen["success"]["acknowledged"].get<double>();
        }
    });
    EXPECT_GE(sent, kClients * 9);  // with 500 each, nine transfers of 51 always fit
    double total = 0;
    auto top = get("api/top200", players[0].token);
    for (const auto& row : top["success"]) {
        EXPECT_GE(row["deder"].get<double>(), 0);
        total += row["deder"].get<double>();
    }
    // Exact comparison works because the amounts are whole numbers; it needs all eight players
    // among the listed rows.
    EXPECT_EQ(total, 500.0 * kClients);
    double received = 0;
    // Collects what was still unacknowledged when the threads ended, with one notice read per
    // player.
    for (int i = 0; i < kClients; ++i) {
        received += taken[i];
        auto notice = get("api/get_transfer_coin", players[i].token)["success"];
        if (notice.contains("receipt_key"))
            received += post("api/transfer_coin_seen", json{{"receipt_key", notice["receipt_key"]}},
                             players[i].token)["success"]["acknowledged"]
                            .get<double>();
    }
    // A receipt counted twice makes the sum too large, a lost one too small: 72 transfers must
    // give exactly 3672.
    EXPECT_EQ(received, 51.0 * sent);
}

}  // namespace
}  // namespace backendtest
