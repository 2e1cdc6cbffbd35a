// The SQLite storage's writes: several callers share one commit yet fail
// alone, the history is pruned in batches, VIP rows follow the latest save,
// an old database loses its AUTOINCREMENT and the WAL is checkpointed and
// kept within its limit under writes and reads that never pause; a thread's
// reads together share one view until its next write.
#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "backend/sqlite_storage.h"
#include "records/player_data.h"
#include "tests/backend/test_database.h"
#include "tests/support/temp_folder.h"

namespace backendtest {
namespace {

using backend::SqliteStorage;

std::int64_t addAccount(SqliteStorage& storage, const std::string& email) {
    std::int64_t id = 0;
    backend::NewAccount a{email, "n", "hash", false, true, "CODE" + email, "0x" + email, ""};
    EXPECT_EQ(storage.createAccount(a, 100, id), backend::CreateResult::Created);
    return id;
}

std::string gameData(std::int64_t gold) {
    PlayerData data;
    data.totalGold = gold;
    return data.toJson();
}

backend::SavedGame game(std::int64_t gold) { return {gameData(gold), "m", 100}; }

std::int64_t goldOf(const backend::SavedGame& save) {
    PlayerData data;
    EXPECT_TRUE(PlayerData::fromJson(save.data, data));
    return data.totalGold;
}

// Holds the database's write lock from a connection of its own, as another server process would.
class ForeignWriter {
public:
    explicit ForeignWriter(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void release() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }
    ~ForeignWriter() {
        release();
        sqlite3_close(db_);
    }

private:
    sqlite3* db_ = nullptr;
};

template <class Predicate>
bool eventually(Predicate done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

TEST(StorageWriteTest, QueuedWritesShareACommitAndABadOneFailsAlone) {
    testsupport::TempFolder folder;
    auto file = folder / "s.db";
    SqliteStorage storage(file, 2);
    constexpr int kWriters = 12;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < kWriters; ++i) ids.push_back(addAccount(storage, std::to_string(i) + "w"));
    const auto before = storage.writeStats();

    std::vector<std::thread> threads;
    std::vector<int> failed(kWriters + 1, 0);
    {
        ForeignWriter other(file);
        // The first writer waits for the lock with its own save; every later one queues behind it.
        auto saveAs = [&](int slot, std::int64_t account) {
            try {
                storage.storeSave(account, game(slot), 200, 20);
            } catch (const std::exception&) {
                failed[static_cast<std::size_t>(slot)] = 1;
            }
        };
        threads.emplace_back(saveAs, 0, ids[0]);
        ASSERT_TRUE(eventually([&] {
            auto s = storage.writeStats();
            return s.writing && s.waiting == 0;
        }));
        for (int i = 1; i < kWriters; ++i) threads.emplace_back(saveAs, i, ids[static_cast<std::size_t>(i)]);
        threads.emplace_back(saveAs, kWriters, std::int64_t{999999});  // no such account
        ASSERT_TRUE(eventually([&] { return storage.writeStats().waiting == std::size_t(kWriters); }));
        other.release();
        for (auto& t : threads) t.join();
    }

    const auto after = storage.writeStats();
    EXPECT_EQ(after.writes - before.writes, std::uint64_t(kWriters + 1));
    EXPECT_EQ(after.commits - before.commits, 2u) << "the writes queued behind the first should share one commit";
    for (int i = 0; i < kWriters; ++i) {
        EXPECT_EQ(failed[static_cast<std::size_t>(i)], 0) << i;
        auto latest = storage.latestSave(ids[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(latest) << i;
        EXPECT_EQ(goldOf(*latest), i);
    }
    EXPECT_EQ(failed[kWriters], 1);
    EXPECT_FALSE(storage.latestSave(999999));
}

TEST(StorageWriteTest, HistoryIsPrunedInBatchesAndNeverBelowWhatIsKept) {
    testsupport::TempFolder folder;
    SqliteStorage storage(folder / "s.db", 1);
    auto id = addAccount(storage, "h");
    auto other = addAccount(storage, "o");
    storage.storeSave(other, game(-1), 200, 20);
    constexpr int kKeep = 20;
    std::size_t most = 0;
    for (int gold = 1; gold <= 100; ++gold) {
        storage.storeSave(id, game(gold), 200, kKeep);
        auto all = storage.saveHistory(id, 1000);
        most = std::max(most, all.size());
        ASSERT_GE(all.size(), std::min<std::size_t>(kKeep, static_cast<std::size_t>(gold)));
        ASSERT_LE(all.size(), std::size_t(kKeep + SqliteStorage::kHistorySlack));
        for (std::size_t k = 0; k < all.size(); ++k) ASSERT_EQ(goldOf(all[k]), gold - std::int64_t(k));
    }
    EXPECT_EQ(most, std::size_t(kKeep + SqliteStorage::kHistorySlack));
    EXPECT_EQ(storage.saveHistory(id, kKeep).size(), std::size_t(kKeep));
    EXPECT_EQ(storage.saveHistory(other, 1000).size(), 1u) << "pruning reached another account";
}

TEST(StorageWriteTest, AHistoryLongerThanKeptIsCutAtTheNextSaveEvenAfterARestart) {
    testsupport::TempFolder folder;
    auto file = folder / "s.db";
    std::int64_t id = 0;
    {
        SqliteStorage storage(file, 1);
        id = addAccount(storage, "r");
        for (int gold = 1; gold <= 40; ++gold) storage.storeSave(id, game(gold), 200, 100);
        ASSERT_EQ(storage.saveHistory(id, 1000).size(), 40u);
    }
    SqliteStorage storage(file, 1);  // counts nothing yet: the first save measures the history
    storage.storeSave(id, game(41), 200, 20);
    auto all = storage.saveHistory(id, 1000);
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(goldOf(all.front()), 41);
    EXPECT_EQ(goldOf(all.back()), 22);
}

// Every caller of a batch is woken, and each account's saves land in the order they were made.
TEST(StorageWriteTest, ManyCallersAtOnceAllReturnWithTheirSavesInOrder) {
    testsupport::TempFolder folder;
    constexpr int kCallers = 48, kSaves = 30, kKeep = 20;
    SqliteStorage storage(folder / "s.db", 4);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < kCallers; ++i) ids.push_back(addAccount(storage, "m" + std::to_string(i)));
    const auto before = storage.writeStats();
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
        callers.emplace_back([&, id = ids[static_cast<std::size_t>(i)]] {
            for (int gold = 1; gold <= kSaves; ++gold) storage.storeSave(id, game(gold), 200, kKeep);
        });
    for (auto& t : callers) t.join();
    const auto after = storage.writeStats();
    EXPECT_EQ(after.writes - before.writes, std::uint64_t(kCallers * kSaves));
    EXPECT_LT(after.commits - before.commits, after.writes - before.writes) << "no two callers ever shared a commit";
    for (auto id : ids) {
        auto all = storage.saveHistory(id, 1000);
        ASSERT_GE(all.size(), std::size_t(kKeep));
        for (std::size_t k = 0; k < all.size(); ++k) ASSERT_EQ(goldOf(all[k]), kSaves - std::int64_t(k)) << id;
    }
}

TEST(StorageWriteTest, AnOldDatabaseKeepsItsSavesWithoutAutoincrement) {
    testsupport::TempFolder folder;
    auto file = folder / "s.db";
    std::int64_t id = 0;
    {
        SqliteStorage storage(file, 1);
        id = addAccount(storage, "old");
    }
    // Back to the first schema: its saves table, with one save in it, and no answers of repeated requests.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string old =
        backendtest::undoLedgerUpgrade() +
        "DROP TABLE request_answers; DROP TABLE saves; CREATE TABLE saves (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "account_id INTEGER NOT NULL REFERENCES accounts(id), data TEXT NOT NULL, msg TEXT NOT "
        "NULL, version INTEGER NOT NULL, saved_at INTEGER NOT NULL); "
        "CREATE INDEX saves_account ON saves(account_id, id); "
        "ALTER TABLE accounts DROP COLUMN deder_credit; ALTER TABLE accounts DROP COLUMN deder_at; "
        "ALTER TABLE accounts DROP COLUMN deder_cars; ALTER TABLE accounts DROP COLUMN deder_bonus; "
        "ALTER TABLE accounts DROP COLUMN spins_credited; "
        "INSERT INTO saves (id, account_id, data, msg, version, saved_at) VALUES (41, " +
        std::to_string(id) + ", '" + gameData(7) + "', 'old', 90, 1); UPDATE schema_version SET version = 1;";
    ASSERT_EQ(sqlite3_exec(db, old.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    SqliteStorage storage(file, 1);
    auto latest = storage.latestSave(id);
    ASSERT_TRUE(latest);
    EXPECT_EQ(goldOf(*latest), 7);
    EXPECT_EQ(latest->version, 90);
    storage.storeSave(id, game(8), 200, 20);
    EXPECT_EQ(goldOf(*storage.latestSave(id)), 8);

    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = 'saves'", -1, &q, nullptr);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    sqlite3_finalize(q);
    sqlite3_close(db);
    EXPECT_EQ(sql.find("AUTOINCREMENT"), std::string::npos) << sql;
}

// The session cap, the end of an account's sessions and the journal find their rows by account, not by a scan.
TEST(StorageWriteTest, AnAccountsSessionsAndJournalAreFoundByItsIndexes) {
    testsupport::TempFolder folder;
    { SqliteStorage storage(folder / "s.db", 1); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "s.db").c_str(), &db), SQLITE_OK);
    const struct {
        const char* query;
        const char* index;
    } cases[] = {
        {"SELECT token_hash FROM sessions WHERE account_id = 1 AND kind = 0 ORDER BY created_at DESC LIMIT 3",
         "sessions_account"},
        {"DELETE FROM sessions WHERE account_id = 1 AND token_hash <> x'00'", "sessions_account"},
        {"SELECT * FROM book_journal WHERE account_id = 1 ORDER BY id", "book_journal_account"},
    };
    for (const auto& c : cases) {
        sqlite3_stmt* plan = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + c.query).c_str(), -1, &plan, nullptr),
                  SQLITE_OK)
            << c.query;
        std::string steps;
        while (sqlite3_step(plan) == SQLITE_ROW) steps += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
        sqlite3_finalize(plan);
        EXPECT_NE(steps.find(c.index), std::string::npos) << c.query << ": " << steps;
        EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << c.query << ": " << steps;
    }
    sqlite3_close(db);
}

