#include "tests/backend/server_fixture.h"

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
    const std::string lack = std::to_string(coin) + " - (deder - received)";
    database->exec("UPDATE accounts SET deder_credit = CASE WHEN deder_credit > " + lack + " THEN deder_credit ELSE " +
                   lack + " END WHERE id = " + std::to_string(p.user.value("id", 0)));
    return reportDeder(p, coin);
}

double ServerTest::serverBalance(const Player& p) const { return userDetail(p)["success"].value("deder", -1.0); }

}  // namespace backendtest
