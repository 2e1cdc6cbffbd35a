// What an operator reads: GET /metrics in the Prometheus text format (checked
// with promtool on a scrape taken while saves run), only for the addresses
// the settings allow, and GET /healthz; and a backup of the live database
// taken by the server's own command while saves run; and the admin commands.
#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>
#include <tuple>
#include <vector>

#include <sqlite3.h>

#include "backend/sqlite_storage.h"
#include "records/player_data.h"
#include "tests/backend/server_fixture.h"
#include "tests/support/command_run.h"

namespace backendtest {
namespace {

// Puts the server under test to work over HTTP and, for the operator's commands, starts the
// server's own executable as a second process on the same database. Most of these tests make
// accounts and move DEder through the fixture's helpers, then compare what a command prints with
// what the running server answers. The fixture's folder, database, settings and clock are the
// state they share. Where saver threads run, the scrape or backup happens between their start and
// the moment `saving` turns false, so it meets writes in progress.
class OperatorTest : public ServerTest {};

// promtool's verdict on an exposition: empty when it passes.
std::string promtoolProblems(const testsupport::TempFolder& folder, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before promtool reads it.
    std::ofstream(folder / "scrape.txt") << text;
    const auto done = testsupport::runCommand("promtool check metrics < '" + (folder / "scrape.txt").string() + "'");
    // Only the status decides: output printed along with status 0 is dropped. A failure carries
    // the output, so the failed comparison with "" shows promtool's reason.
    return done.status == 0 ? std::string() : "status " + std::to_string(done.status) + ": " + done.output;
}

TEST_F(OperatorTest, MetricsCountRequestsInTheirFormatWhileSavesRun) {
    auto p = newPlayer("ops@example.com");
    // This single cut is the 1 that mergeroad_deder_clamps_total must show below.
    reportDeder(p, 1e9);  // far more than the account earned: cut
    std::atomic<bool> saving{true};
    std::atomic<int> saved{0};
    std::vector<std::thread> savers;
    for (int t = 0; t < 4; ++t)
        savers.emplace_back([&, t] {
            // Each thread sends totals of its own: with t = 2 they are 12, 22, 32 and so on, so no
            // two threads send the same one.
            for (std::int64_t gold = 1; saving; ++gold)
                if (save(p, gold * 10 + t).value("success", false)) ++saved;
        });
    while (saved < 8) std::this_thread::yield();  // the scrapes meet saves done and saves running
    std::string scrape;
    for (int i = 0; i < 3; ++i) {
        auto r = client().Get("/metrics");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
        scrape = r->body;
    }
    // Must come before the joins, since the savers loop for as long as this is true.
    saving = false;
    for (auto& t : savers) t.join();
    // Checked once the threads have ended, but the text is the last of the three taken while they
    // ran.
    EXPECT_EQ(promtoolProblems(folder, scrape), "") << scrape;
    // Entries that end in a newline pin the value too: "} 1\n" does not match a count of 10. The
    // bucket is looked for without a value because the number of saves differs from run to run.
    for (const char* wanted :
         {"mergeroad_requests_total{path=\"/api/login\",status=\"200\"} 1\n",
          "mergeroad_request_duration_seconds_bucket{path=\"/api/savegame\",le=\"+Inf\"}",
          "mergeroad_deder_clamps_total 1\n", "mergeroad_live_sessions 1\n", "mergeroad_password_hashes_waiting 0\n"})
        EXPECT_NE(scrape.find(wanted), std::string::npos) << wanted << "\n" << scrape;
    // Batch sizes and the write-ahead log are asked for on SQLite only. Of these three, just the
    // restarts have a fixed value.
    if (database->kind() == StorageKind::Sqlite) {
        for (const char* wanted :
             {"mergeroad_write_batch_size_count ", "mergeroad_wal_bytes ", "mergeroad_wal_restarts_total 0\n"})
            EXPECT_NE(scrape.find(wanted), std::string::npos) << wanted;
    }
    // The saves all counted, each under its path and status.
    auto after = client().Get("/metrics");
    ASSERT_TRUE(after);
    EXPECT_EQ(promtoolProblems(folder, after->body), "");
    EXPECT_EQ(after->body.find("path=\"other\""), std::string::npos) << "only unknown paths count as other";
}

TEST_F(OperatorTest, MetricsAnswerOnlyTheAddressesAllowedAndHealthAnswersEveryone) {
    settings.metricsFrom = {"10.0.0.0/8"};
    settings.trustForwardedFor = true;
    settings.trustedProxies = {"127.0.0.1"};
    restart(settings);
    // `this->` is needed because the parameter hides the fixture's client(). A request without an
    // answer gives -1, which equals no expected status.
    auto fromProxy = [&](const char* client) {
        auto r = this->client().Get("/metrics", {{"X-Forwarded-For", client}});
        return r ? r->status : -1;
    };
    EXPECT_EQ(fromProxy("10.2.3.4"), 200);
    EXPECT_EQ(fromProxy("198.51.100.4"), 404);  // its proxy is allowed nothing for it
    auto direct = client().Get("/metrics");
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->status, 404);
    auto health = client().Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok\n");
}

// Runs a command; its status (-1 when it did not end normally) and output.
std::pair<int, std::string> run(const std::string& command) {
    auto done = testsupport::runCommand(command);
    return {done.status, std::move(done.output)};
}

TEST_F(OperatorTest, ABackupDuringSavesHoldsEverySaveAcknowledgedBeforeIt) {
    if (database->kind() != StorageKind::Sqlite) GTEST_SKIP() << "PostgreSQL is backed up with pg_dump";
    constexpr int kPlayers = 4;
    std::vector<Player> players;
    for (int i = 0; i < kPlayers; ++i) players.push_back(newPlayer(numberedEmail("backup", i)));
    // Sized at construction because atomics can be neither copied nor moved, which push_back would
    // need. Each slot starts at 0.
    std::vector<std::atomic<std::int64_t>> acknowledged(kPlayers);
    std::atomic<bool> saving{true};
    std::vector<std::thread> savers;
    for (int i = 0; i < kPlayers; ++i)
        savers.emplace_back([&, i] {
            // One thread per player keeps each player's totals rising. The slot is written only
            // after a success, so it never runs ahead of what the server acknowledged.
            for (std::int64_t gold = 1; saving; ++gold)
                if (save(players[static_cast<std::size_t>(i)], gold).value("success", false))
                    acknowledged[static_cast<std::size_t>(i)] = gold;
        });
    while (acknowledged[0] < 20) std::this_thread::yield();
    // Read before the backup starts: the copy has to hold these saves, while later ones may or may
    // not be in it.
    std::vector<std::int64_t> before;
    for (auto& a : acknowledged) before.push_back(a);
    const auto copy = folder / "copy.db";
    auto [status, output] =
        run("'" MERGEROAD_SERVER_BIN "' backup --db '" + database->address() + "' --to '" + copy.string() + "'");
    // Savers stop only after the command has returned, so they keep writing for the whole length
    // of the backup.
    saving = false;
    for (auto& t : savers) t.join();
    // Waits until after the joins because a failed ASSERT returns at once, and destroying a thread
    // that is still joinable ends the process.
    ASSERT_EQ(status, 0) << output;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    // Read back through the storage class and not by raw SQL, so the copy must also work as a
    // database.
    backend::SqliteStorage restored(copy, 1);
    for (int i = 0; i < kPlayers; ++i) {
        auto latest = restored.latestSave(players[static_cast<std::size_t>(i)].user["id"].get<std::int64_t>());
        ASSERT_TRUE(latest) << "player " << i;
        PlayerData data;
        ASSERT_TRUE(PlayerData::fromJson(latest->data, data));
        // At least, not equal: if 20 was acknowledged before the backup and saves went on to 27
        // during it, any total from 20 up is right.
        EXPECT_GE(data.totalGold, before[static_cast<std::size_t>(i)]) << "player " << i;
    }
}

TEST_F(OperatorTest, ABackupOfPostgresqlOrOfNoFileIsRefused) {
    // The test starts no server at this address, so the refusal has to come from the kind of
    // address, with status 2 and a pointer to pg_dump.
    auto [pgStatus, pgOutput] = run("'" MERGEROAD_SERVER_BIN "' backup --db postgresql://u@127.0.0.1:1/db --to '" +
                                    (folder / "c.db").string() + "'");
    EXPECT_EQ(pgStatus, 2);
    EXPECT_NE(pgOutput.find("pg_dump"), std::string::npos) << pgOutput;
    auto [status, output] = run("'" MERGEROAD_SERVER_BIN "' backup --db '" + (folder / "none.db").string() +
                                "' --to '" + (folder / "c.db").string() + "'");
    EXPECT_EQ(status, 1) << output;
    // SQLite creates a missing file on an ordinary open, so a mistyped path could otherwise yield
    // an empty database and a backup of it.
    EXPECT_FALSE(std::filesystem::exists(folder / "none.db")) << "made a database in place of the missing one";
    EXPECT_FALSE(std::filesystem::exists(folder / "c.db"));
}

TEST_F(OperatorTest, AdminFindsAnAccountThreeWaysAndEndsItsSessions) {
    auto p = newPlayer("admin-me@example.com");
    const auto id = p.user["id"].get<std::int64_t>();
    const std::string address = p.user["address"],
                      admin = "'" MERGEROAD_SERVER_BIN "' admin --db '" + database->address() + "' ";
    for (const std::string& name : {p.email, std::to_string(id), address}) {
        auto [status, output] = run(admin + "show '" + name + "'");
        ASSERT_EQ(status, 0) << name << ": " << output;
        // The output also holds the "admin:" line, so the JSON is cut from the first '{' to the
        // last '}': braces at 0 and 7 give a length of 7 - 0 + 1 = 8.
        auto shown =
            json::parse(output.substr(output.find('{'), output.rfind('}') - output.find('{') + 1), nullptr, false);
        EXPECT_EQ(shown.value("id", std::int64_t{0}), id) << name;
        EXPECT_EQ(shown.value("email", ""), p.email) << name;
        EXPECT_EQ(output.find("argon2"), std::string::npos) << "the password hash was shown";
        EXPECT_NE(output.find("admin: shown account " + std::to_string(id)), std::string::npos) << output;
    }
    // One unknown name in each accepted form (email, address, id) and one that fits none of them.
    for (const char* unknown : {"nobody@example.com", "0x0000000000000000000000000000000000000000", "999999", "x"}) {
        auto [status, output] = run(admin + "show '" + unknown + "'");
        EXPECT_EQ(status, 1) << unknown << ": " << output;
    }
    // Shows that the token works beforehand, so its refusal further down is the command's doing.
    // The running server has to notice a change made by another process.
    EXPECT_TRUE(userDetail(p).contains("success"));
    auto [status, output] = run(admin + "end-sessions '" + p.email + "'");
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("admin: ended every session of account " + std::to_string(id)), std::string::npos);
    EXPECT_FALSE(userDetail(p).contains("success"));
    EXPECT_FALSE(login(p.email, p.password)["success"].value("token", "").empty()) << "the account itself stays";
}

