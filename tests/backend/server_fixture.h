#pragma once
// A fresh embedded server per test, on loopback, with a manual clock, and the
// few requests every test needs.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "backend/embedded_server.h"
#include "engine/core/clock.h"
#include "records/player_data.h"
#include "tests/backend/test_database.h"
#include "tests/support/temp_folder.h"

namespace backendtest {

using nlohmann::json;

struct Player {
    std::string email;
    std::string password;
    std::string token;
    json user;  // the user record of the login answer
};

class ServerTest : public ::testing::Test {
protected:
    // Tests change these before start() when they need other rules.
    backend::BackendSettings settings;
    engine::ManualClock clock;
    testsupport::TempFolder folder;
    std::unique_ptr<TestDatabase> database;  // the SQLite file or a PostgreSQL database, see storageUnderTest
    std::unique_ptr<backend::EmbeddedServer> server;

    ServerTest();
    void SetUp() override;
    void TearDown() override;
    void start();
    void restart(const backend::BackendSettings& next);

    // The server's storage opened a second time, as another process would.
    std::unique_ptr<backend::Storage> openStorage() const { return database->open(); }

    httplib::Client client() const;
    // The raw answer; fails the test on a transport error.
    httplib::Result raw(const std::string& method, const std::string& path, const std::string& body,
                        const std::string& token = {}) const;
    // The same with the Authorization header exactly as given (none when empty).
    httplib::Result rawWithHeader(const std::string& method, const std::string& path, const std::string& body,
                                  const std::string& authorization) const;
    // The answer parsed; a body that is not JSON gives a discarded value.
    json post(const std::string& path, const std::string& body, const std::string& token = {}) const;
    json post(const std::string& path, const char* body, const std::string& token = {}) const {
        return post(path, std::string(body), token);
    }
    json post(const std::string& path, const json& body, const std::string& token = {}) const {
        return post(path, body.dump(), token);
    }
    json get(const std::string& path, const std::string& token = {}) const;

    json registerAccount(const std::string& email, const std::string& password = "secret1",
                         const std::string& invite = {}) const;
    // Registers and logs in; fails the test when either is refused.
    Player newPlayer(const std::string& email, const std::string& invite = {}) const;
    json login(const std::string& email, const std::string& password) const;
    json userDetail(const Player& p) const;

    // "<prefix><n>@example.com"
    static std::string numberedEmail(const char* prefix, int n);
    // A saved game whose gold tells saves apart.
    static std::string savedGame(std::int64_t gold);
    json save(const Player& p, std::int64_t gold, int version = 100) const;
    // Reports a balance of `coin`; the account is first credited what it lacks,
    // as if it had earned that much, so the report is taken whole. It has
    // played long enough to send DEder (level 15) as well.
    json setDeder(const Player& p, double coin) const;
    // The server believes the account has reached `level` (its experience at least that level's start).
    void believeLevel(const Player& p, int level) const;
    // A VIP car the server granted `ageSeconds` ago by its clock, as a merge's gift.
    void grantVipCar(const Player& p, int level, std::int64_t ageSeconds = 0) const;
    // Only reports: the server's ledger decides what is taken.
    json reportDeder(const Player& p, double coin) const;
    // The server's balance of the account.
    double serverBalance(const Player& p) const;
};

}  // namespace backendtest