TEST(StorageWriteTest, ANewDatabaseAndItsWalAreForTheServersUserOnly) {
    testsupport::TempFolder folder;
    auto file = folder / "private.db";
    SqliteStorage storage(file, 1);
    auto id = addAccount(storage, "own@example.com");
    storage.storeSave(id, game(1), 100, 20);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        auto path = file.string() + suffix;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }
}

TEST(StorageWriteTest, ARestoredDatabaseAndItsWalAreMadePrivateAtOpen) {
    testsupport::TempFolder folder;
    auto file = folder / "restored.db";
    std::int64_t id = 0;
    {
        SqliteStorage storage(file, 1);
        id = addAccount(storage, "kept@example.com");
        storage.storeSave(id, game(7), 100, 20);
    }
    // A copy as a restore may leave it: readable by everyone, its -wal and -shm too.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        auto path = file.string() + suffix;
        if (!std::filesystem::exists(path)) std::ofstream(path).flush();
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0) << path;
    }
    SqliteStorage storage(file, 1);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        auto path = file.string() + suffix;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }
    auto latest = storage.latestSave(id);
    ASSERT_TRUE(latest);
    EXPECT_EQ(goldOf(*latest), 7);
}

TEST(StorageWriteTest, TheWalIsCheckpointedWhileTheStorageIsOpen) {
    testsupport::TempFolder folder;
    auto file = folder / "s.db";
    SqliteStorage storage(file, 1);
    auto id = addAccount(storage, "big");
    const auto start = std::filesystem::file_size(file);
    // Large saves fill the WAL past its checkpoint point quickly.
    backend::SavedGame big{std::string(30000, 'x'), "m", 100};
    for (int i = 0; i < 200; ++i) storage.storeSave(id, big, 200, 20);
    // Only a checkpoint moves pages from the WAL into the database file.
    EXPECT_TRUE(eventually([&] { return std::filesystem::file_size(file) > start + 400 * 1024; }));
}

