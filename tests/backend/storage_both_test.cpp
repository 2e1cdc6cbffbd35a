// The storage's guarantees, on SQLite and on PostgreSQL alike: refusals of
// accounts, saves through a session, the schema's version, and two storages on one database (two server
// processes) that race on one account without losing or doubling an effect.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "records/player_data.h"
#include "tests/backend/test_database.h"

namespace backendtest {
namespace {

using backend::CreateResult;
using backend::NewAccount;

using StorageBothTest = OnEachStorage;

std::int64_t add(backend::Storage& s, const std::string& email, const std::string& invite = {}) {
    std::int64_t id = 0;
    EXPECT_EQ(s.createAccount({email, "n", "hash", false, true, "CODE" + email, "0x" + email, invite}, 100, id),
              CreateResult::Created);
    return id;
}

TEST_P(StorageBothTest, AccountsRefuseTakenEmailsUnknownInvitesAndTakenCodes) {
    add(*storage, "a@example.com");
    struct Case {
        NewAccount account;
        CreateResult expected;
    };
    const Case cases[] = {
        {{"A@Example.COM", "n", "h", false, true, "C2", "0x2", ""}, CreateResult::EmailTaken},
        {{"b@example.com", "n", "h", false, true, "C3", "0x3", "NOSUCHCODE"}, CreateResult::UnknownInvite},
        {{"c@example.com", "n", "h", false, true, "CODEa@example.com", "0x4", ""}, CreateResult::CodeTaken},
        {{"d@example.com", "n", "h", false, true, "C5", "0xa@example.com", ""}, CreateResult::CodeTaken},
        {{"e@example.com", "n", "h", true, false, "C6", "0x6", "CODEa@example.com"}, CreateResult::Created},
    };
    for (const auto& c : cases) {
        std::int64_t id = 0;
        EXPECT_EQ(storage->createAccount(c.account, 100, id), c.expected) << c.account.email;
    }
    auto found = storage->accountByEmail("E@EXAMPLE.com");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->guest);
    EXPECT_EQ(found->verifiedAt, 0);
    EXPECT_EQ(storage->referredTier1(storage->accountByEmail("a@example.com")->id).size(), 1u);
}

TEST_P(StorageBothTest, KeepsDataWhenOpenedAgainAndRefusesANewerSchema) {
    auto id = add(*storage, "keep@example.com");
    storage->storeSave(id, {"{}", "m", 7}, 100, 20);
    storage->recordMerge(id, 100, {}, 31);
    storage.reset();
    storage = database->open();
    ASSERT_TRUE(storage->latestSave(id));
    EXPECT_EQ(storage->latestSave(id)->version, 7);
    EXPECT_EQ(storage->liveVipCars(400)[0], 1);
    storage.reset();
    database->exec("UPDATE schema_version SET version = 99");
    EXPECT_THROW(database->open(), std::runtime_error);
}

TEST_P(StorageBothTest, GrantedCarsAreCountedWhileTheyLiveAndSavesAddNone) {
    auto a = add(*storage, "gifts@example.com");
    auto b = add(*storage, "other@example.com");
    auto count = [&](int level, std::int64_t at) {
        return storage->liveVipCars(at)[static_cast<std::size_t>(level - 31)];
    };
    storage->recordMerge(a, 1000, {}, 31);  // one hour
    storage->recordMerge(a, 1000, {}, 35);  // six hours
    storage->recordMerge(b, 2000, {}, 31);
    storage->recordMerge(b, 2000, {}, 0);  // no gift this time
    // A save's cars are the game's word: they make no car of the server's.
    PlayerData claims;
    for (int level : {31, 31, 40}) {
        VipCarAttribute car;
        car.carID = level;
        claims.listVIPCar.push_back(car);
    }
    storage->storeSave(a, {claims.toJson(), "m", 1}, 2000, 20);
    const struct {
        std::int64_t at, level31, level35, level40;
    } looks[] = {{999, 0, 0, 0}, {1000, 1, 1, 0}, {2000, 2, 1, 0}, {4600, 1, 1, 0}, {5600, 0, 1, 0}, {22600, 0, 0, 0}};
    for (const auto& look : looks) {
        EXPECT_EQ(count(31, look.at), look.level31) << look.at;
        EXPECT_EQ(count(35, look.at), look.level35) << look.at;
        EXPECT_EQ(count(40, look.at), look.level40) << look.at;
    }
}

// The upgrade that brought the server's own VIP cars: an account from before keeps
// the cars of its newest save (for no longer than their levels' lifetimes from the
// upgrade) and the experience of that save, once; its ledger's sums hold from there.
TEST_P(StorageBothTest, AccountsFromBeforeTheUpgradeKeepTheirNewestSavesCarsOnce) {
    const std::int64_t now = std::time(nullptr);
    auto a = add(*storage, "old@example.com");
    auto b = add(*storage, "new@example.com");
    PlayerData older, newer;
    older.totalExp = 3000;
    newer.totalExp = 80000;
    storage->storeSave(a, {older.toJson(), "m", 1}, 100, 20);
    storage->storeSave(a, {newer.toJson(), "m", 2}, 100, 20);
    database->exec("UPDATE accounts SET deder = 12, deder_credit = 3 WHERE id = " + std::to_string(a));
    storage.reset();
    database->exec(undoLedgerUpgrade());  // back to the schema before the upgrade
    // The schema of then kept the newest save's VIP cars beside it.
    const std::string cars[] = {"35, " + std::to_string(now + 999'999'999),
                                "33, " + std::to_string(now - 10) /* over */, "36, " + std::to_string(now + 500)};
    for (std::size_t i = 0; i < std::size(cars); ++i)
        database->exec("INSERT INTO vip_cars (id, account_id, level, expires_at) VALUES (" + std::to_string(i + 1) +
                       ", " + std::to_string(a) + ", " + cars[i] + ")");

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        storage = database->open();
        auto book = storage->book(a, now, {});
        ASSERT_TRUE(book);
        EXPECT_EQ(book->believedExp, 80000);
        ASSERT_EQ(book->gifts.size(), 2u);
        EXPECT_EQ(book->gifts[0].level, 35);
        EXPECT_LE(book->gifts[0].expiresAt, std::time(nullptr) + 21600);  // six hours, not the save's years
        EXPECT_GT(book->gifts[0].expiresAt, now + 21000);
        EXPECT_EQ(book->gifts[1].level, 36);
        EXPECT_EQ(book->gifts[1].expiresAt, now + 500);
        EXPECT_TRUE(book->bonusGiven);
        EXPECT_DOUBLE_EQ(book->balance, book->earned - book->credit + book->in - book->out - book->spent);
        EXPECT_EQ(storage->liveVipCars(now)[35 - 31], 1);
        EXPECT_EQ(storage->book(b, now, {})->believedExp, 0);
        EXPECT_TRUE(storage->book(b, now, {})->gifts.empty());
        // Cars saved after the upgrade are no gifts.
        storage->storeSave(a, {newer.toJson(), "m", 3}, 100, 20);
        storage.reset();
    }
}