TEST_F(OperatorTest, AdminPrintsEveryCreditAndDebitOfAnAccountWithItsReasonAndTime) {
    auto referrer = newPlayer("book-ref@example.com");
    auto child = newPlayer("book-child@example.com", referrer.user["ref_code"]);
    believeLevel(child, 8);
    ASSERT_TRUE(post("api/ref_level6", json{{"level", 8}}, child.token).contains("success"));
    clock.advanceSeconds(90);
    setDeder(referrer, 200);  // earned (as spins would), then reported
    clock.advanceSeconds(30);
    ASSERT_TRUE(post("api/transfer", json{{"address", child.user["address"]}, {"coin", "60"}}, referrer.token)
                    .contains("success"));
    // After the transfer 200 - 60 = 140 is left, so a report of 100 books a change of -40.
    ASSERT_TRUE(reportDeder(referrer, 100).contains("success"));  // 40 spent in the game
    auto [status, output] =
        run("'" MERGEROAD_SERVER_BIN "' admin --db '" + database->address() + "' ledger '" + referrer.email + "'");
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("admin: ledger printed of account"), std::string::npos);
    auto book = json::parse(output.substr(output.find('{'), output.rfind('}') - output.find('{') + 1), nullptr, false);
    ASSERT_TRUE(book.is_object()) << output;
    const auto childId = child.user["id"].get<std::int64_t>();
    // The clock was moved by 90 and then 30 seconds, so this is the moment of the referral claim.
    const std::int64_t start = clock.nowUnixSeconds() - 120;
    // In the order the ledger prints them, oldest first. `account` is the other party, or 0 for an
    // entry that names none.
    const struct {
        const char* reason;
        std::int64_t at, account;
        json change;
    } expected[] = {
        {"referral bonus", start, childId, {{"balance", 5.0}, {"received", 5.0}}},
        {"counters", start + 90, 0, {{"earned", 200.0}, {"creditNotReported", 200.0}}},
        {"balance report", start + 90, 0, {{"balance", 200.0}, {"creditNotReported", -200.0}}},
        {"transfer sent", start + 120, childId, {{"balance", -60.0}, {"sent", 60.0}}},
        {"balance report", start + 120, 0, {{"balance", -40.0}, {"creditNotReported", 40.0}}},
    };
    ASSERT_EQ(book["entries"].size(), std::size(expected)) << output;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = book["entries"][i];
        SCOPED_TRACE(expected[i].reason);
        EXPECT_EQ(e["reason"], expected[i].reason);
        EXPECT_EQ(e["at"], expected[i].at);
        EXPECT_EQ(e.value("account", std::int64_t{0}), expected[i].account);
        // Compared as a whole object, so a column that changed without being listed above fails
        // too.
        EXPECT_EQ(e["change"], expected[i].change);
        EXPECT_EQ(e["time"].get<std::string>().size(), 20u) << e["time"];
    }
    // The entries must add up to the account's own columns; for the balance that is 5 + 200 - 60 -
    // 40 = 105.
    for (const char* column : {"balance", "creditNotReported", "earned", "spentOnSpins", "received", "sent"})
        EXPECT_DOUBLE_EQ(book["entriesSum"][column].get<double>(), book[column].get<double>()) << column;
    EXPECT_EQ(book["balance"], 105.0);  // with the bonus the game has not been told of
}

