// PostgreSQL may end a transaction with a deadlock (40P01) or a serialisation
// failure (40001) that a second try gets through: the storage tries a write
// again a few times, stores it once, and gives up cleanly after that; other
// failures are not tried again. The failures are injected by a trigger that
// counts on a sequence, which a rolled-back transaction does not undo.
#include <gtest/gtest.h>

#include <string>

#include "tests/backend/test_database.h"

namespace {

using namespace backendtest;

TEST(PostgresRetryTest, ADeadlockOrSerialisationFailureIsTriedAgainAndStoredOnce) {
    if (postgresServer().empty()) GTEST_SKIP() << kNoPostgres;
    const struct {
        const char* code;
        int failures;
        bool stored;
        int attempts;
    } cases[] = {
        {"40P01", 1, true, 2},   // a deadlock, once
        {"40001", 3, true, 4},   // a serialisation failure, three times
        {"40P01", 5, false, 5},  // every try fails: the write is refused, nothing half-done stays
        {"22012", 1, false, 1},  // not a failure that another try mends: refused at once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " x" + std::to_string(c.failures));
        testsupport::TempFolder folder;
        TestDatabase db(StorageKind::Postgres, folder.path());
        auto storage = db.open();
        db.exec(
            "INSERT INTO accounts (id, email, name, password_hash, guest, created_at, updated_at, ref_code, address) "
            "VALUES (1, 'a@example.org', 'A', 'hash', 0, 1, 1, 'REF1', '0x1');"
            "CREATE SEQUENCE injected_failures;"
            "CREATE FUNCTION inject_failure() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF nextval('injected_failures') <= " +
            std::to_string(c.failures) + " THEN RAISE EXCEPTION 'injected' USING ERRCODE = '" + c.code +
            "'; END IF; RETURN NEW; END $$;"
            "CREATE TRIGGER inject BEFORE INSERT ON saves FOR EACH ROW EXECUTE FUNCTION inject_failure();");
        bool threw = false;
        try {
            storage->storeSave(1, {"{\"totalGold\":1}", "m", 7}, 100, 20);
        } catch (const std::exception&) {
            threw = true;
        }
        EXPECT_EQ(threw, !c.stored);
        EXPECT_EQ(db.rows("SELECT CAST(COUNT(*) AS TEXT) FROM saves"),
                  (std::vector<std::vector<std::string>>{{c.stored ? "1" : "0"}}));
        EXPECT_EQ(db.rows("SELECT CAST(last_value AS TEXT) FROM injected_failures"),
                  (std::vector<std::vector<std::string>>{{std::to_string(c.attempts)}}));
        // The storage stays usable: the next write goes through.
        storage->storeSave(1, {"{\"totalGold\":2}", "m", 8}, 101, 20);
        ASSERT_TRUE(storage->latestSave(1));
        EXPECT_EQ(storage->latestSave(1)->version, 8);
    }
}

}  // namespace
