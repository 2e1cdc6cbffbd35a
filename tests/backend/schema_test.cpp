// The two storages keep one schema in two dialects: the same tables, columns,
// keys and indexes, whether a database is made fresh or upgraded from the
// first version, and an upgrade keeps what the first version stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "backend/postgres_storage.h"
#include "backend/sqlite_storage.h"
#include "tests/backend/test_database.h"

namespace {

using namespace backendtest;
using Schema = std::set<std::string>;

// Reduces the type names of both dialects to one class: "bigint" from PostgreSQL and "INTEGER"
// from SQLite both give "INTEGER". Other names pass through in upper case, so "text" equals
// "TEXT". The unsigned char parameter matters because toupper is undefined for negative values.
std::string typeClass(std::string type) {
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
    if (type == "BIGINT" || type == "INTEGER" || type == "SMALLINT") return "INTEGER";
    if (type == "DOUBLE PRECISION" || type == "REAL") return "REAL";
    if (type == "BYTEA" || type == "BLOB") return "BLOB";
    return type;
}

// E-mails are unique whatever their case: SQLite says so with NOCASE, PostgreSQL with an index on lower(email).
std::string keyColumns(std::string columns) {
    if (columns == "lower(email)") return "email";
    return columns;
}

// Lines that describe a schema the same way for both dialects.
Schema describe(const TestDatabase& db) {
    // A set drops the order in which the catalogs list things, so two schemas are equal when they
    // hold the same lines.
    Schema s;
    if (db.kind() == StorageKind::Sqlite) {
        std::map<std::string, std::map<int, std::string>> keys;  // table → the primary key's columns in order
        for (const auto& r : db.rows("SELECT m.name, p.name, p.type, p.\"notnull\", p.pk FROM sqlite_master m, "
                                     "pragma_table_info(m.name) p WHERE m.type = 'table' AND m.name NOT LIKE "
                                     "'sqlite_%' ORDER BY m.name, p.cid")) {
            // SQLite's pk is 0 for a column outside the primary key and otherwise its position in
            // the key, counted from 1. The inner map sorts by that position, which may differ from
            // the column order in the table.
            const bool key = r[4] != "0";
            if (key) keys[r[0]][std::stoi(r[4])] = r[1];
            // Key columns are always written as not null: PostgreSQL reports them so, while SQLite
            // sets the notnull flag only where the declaration says it.
            s.insert("column " + r[0] + "." + r[1] + " " + typeClass(r[2]) + (r[3] != "0" || key ? " not null" : ""));
        }
        for (const auto& [table, columns] : keys) {
            std::string list;
            for (const auto& [n, column] : columns) list += (list.empty() ? "" : ",") + column;
            s.insert("primary key " + table + " (" + list + ")");
        }
        // The inner select orders the columns by their place in the index before joining them. An
        // indexed expression has no column name in SQLite, so it appears as "?" instead of
        // vanishing from the list.
        for (const auto& r :
             db.rows("SELECT m.name, il.name, il.\"unique\", il.origin, (SELECT group_concat(coalesce(ii.name, "
                     "'?'), ',') FROM (SELECT * FROM pragma_index_info(il.name) ORDER BY seqno) ii) FROM "
                     "sqlite_master m, pragma_index_list(m.name) il WHERE m.type = 'table' AND m.name NOT LIKE "
                     "'sqlite_%'")) {
            if (r[3] == "pk") continue;  // the primary key, above
            // Unique keys are written without the index name, because each database makes up its
            // own name for a UNIQUE constraint. Ordinary indexes keep theirs, so a differing name
            // shows up as a difference.
            if (r[2] != "0")
                s.insert("unique " + r[0] + " (" + keyColumns(r[4]) + ")");
            else
                s.insert("index " + r[0] + " " + r[1] + " (" + r[4] + ")");
        }
        return s;
    }
    for (const auto& r : db.rows("SELECT table_name::text, column_name::text, data_type::text, is_nullable::text "
                                 "FROM information_schema.columns WHERE table_schema = 'public'"))
        s.insert("column " + r[0] + "." + r[1] + " " + typeClass(r[2]) + (r[3] == "NO" ? " not null" : ""));
    // Asks for the definition of each index column in turn, which also gives expressions such as
    // lower(email). The flags are cast to int and then to text, so they arrive as "1" or "0".
    for (const auto& r :
         db.rows("SELECT t.relname::text, i.relname::text, ix.indisunique::int::text, ix.indisprimary::int::text, "
                 "(SELECT string_agg(pg_get_indexdef(ix.indexrelid, k, true), ',' ORDER BY k) FROM "
                 "generate_series(1, ix.indnatts::int) k) FROM pg_index ix JOIN pg_class i ON i.oid = ix.indexrelid "
                 "JOIN pg_class t ON t.oid = ix.indrelid JOIN pg_namespace n ON n.oid = t.relnamespace WHERE "
                 "n.nspname = 'public'")) {
        // Primary has to be tested before unique, since the index of a primary key is unique as
        // well and would otherwise be listed under the wrong heading.
        if (r[3] == "1")
            s.insert("primary key " + r[0] + " (" + r[4] + ")");
        else if (r[2] == "1")
            s.insert("unique " + r[0] + " (" + keyColumns(r[4]) + ")");
        else
            s.insert("index " + r[0] + " " + r[1] + " (" + r[4] + ")");
    }
    return s;
}

// Looks in both directions, so a missing line and an extra one are both named. Equal schemas give
// an empty text.
std::string difference(const Schema& a, const Schema& b) {
    std::string out;
    for (const auto& line : a)
        if (!b.count(line)) out += "\n  only in the first: " + line;
    for (const auto& line : b)
        if (!a.count(line)) out += "\n  only in the second: " + line;
    return out;
}

const char* migrationTo(StorageKind kind, int version) {
    return kind == StorageKind::Sqlite ? backend::SqliteStorage::migrationTo(version)
                                       : backend::PostgresStorage::migrationTo(version);
}

bool postgresMissing() { return postgresServer().empty(); }

TEST(SchemaTest, BothStoragesHaveTheSameTablesColumnsKeysAndIndexes) {
    if (postgresMissing()) GTEST_SKIP() << kNoPostgres;
    // Checked while compiling, so differing version numbers stop the build even where no
    // PostgreSQL server is available and the test is skipped.
    static_assert(backend::SqliteStorage::kSchemaVersion == backend::PostgresStorage::kSchemaVersion);
    testsupport::TempFolder folder;
    TestDatabase sqlite(StorageKind::Sqlite, folder.path()), postgres(StorageKind::Postgres, folder.path());
    // Opening creates the tables. The returned storage is not kept, because describe reads through
    // the TestDatabase itself.
    sqlite.open();
    postgres.open();
    const Schema a = describe(sqlite), b = describe(postgres);
    // Two empty descriptions would be equal too, so the comparison below only means something once
    // many lines have been read.
    EXPECT_GT(a.size(), 100u) << "the description read the schema";
    EXPECT_TRUE(a == b) << difference(a, b);
}

class SchemaUpgradeTest : public OnEachStorage {};

// A database that the first server made, with a player in it, upgraded by this one.
TEST_P(SchemaUpgradeTest, TheFirstVersionUpgradesToTheFreshSchemaAndKeepsItsPlayer) {
    storage.reset();
    // The fixture has already opened this database, so its tables are those of a fresh one at the
    // current version.
    const Schema fresh = describe(*database);
    // The steps run from 1 to kSchemaVersion, and a number just outside either end gives null.
    ASSERT_FALSE(migrationTo(GetParam(), 0));
    ASSERT_FALSE(migrationTo(GetParam(), backend::SqliteStorage::kSchemaVersion + 1));

    testsupport::TempFolder oldFolder;
    TestDatabase old(GetParam(), oldFolder.path());
    // Runs the first step alone and records version 1 by hand, so the open below sees an old
    // database and has to apply each later step to tables that already hold rows.
    old.exec(std::string(migrationTo(GetParam(), 1)) +
             "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);"
             "INSERT INTO accounts (id, email, name, password_hash, guest, created_at, updated_at, deder, ref_code, "
             "address) VALUES (1, 'First@Example.org', 'First', 'hash', 0, 1700000000, 1700000000, 12.5, 'REF1', "
             "'0xabc');"
             "INSERT INTO saves (account_id, data, msg, version, saved_at) VALUES (1, '{\"totalGold\":5}', 'first', 3, "
             "1700000000);");
    auto upgraded = old.open();
    ASSERT_TRUE(upgraded);
    const auto account = upgraded->accountByEmail("first@example.org");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->id, 1);
    const auto save = upgraded->latestSave(1);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->data, "{\"totalGold\":5}");
    EXPECT_EQ(save->version, 3);
    const auto journal = upgraded->journal(1);
    // The old database had no journal entry for the player. The upgrade writes one that carries
    // the stored deder of 12.5 as its balance, so the journal starts from what the account already
    // held.
    ASSERT_EQ(journal.entries.size(), 1u) << "one opening row";
    EXPECT_DOUBLE_EQ(journal.entries[0].change.balance, 12.5);
    upgraded.reset();
    const Schema after = describe(old);
    EXPECT_TRUE(after == fresh) << difference(after, fresh);
    // The whole result is compared, so the table must hold exactly one row: the old 1 is replaced,
    // not joined by a second version.
    EXPECT_EQ(old.rows("SELECT CAST(version AS TEXT) FROM schema_version"),
              (std::vector<std::vector<std::string>>{{std::to_string(backend::SqliteStorage::kSchemaVersion)}}));
}

INSTANTIATE_TEST_SUITE_P(Storages, SchemaUpgradeTest, kEachStorage, storageTestName);

}  // namespace