// The upgrade that let the server draw the lucky spin: the spins the game drew itself that day count
// as drawn, no spin's car waits for a save any more, and the saves' own lists of VIP cars go.
TEST_P(StorageBothTest, TheSpinUpgradeCountsTheDaysSpinsAsDrawn) {
    constexpr std::int64_t kDay = 20000, kNow = kDay * 86400 + 600;
    auto a = add(*storage, "spins@example.com");
    storage.reset();
    database->exec(undoServerSpins());
    const std::string id = std::to_string(a);
    database->exec(
        "UPDATE accounts SET free_spin = 2, xcoin_spin = 4, spins_credited = 4, spin_tickets = 3, "
        "counters_day = " +
        std::to_string(kDay) + " WHERE id = " + id);
    database->exec("INSERT INTO vip_cars (id, account_id, level, expires_at) VALUES (1, " + id + ", 40, 99999999999)");
    storage = database->open();
    auto book = storage->book(a, kNow, {});
    ASSERT_TRUE(book);
    EXPECT_EQ(book->advertDraws, 3);
    EXPECT_EQ(book->dederDraws, 1);
    EXPECT_EQ(book->freeDraws, 0) << "a spin's car no longer waits for a save";
    EXPECT_TRUE(book->gifts.empty());
    EXPECT_THROW(database->exec("SELECT 1 FROM vip_cars"), std::runtime_error);
    const backend::SpinDraw gold{11, 0};
    std::vector<backend::SpinVerdict> verdicts;
    for (std::int64_t key = 1; key <= 3; ++key)
        verdicts.push_back(
            storage->drawSpin(a, backend::SpinKind::Advert, key, gold, kDay, {}, {}, kNow).value().verdict);
    EXPECT_EQ(verdicts, (std::vector<backend::SpinVerdict>{backend::SpinVerdict::Drawn, backend::SpinVerdict::Drawn,
                                                           backend::SpinVerdict::NoSpinsLeft}));
}