TEST(StorageWriteTest, TheWalStaysNearItsLimitWhileWritesAndReadsNeverPause) {
    testsupport::TempFolder folder;
    auto file = folder / "busy.db";
    constexpr std::int64_t kLimit = 1024 * 1024;
    SqliteStorage storage(file, 4, kLimit);
    constexpr int kWriters = 4, kSavesEach = 150;
    std::vector<std::int64_t> ids;
    for (int w = 0; w < kWriters; ++w) ids.push_back(addAccount(storage, "writer" + std::to_string(w)));
    // Readers on the WAL all the time keep a passive checkpoint from ever letting it start over.
    std::atomic<bool> writing{true};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&, r] {
            while (writing) storage.latestSave(ids[static_cast<std::size_t>(r)]);
        });
    std::atomic<std::uintmax_t> longest{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int i = 1; i <= kSavesEach; ++i) {
                backend::SavedGame big{gameData(i) + std::string(30000, ' '), "m", 100};
                storage.storeSave(ids[static_cast<std::size_t>(w)], big, 200, 20);
                std::error_code ec;
                auto size = std::filesystem::file_size(file.string() + "-wal", ec);
                if (!ec && size > longest) longest = size;
            }
        });
    for (auto& t : writers) t.join();
    writing = false;
    for (auto& t : readers) t.join();
    // 18 MB went through the WAL (40 MB of WAL without a restart); it may pass its limit by the
    // batch that crossed it: up to four 30 KB saves here, with the pruning of older ones.
    EXPECT_GT(storage.writeStats().walRestarts, 0u);
    EXPECT_LE(longest.load(), static_cast<std::uintmax_t>(2 * kLimit));
    for (int w = 0; w < kWriters; ++w) {
        auto latest = storage.latestSave(ids[static_cast<std::size_t>(w)]);
        ASSERT_TRUE(latest);
        PlayerData data;
        ASSERT_TRUE(PlayerData::fromJson(latest->data.substr(0, latest->data.find_last_not_of(' ') + 1), data));
        EXPECT_EQ(data.totalGold, kSavesEach) << "writer " << w;
    }
}

