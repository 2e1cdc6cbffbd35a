// What happens before the first request: settings files, the schema, the port.
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "backend/address_range.h"
#include "backend/sqlite_storage.h"
#include "tests/backend/server_fixture.h"

namespace backendtest {
namespace {

std::optional<backend::BackendSettings> readSettings(const testsupport::TempFolder& folder, const std::string& text,
                                                     std::string& error) {
    std::ofstream(folder / "settings.json") << text;
    return backend::BackendSettings::fromFile(folder / "settings.json", error);
}

TEST(SettingsFileTest, ReadsKnownKeysAndRefusesTheRest) {
    testsupport::TempFolder folder;
    std::string error;
    auto s = readSettings(folder, R"({"minClientVersion":120,"vipGiftProbability":0.5,"spinPercent":"1,2,3"})", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->minClientVersion, 120);
    EXPECT_EQ(s->vipGiftProbability, 0.5);
    EXPECT_EQ(s->spinPercent, "1,2,3");
    EXPECT_EQ(s->saveHistory, 20);

    const std::pair<const char*, const char*> bad[] = {
        {"not an object", "[1]"},
        {"unknown key", R"({"minClientVersoin":1})"},
        {"wrong type", R"({"minClientVersion":"120"})"},
        {"out of range", R"({"vipGiftProbability":2})"},
        {"weights short", R"({"vipLevelWeights":[1,2,3]})"},
        {"hashing too cheap", R"({"passwordHashMemory":1024})"},
        {"negative hash limit", R"({"concurrentPasswordHashes":-1})"},
        {"budget below one hash", R"({"passwordHashMemoryBudget":1048576})"},
        {"no time for headers", R"({"headerTimeoutSeconds":0})"},
        {"negative connection bound", R"({"connectionsPerAddress":-1})"},
        {"WAL limit too small", R"({"walLimitBytes":4096})"},
        {"a proxy that is no address", R"({"trustedProxies":["proxy.example.org"]})"},
        {"a prefix too long", R"({"trustedProxies":["10.0.0.0/33"]})"},
        {"behind a proxy, none named", R"({"trustForwardedFor":true})"},
        {"a comment left open", R"({"minClientVersion":1 /* })"},
    };
    for (const auto& [label, text] : bad) {
        error.clear();
        EXPECT_FALSE(readSettings(folder, text, error)) << label;
        EXPECT_FALSE(error.empty()) << label;
    }
}

// The file the server's package installs explains its keys in comments and
// holds the defaults: installing the package changes nothing of the rules.
TEST(SettingsFileTest, ThePackagedFileReadsWithItsCommentsAsTheDefaults) {
    std::string error;
    auto packaged = backend::BackendSettings::fromFile(MERGEROAD_PACKAGED_SETTINGS, error);
    ASSERT_TRUE(packaged) << error;
    EXPECT_EQ(engine::json::write(*packaged), engine::json::write(backend::BackendSettings{}));

    testsupport::TempFolder folder;
    auto s = readSettings(folder, "// a note\n{\"saveHistory\": 7, /* inline */ \"minTransfer\": 60 // why\n}", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->saveHistory, 7);
    EXPECT_EQ(s->minTransfer, 60);
}

TEST(SettingsFileTest, TrustedProxiesMatchTheirAddressesAndRangesOnly) {
    const std::vector<std::string> proxies = {"10.0.0.0/8", "192.0.2.7", "2001:db8::/32", "172.16.0.0/12"};
    const std::pair<const char*, bool> cases[] = {
        {"10.200.3.4", true},      {"11.0.0.1", false},         {"192.0.2.7", true},       {"192.0.2.8", false},
        {"172.31.255.255", true},  {"172.32.0.0", false},       {"2001:db8:1::5", true},   {"2001:db9::5", false},
        {"::ffff:10.1.1.1", true}, {"::ffff:192.0.2.8", false}, {"not an address", false}, {"", false},
    };
    for (const auto& [address, inside] : cases)
        EXPECT_EQ(backend::inAddressRanges(address, proxies), inside) << address;
    EXPECT_FALSE(backend::inAddressRanges("10.0.0.1", {}));
    EXPECT_TRUE(backend::inAddressRanges("203.0.113.9", {"0.0.0.0/0"}));
}

TEST(SettingsFileTest, HashesAtOnceAreOnePerCoreWithinTheMemoryBudget) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    backend::BackendSettings s;
    const std::int64_t hash = s.passwordHashMemory;
    const struct {
        std::int32_t concurrent;
        std::int64_t budget;
        int expected;
    } cases[] = {
        {0, hash, 1},                                  // the budget holds one
        {0, 2 * hash + hash / 2, std::min(cores, 2)},  // whole hashes only
        {0, 4096 * hash, cores},                       // plenty: one per core
        {6, hash, 6},                                  // a number set is taken as it is
    };
    for (const auto& c : cases) {
        s.concurrentPasswordHashes = c.concurrent;
        s.passwordHashMemoryBudget = c.budget;
        EXPECT_EQ(s.passwordHashThreads(), c.expected) << c.concurrent << " " << c.budget;
    }
}

TEST(StorageSchemaTest, KeepsDataAcrossRestartsAndRefusesANewerSchema) {
    testsupport::TempFolder folder;
    auto file = folder / "s.db";
    std::int64_t id = 0;
    {
        backend::SqliteStorage storage(file, 2);
        backend::NewAccount a{"a@b.c", "a", "hash", false, true, "CODE1234", "0xabc", ""};
        ASSERT_EQ(storage.createAccount(a, 100, id), backend::CreateResult::Created);
    }
    {
        backend::SqliteStorage storage(file, 2);
        auto account = storage.accountByEmail("A@B.C");
        ASSERT_TRUE(account);
        EXPECT_EQ(account->id, id);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_THROW(backend::SqliteStorage(file, 1), std::runtime_error);
}

TEST(EmbeddedServerTest, ServesOnLoopbackUntilStopped) {
    testsupport::TempFolder folder;
    auto server = backend::EmbeddedServer::start(folder / "data", backend::BackendSettings{}.withTestHashing());
    ASSERT_TRUE(server);
    EXPECT_EQ(server->baseUrl(), "http://127.0.0.1:" + std::to_string(server->port()) + "/");
    EXPECT_TRUE(std::filesystem::exists(folder / "data" / backend::EmbeddedServer::kDatabaseName));
    httplib::Client c("127.0.0.1", server->port());
    auto r = c.Get("/UnixTime/tounix?date=now");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_FALSE(r->body.empty());
    EXPECT_EQ(r->body.find_first_not_of("0123456789"), std::string::npos);
    server->stop();
    server->stop();
    EXPECT_FALSE(c.Get("/UnixTime/tounix?date=now"));
}

TEST(EmbeddedServerTest, UnusableSettingsStartNothing) {
    testsupport::TempFolder folder;
    backend::BackendSettings s;
    s.vipLevelWeights = {1};
    EXPECT_FALSE(backend::EmbeddedServer::start(folder.path(), s));
}

}  // namespace
}  // namespace backendtest