// The journal's upgrade: an account from before starts its journal with one opening row that holds its
// book as it stood, so that the journal sums to the book from then on; the upgrade runs once.
TEST_P(StorageBothTest, AccountsFromBeforeTheJournalStartItWithOneOpeningRow) {
    auto a = add(*storage, "open-a@example.com");
    auto b = add(*storage, "open-b@example.com");
    database->exec(
        "UPDATE accounts SET deder = 12.5, deder_credit = 3, deder_earned = 10.5, deder_in = 7, "
        "deder_out = 2 WHERE id = " +
        std::to_string(a));
    storage.reset();
    database->exec(undoJournalUpgrade());
    const std::int64_t upgraded = std::time(nullptr);
    storage = database->open();
    const backend::LedgerRules rules;
    auto book = storage->book(a, upgraded, rules);
    ASSERT_TRUE(book);
    for (auto id : {a, b}) {
        auto journal = storage->journal(id);
        ASSERT_EQ(journal.entries.size(), 1u) << id;
        EXPECT_EQ(journal.entries[0].reason, backend::BookReason::Opening);
        EXPECT_GE(journal.entries[0].at, upgraded);
        EXPECT_LE(journal.entries[0].at, upgraded + 60);
        EXPECT_EQ(journal.entries[0].otherAccount, 0);
    }
    const auto opening = storage->journal(a).entries[0].change;
    EXPECT_EQ(opening.balance, 12.5);
    EXPECT_EQ(opening.credit, 3);
    EXPECT_EQ(opening.earned, 10.5);
    EXPECT_EQ(opening.in, 7);
    EXPECT_EQ(opening.out, 2);
    EXPECT_EQ(opening.spent, 0);
    EXPECT_TRUE(storage->journal(b).entries[0].change.empty());
    ASSERT_TRUE(storage->reportDeder(a, 11, rules, upgraded));  // 1.5 spent in the game
    storage.reset();
    storage = database->open();
    auto journal = storage->journal(a);
    ASSERT_EQ(journal.entries.size(), 2u) << "the opening row was made again";
    backend::BookMoney sums = journal.entries[0].change;
    sums += journal.entries[1].change;
    EXPECT_EQ(journal.entries[1].reason, backend::BookReason::Report);
    EXPECT_EQ(sums.balance, 11);
    EXPECT_EQ(sums.credit, 4.5);
    EXPECT_EQ(storage->book(a, upgraded, rules)->balance, 11);
}

// What an account had received and not yet been told of before the notices were kept
// becomes one notice; an account told of everything gets none.
TEST_P(StorageBothTest, ReceiptsNotYetToldBeforeTheUpgradeAreToldOnceAfterIt) {
    auto told = add(*storage, "told@example.com");
    auto waiting = add(*storage, "waiting@example.com");
    storage.reset();
    database->exec(undoJournalUpgrade() +
                   " DROP TABLE receipt_notices; UPDATE accounts SET deder = 60, deder_in = 60, received = 60 WHERE "
                   "id = " +
                   std::to_string(waiting) + "; UPDATE schema_version SET version = 8");
    storage = database->open();
    EXPECT_EQ(storage->takeReceived(told).key, 0);
    const auto notice = storage->takeReceived(waiting);
    EXPECT_EQ(notice.amount, 60);
    EXPECT_EQ(storage->book(waiting, 100, {})->pending, 0);  // the game has it in its balance now
    EXPECT_EQ(storage->takeReceived(waiting).amount, 60);    // told again until acknowledged
    EXPECT_EQ(storage->acknowledgeReceipts(waiting, notice.key), 60);
    EXPECT_EQ(storage->acknowledgeReceipts(waiting, notice.key), 0);
    EXPECT_EQ(storage->takeReceived(waiting).amount, 0);
    EXPECT_EQ(storage->book(waiting, 100, {})->balance, 60);
}

