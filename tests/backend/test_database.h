#pragma once
// Where a test's server keeps its data: the SQLite file in the test's folder,
// or a database of its own on the PostgreSQL server that the test command
// starts (named by MERGEROAD_TEST_POSTGRES), made fresh and dropped after.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backend/storage.h"
#include "tests/support/temp_folder.h"

namespace backendtest {

enum class StorageKind { Sqlite, Postgres };

// The storage the server tests run on: PostgreSQL when MERGEROAD_TEST_STORAGE is "postgresql".
StorageKind storageUnderTest();
// "postgresql://USER:PASSWORD@HOST:PORT" of the test server, or empty.
std::string postgresServer();
// Why a PostgreSQL test cannot run, for GTEST_SKIP.
constexpr const char* kNoPostgres =
    "MERGEROAD_TEST_POSTGRES is not set: no PostgreSQL server to test on (scripts/test starts one)";
const char* kindName(StorageKind kind);
// Runs one fixed statement on a database of the test server; throws when it fails.
void runOnPostgres(const std::string& database, const std::string& sql);

// SQL that takes a database of the current schema back to the one before the server drew the lucky
// spin (version 11), with the saves' own lists of VIP cars again (empty).
inline std::string undoServerSpins() {
    std::string sql;
    for (const char* column : {"deder_draws", "spin_key", "spin_segment", "spin_prize"})
        sql += std::string("ALTER TABLE accounts DROP COLUMN ") + column + "; ";
    return sql +
           "CREATE TABLE vip_cars (id BIGINT PRIMARY KEY, account_id BIGINT NOT NULL REFERENCES accounts(id), "
           "level INTEGER NOT NULL, expires_at BIGINT NOT NULL); UPDATE schema_version SET version = 11;";
}

// SQL that takes a database of the current schema back to the one before the books' journal (version 10)
// and the sessions' index by account (11).
inline std::string undoJournalUpgrade() {
    return undoServerSpins() +
           " DROP INDEX sessions_account; DROP TABLE book_journal; ALTER TABLE credits DROP COLUMN held; "
           "UPDATE schema_version SET version = 9;";
}

// SQL that takes a database of the current schema back to the one before the server's own VIP cars
// and books (version 6), the frozen accounts after them (7) and the notices of receipts (8), for tests
// of the upgrades.
inline std::string undoLedgerUpgrade() {
    std::string sql = undoJournalUpgrade() +
                      " DROP TABLE receipt_notices; ALTER TABLE accounts DROP COLUMN frozen; DROP TABLE vip_gifts;";
    for (const char* column : {"deder_earned", "deder_spent", "deder_in", "deder_out", "deder_wanted", "exp_believed",
                               "exp_at", "spin_tickets", "merge_budget", "merge_at", "vip_logged", "exp_claimed"})
        sql += std::string(" ALTER TABLE accounts DROP COLUMN ") + column + ";";
    return sql + " UPDATE schema_version SET version = 5;";
}

class TestDatabase {
public:
    TestDatabase(StorageKind kind, const std::filesystem::path& folder);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    StorageKind kind() const { return kind_; }
    // What openStorage and the server's --db take.
    const std::string& address() const { return address_; }
    // The PostgreSQL database's name.
    const std::string& name() const { return name_; }
    std::unique_ptr<backend::Storage> open(int connections = 2) const;
    // Runs one fixed statement on it, behind the storage's back.
    void exec(const std::string& sql) const;
    // Every value of every row of `table`, as the bytes stored (what a reader of the table sees).
    std::vector<std::string> cells(const std::string& table) const;
    // The rows a query gives, each cell as the bytes stored (PostgreSQL's in its binary form:
    // cast to text in the query where text is wanted).
    std::vector<std::vector<std::string>> rows(const std::string& sql) const;

private:
    StorageKind kind_;
    std::string name_;  // the PostgreSQL database's
    std::string address_;
};

// A fresh storage of each kind: instantiate with kEachStorage.
class OnEachStorage : public ::testing::TestWithParam<StorageKind> {
protected:
    void SetUp() override {
        if (GetParam() == StorageKind::Postgres && postgresServer().empty()) GTEST_SKIP() << kNoPostgres;
        database = std::make_unique<TestDatabase>(GetParam(), folder.path());
        storage = database->open(8);
    }
    void TearDown() override {
        storage.reset();
        database.reset();
    }
    testsupport::TempFolder folder;
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<backend::Storage> storage;
};

inline const auto kEachStorage = ::testing::Values(StorageKind::Sqlite, StorageKind::Postgres);
inline std::string storageTestName(const ::testing::TestParamInfo<StorageKind>& info) { return kindName(info.param); }

}  // namespace backendtest