TEST(StorageReadTogetherTest, ReadsShareOneViewUntilTheThreadWritesAndGiveTheConnectionBack) {
    testsupport::TempFolder folder;
    SqliteStorage storage(folder / "together.db", 1);
    auto id = addAccount(storage, "together");
    storage.storeSave(id, game(1), 200, 20);
    {
        auto together = storage.readTogether();
        ASSERT_TRUE(together);
        EXPECT_FALSE(storage.readTogether()) << "one at a time on a thread";
        EXPECT_EQ(goldOf(*storage.latestSave(id)), 1);
        // Another thread's save: this view was taken before it. The one connection stays this
        // thread's, so nested reads do not wait for themselves.
        std::thread([&] { storage.storeSave(id, game(2), 200, 20); }).join();
        EXPECT_EQ(goldOf(*storage.latestSave(id)), 1);
        ASSERT_TRUE(storage.book(id, 200, {}));
        // Its own write ends the view: what it wrote is what it reads next.
        storage.storeSave(id, game(3), 200, 20);
        EXPECT_EQ(goldOf(*storage.latestSave(id)), 3);
    }
    // The connection went back: another thread can read.
    std::int64_t seen = 0;
    std::thread([&] { seen = goldOf(*storage.latestSave(id)); }).join();
    EXPECT_EQ(seen, 3);
}

// Threads that read together before each write still let the writer start the WAL over.
TEST(StorageReadTogetherTest, ReadingTogetherBeforeEachWriteKeepsTheWalWithinItsLimit) {
    testsupport::TempFolder folder;
    auto file = folder / "together-wal.db";
    constexpr std::int64_t kLimit = 1024 * 1024;
    SqliteStorage storage(file, 4, kLimit);
    std::vector<std::thread> writers;
    std::atomic<std::uintmax_t> longest{0};
    for (int w = 0; w < 4; ++w) {
        auto id = addAccount(storage, "reader" + std::to_string(w));
        writers.emplace_back([&, id] {
            for (int i = 1; i <= 100; ++i) {
                auto together = storage.readTogether();
                storage.latestSave(id);
                storage.storeSave(id, {gameData(i) + std::string(30000, ' '), "m", 100}, 200, 20);
                std::error_code ec;
                auto size = std::filesystem::file_size(file.string() + "-wal", ec);
                if (!ec && size > longest) longest = size;
            }
        });
    }
    for (auto& t : writers) t.join();
    EXPECT_GT(storage.writeStats().walRestarts, 0u);
    EXPECT_LE(longest.load(), static_cast<std::uintmax_t>(2 * kLimit));
}

}  // namespace
}  // namespace backendtest