// A save through a session stores only for a live session of the right kind, records
// its use at most once a minute and ends an idle one, as useSession does.
TEST_P(StorageBothTest, ASessionSaveStoresOnlyForALiveSessionOfItsKind) {
    using backend::SessionKind;
    auto id = add(*storage, "session@example.com");
    const std::string first(32, 'F'), second(32, 'S'), resend(32, 'R'), unknown(32, 'X');
    for (const auto* token : {&first, &second}) storage->createSession(*token, id, SessionKind::Login, 1000, 0);
    storage->createSession(resend, id, SessionKind::Resend, 1000, 0);
    const struct {
        const char* label;
        const std::string& token;
        std::int64_t now;
        bool stored;
    } cases[] = {
        {"unknown token", unknown, 1010, false},
        {"a session of another kind", resend, 1010, false},
        {"a live session", first, 1050, true},                     // 50 s on: the use is not recorded
        {"idle since its last recorded use", first, 1605, false},  // 605 s after 1000
        {"the idle one is ended", first, 1010, false},
        {"a use a minute on", second, 1100, true},   // recorded at 1100
        {"live from that use", second, 1650, true},  // 550 s after it
    };
    std::int32_t version = 0;
    for (const auto& c : cases) {
        auto got = storage->storeSessionSave(c.token, SessionKind::Login, c.now, 600, {"{}", "m", ++version}, 20);
        EXPECT_EQ(got.has_value(), c.stored) << c.label;
        if (got) {
            EXPECT_EQ(*got, id) << c.label;
        }
        auto latest = storage->latestSave(id);
        EXPECT_EQ(latest && latest->version == version, c.stored) << c.label;
    }
}

// PostgreSQL's texts cannot hold a NUL: such a text is refused, never stored cut short.
TEST_P(StorageBothTest, ATextWithANulIsKeptWholeOrRefused) {
    const std::string name("ab\0cd", 5);
    std::int64_t id = 0;
    try {
        ASSERT_EQ(storage->createAccount({"nul@example.com", name, "h", false, true, "CN", "0xn", ""}, 100, id),
                  CreateResult::Created);
    } catch (const std::runtime_error&) {
        EXPECT_FALSE(storage->accountByEmail("nul@example.com")) << "refused, yet stored";
        return;
    }
    EXPECT_EQ(storage->accountByEmail("nul@example.com")->name, name);
}

// A database restart or a dropped connection fails the request it cut, not the ones after it.
TEST(PostgresConnectionTest, ALostConnectionFailsOneRequestAndTheNextConnectsAgain) {
    if (postgresServer().empty()) GTEST_SKIP() << kNoPostgres;
    testsupport::TempFolder folder;
    TestDatabase database(StorageKind::Postgres, folder.path());
    auto storage = database.open(1);
    auto id = add(*storage, "lost@example.com");
    storage->storeSave(id, {"{}", "m", 3}, 100, 20);
    runOnPostgres("postgres",
                  "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
                  "'mergeroad-server' AND datname = '" +
                      database.name() + "'");
    int failed = 0;
    for (int i = 0; i < 3; ++i) {
        try {
            auto save = storage->latestSave(id);
            ASSERT_TRUE(save);
            EXPECT_EQ(save->version, 3);
        } catch (const std::runtime_error&) {
            ++failed;
        }
    }
    EXPECT_LE(failed, 1);
}

// Two storages on one database, as two server processes have.
class TwoProcessesTest : public OnEachStorage {
protected:
    void SetUp() override {
        OnEachStorage::SetUp();
        if (IsSkipped()) return;
        other = database->open(8);
    }
    std::unique_ptr<backend::Storage> other;
};