TEST_F(OperatorTest, AFrozenAccountNeitherSendsNorReceivesAndSaysSo) {
    auto a = newPlayer("frozen-a@example.com"), b = newPlayer("frozen-b@example.com");
    auto invited = newPlayer("frozen-child@example.com", a.user["ref_code"]);
    setDeder(a, 500);
    setDeder(b, 500);
    const std::string admin = "'" MERGEROAD_SERVER_BIN "' admin --db '" + database->address() + "' ";
    auto send = [&](const Player& from, const Player& to) {
        return post("api/transfer", json{{"address", to.user["address"]}, {"coin", "60"}}, from.token);
    };
    // Uses EXPECT because ASSERT returns without a value, which a lambda that returns JSON does
    // not allow.
    auto shown = [&](const char* command) {
        auto [status, output] = run(admin + command + " '" + a.email + "'");
        EXPECT_EQ(status, 0) << output;
        return json::parse(output.substr(output.find('{'), output.rfind('}') - output.find('{') + 1), nullptr, false);
    };
    EXPECT_EQ(shown("show")["frozen"], false);
    auto [status, output] = run(admin + "freeze '" + a.email + "'");
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("admin: froze account"), std::string::npos) << output;
    EXPECT_EQ(shown("show")["frozen"], true);
    EXPECT_EQ(send(a, b)["error"], "Your account is frozen: it cannot send DEder. Please contact support.");
    EXPECT_EQ(send(b, a)["error"], "That wallet's account is frozen: it cannot receive DEder.");
    // Its referral bonus is held, not paid and not lost.
    believeLevel(invited, 8);
    // The invited player's claim succeeds although the referrer is frozen; only the payment to the
    // referrer waits.
    ASSERT_EQ(post("api/ref_level6", json{{"level", 8}}, invited.token)["success"]["credited"], true);
    // Both balances still at 500 show that neither refused transfer moved anything and that the
    // bonus is not paid yet.
    EXPECT_EQ(serverBalance(a), 500);
    EXPECT_EQ(serverBalance(b), 500);
    EXPECT_EQ(shown("ledger")["heldReferralBonuses"], 5.0);
    // The names are already bound in this scope, so std::tie assigns to them instead of declaring
    // them again.
    std::tie(status, output) = run(admin + "unfreeze '" + a.email + "'");
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(shown("show")["frozen"], false);
    EXPECT_EQ(serverBalance(a), 505);
    auto book = shown("ledger");
    EXPECT_EQ(book["heldReferralBonuses"], 0.0);
    EXPECT_EQ(book["entries"].back()["reason"], "referral bonus");
    // The bonus keeps the account it came from while it is held, and is booked under it when paid.
    EXPECT_EQ(book["entries"].back()["account"], invited.user["id"]);
    std::tie(status, output) = run(admin + "unfreeze '" + a.email + "'");  // nothing more to pay
    // A bonus still counted as held would be paid twice and make this 510.
    EXPECT_EQ(serverBalance(a), 505);
    EXPECT_TRUE(send(a, b).contains("success"));
    EXPECT_TRUE(send(b, a).contains("success"));
}

}  // namespace
}  // namespace backendtest
