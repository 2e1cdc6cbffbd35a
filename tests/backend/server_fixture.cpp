#include "tests/backend/server_fixture.h"

#include "records/balance.h"

namespace backendtest {

ServerTest::ServerTest() {
    settings.withTestHashing();
    settings.registrationsPerAddress = 10000;
    settings.guestRegistrationsPerAddress = 10000;
    settings.workerThreads = 8;
}

void ServerTest::SetUp() {
    const auto kind = storageUnderTest();
    if (kind == StorageKind::Postgres && postgresServer().empty()) GTEST_SKIP() << kNoPostgres;
    database = std::make_unique<TestDatabase>(kind, folder.path());
    start();
}

void ServerTest::TearDown() {
    server.reset();  // before its database goes
    database.reset();
}

void ServerTest::start() {
    settings.clock = &clock;
    server = backend::EmbeddedServer::start(folder.path(), settings, database->address());
    ASSERT_TRUE(server);
}

void ServerTest::restart(const backend::BackendSettings& next) {
    server.reset();
    settings = next;
    start();
}

httplib::Client ServerTest::client() const {
    httplib::Client c("127.0.0.1", server->port());
    c.set_read_timeout(30, 0);
    c.set_tcp_nodelay(true);
    return c;
}

httplib::Result ServerTest::raw(const std::string& method, const std::string& path, const std::string& body,
                                const std::string& token) const {
    return rawWithHeader(method, path, body, token.empty() ? std::string() : "Bearer " + token);
}

httplib::Result ServerTest::rawWithHeader(const std::string& method, const std::string& path, const std::string& body,
                                          const std::string& authorization) const {
    auto c = client();
    httplib::Headers headers;
    if (!authorization.empty()) headers.emplace("Authorization", authorization);
    std::string url = "/";
    url += path;
    auto result =
        method == "GET" ? c.Get(url.c_str(), headers) : c.Post(url.c_str(), headers, body, "application/json");
    EXPECT_TRUE(result) << path << ": " << httplib::to_string(result.error());
    return result;
}

std::string ServerTest::numberedEmail(const char* prefix, int n) {
    std::string email = prefix;
    email += std::to_string(n);
    email += "@example.com";
    return email;
}

json ServerTest::post(const std::string& path, const std::string& body, const std::string& token) const {
    auto r = raw("POST", path, body, token);
    if (!r) return json(json::value_t::discarded);
    EXPECT_EQ(r->status, 200) << path << ": " << r->body;
    return json::parse(r->body, nullptr, false);
}

json ServerTest::get(const std::string& path, const std::string& token) const {
    auto r = raw("GET", path, {}, token);
    if (!r) return json(json::value_t::discarded);
    EXPECT_EQ(r->status, 200) << path << ": " << r->body;
    return json::parse(r->body, nullptr, false);
}

json ServerTest::registerAccount(const std::string& email, const std::string& password,
                                 const std::string& invite) const {
    return post("api/register", json{{"name", email.substr(0, email.find('@'))},
                                     {"email", email},
                                     {"password", password},
                                     {"c_password", password},
                                     {"invite_code", invite}});
}

json ServerTest::login(const std::string& email, const std::string& password) const {
    return post("api/login", json{{"email", email}, {"password", password}});
}

Player ServerTest::newPlayer(const std::string& email, const std::string& invite) const {
    Player p{email, "secret1", {}, {}};
    auto reg = registerAccount(email, p.password, invite);
    EXPECT_EQ(reg, json::parse(R"({"success":{"error":0}})")) << reg;
    auto answer = login(email, p.password);
    p.token = answer["success"].value("token", "");
    p.user = answer["success"]["user"];
    EXPECT_FALSE(p.token.empty()) << answer;
    return p;
}

json ServerTest::userDetail(const Player& p) const { return get("api/userdetail", p.token); }

std::string ServerTest::savedGame(std::int64_t gold) {
    PlayerData game;
    game.totalGold = gold;
    return game.toJson();
}

json ServerTest::save(const Player& p, std::int64_t gold, int version) const {
    return post("api/savegame", json{{"data", savedGame(gold)}, {"msg", "Add Gold"}, {"version", version}}, p.token);
}

json ServerTest::reportDeder(const Player& p, double coin) const {
    return post("api/updatexcoin", json{{"coin", coin}}, p.token);
}

json ServerTest::setDeder(const Player& p, double coin) const {
    const std::string id = std::to_string(p.user.value("id", 0));
    const std::string lack = "(" + std::to_string(coin) + " - (deder - received) - deder_credit)";
    // Earned as the ledger books it, so its sums and its journal's still hold.
    const std::string earned = "CASE WHEN " + lack + " > 0 THEN " + lack + " ELSE 0 END";
    database->exec("INSERT INTO book_journal (account_id, at, reason, deder_earned, deder_credit) SELECT id, " +
                   std::to_string(clock.nowUnixSeconds()) + ", " +
                   std::to_string(static_cast<int>(backend::BookReason::Counters)) + ", " + earned + ", " + earned +
                   " FROM accounts WHERE id = " + id);
    database->exec("UPDATE accounts SET deder_earned = deder_earned + CASE WHEN " + lack + " > 0 THEN " + lack +
                   " ELSE 0 END, deder_credit = deder_credit + CASE WHEN " + lack + " > 0 THEN " + lack +
                   " ELSE 0 END WHERE id = " + id);
    believeLevel(p, 15);
    return reportDeder(p, coin);
}

void ServerTest::believeLevel(const Player& p, int level) const {
    std::int64_t start = 0;
    for (int i = 0; i + 1 < level; ++i) start += balance::expTable[static_cast<std::size_t>(i)];
    database->exec("UPDATE accounts SET exp_believed = " + std::to_string(start) + " WHERE exp_believed < " +
                   std::to_string(start) + " AND id = " + std::to_string(p.user.value("id", 0)));
}

void ServerTest::grantVipCar(const Player& p, int level, std::int64_t ageSeconds) const {
    const std::int64_t granted = clock.nowUnixSeconds() - ageSeconds;
    const std::int64_t life = balance::vipLifeTimeInSeconds[static_cast<std::size_t>(level - 31)];
    database->exec("INSERT INTO vip_gifts (account_id, level, granted_at, expires_at) VALUES (" +
                   std::to_string(p.user.value("id", 0)) + ", " + std::to_string(level) + ", " +
                   std::to_string(granted) + ", " + std::to_string(granted + life) + ")");
}

double ServerTest::serverBalance(const Player& p) const { return userDetail(p)["success"].value("deder", -1.0); }

}  // namespace backendtest