TEST_P(TwoProcessesTest, SavesSentAlternatelyAreEachWhatTheOtherLoadsNext) {
    auto id = add(*storage, "alt@example.com");
    backend::Storage* sides[] = {storage.get(), other.get()};
    for (int n = 1; n <= 60; ++n) {
        sides[n % 2]->storeSave(id, {"save " + std::to_string(n), "m", n}, 100 + n, 100);
        auto loaded = sides[(n + 1) % 2]->latestSave(id);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->version, n);
    }
    auto history = storage->saveHistory(id, 100);
    ASSERT_EQ(history.size(), 60u);
    for (std::size_t k = 0; k < history.size(); ++k) EXPECT_EQ(history[k].version, 60 - static_cast<int>(k));
}

TEST_P(TwoProcessesTest, RacingEffectsHappenOnce) {
    auto from = add(*storage, "from@example.com");
    auto to = add(*storage, "to@example.com");
    backend::LedgerRules grant;
    grant.levelBonus = 1000;  // the bonus for the level the first save shows covers the whole balance
    storage->settleSave(from, {100'000, {}}, 1'000'000, grant);
    storage->settleSave(from, {100'000, {}}, 1'000'100, grant);  // believed now: it had the time
    ASSERT_FALSE(storage->reportDeder(from, 1000, grant, 1'000'000)->clamped);
    constexpr int kPerSide = 50;
    std::atomic<double> taken{0};
    std::atomic<int> firstReports{0};
    std::atomic<int> allowed{0};
    auto side = [&](backend::Storage& s) {
        for (int i = 0; i < kPerSide; ++i) {
            EXPECT_EQ(s.transfer(from, "0xto@example.com", 1, 100), backend::TransferResult::Done);
            // Both sides may tell the same notice; only one acknowledgement drops it.
            double got = s.acknowledgeReceipts(to, s.takeReceived(to).key);
            for (double expected = taken.load(); !taken.compare_exchange_weak(expected, expected + got);) {
            }
            if (s.reportReferralLevel(to, 5, 1, 100)) ++firstReports;
            if (s.countEvent("login:shared", 100, 60, kPerSide)) ++allowed;
        }
    };
    std::thread a([&] { side(*storage); });
    std::thread b([&] { side(*other); });
    a.join();
    b.join();
    taken = taken + storage->acknowledgeReceipts(to, storage->takeReceived(to).key);
    EXPECT_DOUBLE_EQ(taken, 2 * kPerSide) << "a receipt was acknowledged twice or lost";
    EXPECT_DOUBLE_EQ(other->accountForDay(from, 0, {})->deder, 1000 - 2 * kPerSide);
    EXPECT_DOUBLE_EQ(other->accountForDay(to, 0, {})->deder, 2 * kPerSide);
    EXPECT_EQ(firstReports, 1);
    // The limit counts the events of both: exactly `limit` of them pass.
    EXPECT_EQ(allowed, kPerSide);
    EXPECT_TRUE(storage->limitReached("login:shared", 100, 60, kPerSide));
    other->clearEvents("login:shared");
    EXPECT_FALSE(storage->limitReached("login:shared", 100, 60, kPerSide));
}

TEST_P(TwoProcessesTest, AnEmailRegisteredThroughBothAtOnceMakesOneAccount) {
    std::atomic<int> created{0}, taken{0};
    auto side = [&](backend::Storage& s, const std::string& code) {
        for (int i = 0; i < 20; ++i) {
            std::int64_t id = 0;
            auto r = s.createAccount({"race" + std::to_string(i) + "@example.com", "n", "h", false, true,
                                      code + std::to_string(i), "0x" + code + std::to_string(i), ""},
                                     100, id);
            if (r == CreateResult::Created) ++created;
            if (r == CreateResult::EmailTaken) ++taken;
        }
    };
    std::thread a([&] { side(*storage, "A"); });
    std::thread b([&] { side(*other, "B"); });
    a.join();
    b.join();
    EXPECT_EQ(created, 20);
    EXPECT_EQ(taken, 20);
}

INSTANTIATE_TEST_SUITE_P(Storages, StorageBothTest, kEachStorage, storageTestName);
INSTANTIATE_TEST_SUITE_P(Storages, TwoProcessesTest, kEachStorage, storageTestName);

}  // namespace
}  // namespace backendtest
