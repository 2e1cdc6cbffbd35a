#include "tests/backend/test_database.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "backend/embedded_server.h"

namespace backendtest {

void runOnPostgres(const std::string& database, const std::string& sql) {
    const std::string address = postgresServer() + "/" + database;
    PGconn* c = PQconnectdb(address.c_str());
    std::string error;
    if (PQstatus(c) != CONNECTION_OK) {
        error = PQerrorMessage(c);
    } else {
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(c, sql.c_str());
        const auto status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) error = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(c);
    if (!error.empty()) throw std::runtime_error("test PostgreSQL: " + error);
}

namespace {
// On the server's maintenance database.
void administer(const std::string& sql) { runOnPostgres("postgres", sql); }
}  // namespace

StorageKind storageUnderTest() {
    const char* kind = std::getenv("MERGEROAD_TEST_STORAGE");
    return kind && std::string(kind) == "postgresql" ? StorageKind::Postgres : StorageKind::Sqlite;
}

std::string postgresServer() {
    const char* address = std::getenv("MERGEROAD_TEST_POSTGRES");
    return address ? address : "";
}

const char* kindName(StorageKind kind) { return kind == StorageKind::Postgres ? "PostgreSQL" : "SQLite"; }

TestDatabase::TestDatabase(StorageKind kind, const std::filesystem::path& folder) : kind_(kind) {
    if (kind == StorageKind::Sqlite) {
        address_ = (folder / backend::EmbeddedServer::kDatabaseName).string();
        return;
    }
    // Tests run as parallel processes: the process id keeps their databases apart.
    static std::atomic<int> next{0};
    name_ = "mrtest_" + std::to_string(getpid()) + "_" + std::to_string(next++);
    administer("DROP DATABASE IF EXISTS " + name_);
    administer("CREATE DATABASE " + name_);
    address_ = postgresServer() + "/" + name_;
}

TestDatabase::~TestDatabase() {
    if (name_.empty()) return;
    try {
        administer("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const std::exception&) {
        // The server goes at the end of the test command and takes the database with it.
    }
}

void TestDatabase::exec(const std::string& sql) const {
    if (kind_ == StorageKind::Postgres) return runOnPostgres(name_, sql);
    sqlite3* db = nullptr;
    char* error = nullptr;
    const bool ok = sqlite3_open(address_.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    std::string message = error ? error : (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_free(error);
    sqlite3_close(db);
    if (!ok) throw std::runtime_error("test SQLite: " + message);
}

std::vector<std::string> TestDatabase::cells(const std::string& table) const {
    std::vector<std::string> out;
    for (auto& row : rows("SELECT * FROM " + table))
        for (auto& cell : row) out.push_back(std::move(cell));
    return out;
}

std::vector<std::vector<std::string>> TestDatabase::rows(const std::string& sql) const {
    std::vector<std::vector<std::string>> out;
    if (kind_ == StorageKind::Postgres) {
        PGconn* c = PQconnectdb((postgresServer() + "/" + name_).c_str());
        // Binary results: bytes as stored, not their hex escapes.
        PGresult* r = PQexecParams(c, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        for (int row = 0; ok && row < PQntuples(r); ++row) {
            auto& cells = out.emplace_back();
            for (int col = 0; col < PQnfields(r); ++col)
                cells.emplace_back(PQgetvalue(r, row, col), static_cast<std::size_t>(PQgetlength(r, row, col)));
        }
        std::string error = ok ? "" : PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        if (!ok) throw std::runtime_error("test PostgreSQL: " + error);
        return out;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_open(address_.c_str(), &db) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("test SQLite: " + message);
    }
    while (sqlite3_step(q) == SQLITE_ROW) {
        auto& cells = out.emplace_back();
        for (int col = 0; col < sqlite3_column_count(q); ++col) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(q, col));
            cells.emplace_back(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(q, col)));
        }
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return out;
}

std::unique_ptr<backend::Storage> TestDatabase::open(int connections) const {
    return backend::openStorage(address_, connections);
}

}  // namespace backendtest
