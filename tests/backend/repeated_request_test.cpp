// Requests sent with an "Idempotency-Key" against the whole server: what is
// remembered, for whom, what the table shows, and that a claim left by a
// killed process holds up neither its resend nor anyone else.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/backend/server_fixture.h"

namespace backendtest {
namespace {

struct Sent {
    int status = 0;
    std::string body;
    std::string retryAfter;
};

Sent sent(const httplib::Result& r) {
    if (!r) return {};
    return {r->status, r->body, r->get_header_value("Retry-After")};
}

class RepeatedRequestTest : public ServerTest {
protected:
    // One request on `c` with the credential and key given (none when empty).
    static Sent send(httplib::Client& c, const std::string& method, const std::string& path, const std::string& body,
                     const std::string& token, const std::string& key) {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        if (!key.empty()) headers.emplace("Idempotency-Key", key);
        return sent(method == "GET" ? c.Get(path.c_str(), headers)
                                    : c.Post(path.c_str(), headers, body, "application/json"));
    }
    Sent send(const std::string& method, const std::string& path, const std::string& body, const std::string& token,
              const std::string& key) const {
        auto c = client();
        return send(c, method, path, body, token, key);
    }
    static std::string loginBody(const std::string& email, const std::string& password) {
        return json{{"email", email}, {"password", password}}.dump();
    }
    static std::string tokenOf(const std::string& answer) {
        auto j = json::parse(answer, nullptr, false);
        return j.is_object() && j.contains("success") && j["success"].is_object() ? j["success"].value("token", "")
                                                                                  : "";
    }
    // Rows of the request memory that belong to `owner`.
    long rowsOf(const std::string& owner) const {
        auto cells = database->cells("request_answers");
        return std::count(cells.begin(), cells.end(), owner);
    }
};

std::string key(int n) {
    std::string k = std::to_string(n);
    return "key-" + std::string(28 - k.size(), '0') + k;
}

// Forty thousand of these once left forty thousand rows; now a caller without a
// session leaves none, whatever the path, except where it makes an account.
TEST_F(RepeatedRequestTest, AMadeUpTokenWithFreshKeysStoresNothing) {
    const std::string madeUp(64, 'f');
    const struct {
        const char* method;
        const char* path;
        const char* body;
    } paths[] = {
        {"POST", "/api/savegame", R"({"data":"{}","msg":"m","version":100})"},
        {"POST", "/api/updatexcoin", R"({"coin":5})"},
        {"POST", "/api/transfer", R"({"address":"0x1","coin":"5"})"},
        {"POST", "/api/merge_car", R"({"currentlevelcar":3})"},
        {"GET", "/api/get_transfer_coin", ""},
        {"POST", "/api/login", R"({"email":"nobody@example.com","password":"wrong1"})"},
        {"POST", "/api/forgotpassword", R"({"email":"nobody@example.com"})"},
        {"GET", "/api/logout", ""},
    };
    auto c = client();
    int n = 0;
    for (const auto& p : paths)
        for (int i = 0; i < 60; ++i) {
            auto answer = send(c, p.method, p.path, p.body, madeUp, key(++n));
            ASSERT_EQ(answer.status, 200) << p.path;
        }
    EXPECT_TRUE(database->cells("request_answers").empty());
}

TEST_F(RepeatedRequestTest, AKeySentAgainWithAnotherRequestGetsNoToken) {
    auto player = newPlayer("again@example.com");
    // Without a session a login is not remembered: a wrong password is a wrong password.
    auto first = send("POST", "/api/login", loginBody(player.email, "secret1"), "", key(1));
    ASSERT_FALSE(tokenOf(first.body).empty()) << first.body;
    auto wrong = send("POST", "/api/login", loginBody(player.email, "wrong-password"), "", key(1));
    EXPECT_EQ(wrong.status, 200);
    EXPECT_EQ(tokenOf(wrong.body), "");
    EXPECT_NE(wrong.body.find("These credentials do not match our records."), std::string::npos) << wrong.body;

    // With one, the key is the account's; any other request with it is refused, plainly.
    auto fast = send("POST", "/api/login", loginBody(player.email, "secret1"), player.token, key(2));
    const std::string token = tokenOf(fast.body);
    ASSERT_FALSE(token.empty()) << fast.body;
    for (const char* password : {"wrong-password", "secret1 "}) {
        auto other = send("POST", "/api/login", loginBody(player.email, password), player.token, key(2));
        EXPECT_EQ(other.status, 422) << password;
        EXPECT_EQ(json::parse(other.body, nullptr, false),
                  json::parse(R"({"error":"This Idempotency-Key was already used for another request. Please send a )"
                              R"(new one."})"));
    }
    EXPECT_EQ(tokenOf(send("POST", "/api/login", loginBody(player.email, "secret1"), player.token, key(2)).body),
              token);

    // An account made with a key: the same key with another form makes nothing.
    const auto form = [](const char* email, const char* password) {
        return json{{"email", email}, {"password", password}, {"c_password", password}, {"name", ""}}.dump();
    };
    EXPECT_EQ(send("POST", "/api/register", form("made@example.com", "secret1"), "", key(3)).body,
              R"({"success":{"error":0}})");
    EXPECT_EQ(send("POST", "/api/register", form("made@example.com", "other-password"), "", key(3)).status, 422);
    EXPECT_EQ(send("POST", "/api/register", form("other@example.com", "secret1"), "", key(3)).status, 422);
    EXPECT_EQ(send("POST", "/api/register", form("made@example.com", "secret1"), "", key(3)).body,
              R"({"success":{"error":0}})");
    EXPECT_EQ(login("other@example.com", "secret1")["success"].value("error", -1), 1);
}

TEST_F(RepeatedRequestTest, PasswordsAndTokensInAnswersAreNotReadableInTheTable) {
    auto guest = send("GET", "/api/guestregister", "", "", key(1));
    auto user = json::parse(guest.body)["success"]["user"];
    const std::string password = user.value("pass", "");
    ASSERT_FALSE(password.empty()) << guest.body;
    // The resend gets the same guest, not a second one.
    EXPECT_EQ(send("GET", "/api/guestregister", "", "", key(1)).body, guest.body);
    auto token = tokenOf(login(user.value("email", ""), password).dump());
    ASSERT_FALSE(token.empty());
    auto relogin = send("POST", "/api/login", loginBody(user.value("email", ""), password), token, key(2));
    const std::string second = tokenOf(relogin.body);
    ASSERT_FALSE(second.empty());

    auto cells = database->cells("request_answers");
    EXPECT_EQ(rowsOf("address:127.0.0.1"), 1);
    for (const auto& cell : cells)
        for (const std::string& clear : {password, second, key(1), key(2)})
            EXPECT_EQ(cell.find(clear), std::string::npos) << "the table shows " << clear;
}

TEST_F(RepeatedRequestTest, TheRowsAreBoundedPerAccountAndPerAddress) {
    auto player = newPlayer("many@example.com");
    const std::string account = "account:" + std::to_string(player.user.value("id", 0));
    auto c = client();
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(send(c, "GET", "/api/userdetail", "", player.token, key(i)).status, 200);
        ASSERT_EQ(send(c, "GET", "/api/guestregister", "", "", key(1000 + i)).status, 200);
    }
    EXPECT_LE(rowsOf(account), 257);
    EXPECT_GE(rowsOf(account), 256);
    EXPECT_LE(rowsOf("address:127.0.0.1"), 257);
}

// Waits up to twenty seconds for `done`.
template <class F>
bool eventually(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Waits up to ten seconds for one byte or int on `fd`; false when none came.
template <class T>
bool readFrom(int fd, T& out) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 10000) == 1 && ::read(fd, &out, sizeof out) == sizeof out;
}

// A process killed while it answered a keyed request (here, in the middle of a VIP
// draw) leaves its claim behind. While it runs, a repeat is told to try again at once;
// once it is gone, the resend runs at once; other requests on the same event-loop
// thread are answered all along.
TEST(KilledRequestTest, AClaimOfAKilledProcessBlocksNeitherItsResendNorTheLoop) {
    const auto kind = storageUnderTest();
    if (kind == StorageKind::Postgres && postgresServer().empty()) GTEST_SKIP() << kNoPostgres;
    testsupport::TempFolder folder;
    TestDatabase database(kind, folder.path());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        backend::BackendSettings s;
        s.withTestHashing();
        s.workerThreads = 1;
        const int out = fds[1];
        s.drawBelow = [out](std::uint32_t) -> std::uint32_t {
            const char drawing = 'd';
            if (::write(out, &drawing, 1) != 1) ::_exit(3);
            for (;;) ::pause();
        };
        auto server = backend::EmbeddedServer::start(folder / "child", s, database.address());
        if (!server) ::_exit(2);
        const int port = server->port();
        if (::write(out, &port, sizeof port) != sizeof port) ::_exit(3);
        for (;;) ::pause();
    }
    ::close(fds[1]);
    int childPort = 0;
    ASSERT_TRUE(readFrom(fds[0], childPort));

    httplib::Client atChild("127.0.0.1", childPort);
    const std::string form = R"({"email":"k@example.com","password":"secret1","c_password":"secret1","name":"k"})";
    ASSERT_TRUE(atChild.Post("/api/register", form, "application/json"));
    auto loggedIn = atChild.Post("/api/login", R"({"email":"k@example.com","password":"secret1"})", "application/json");
    ASSERT_TRUE(loggedIn);
    const std::string token = json::parse(loggedIn->body)["success"].value("token", "");
    ASSERT_FALSE(token.empty());
    const httplib::Headers headers{{"Authorization", "Bearer " + token}, {"Idempotency-Key", key(1)}};
    const std::string merge = R"({"currentlevelcar":3})";
    std::thread first([&] {
        httplib::Client c("127.0.0.1", childPort);
        c.Post("/api/merge_car", headers, merge, "application/json");  // cut off by the kill
    });
    char drawing = 0;
    ASSERT_TRUE(readFrom(fds[0], drawing));

    // The game's resend goes to another process with a single event-loop thread.
    backend::BackendSettings settings;
    settings.withTestHashing();
    settings.workerThreads = 1;
    auto server = backend::EmbeddedServer::start(folder / "server", settings, database.address());
    ASSERT_TRUE(server);
    httplib::Client resend("127.0.0.1", server->port()), other("127.0.0.1", server->port());
    auto running = sent(resend.Post("/api/merge_car", headers, merge, "application/json"));
    EXPECT_EQ(running.status, 409);
    EXPECT_EQ(running.retryAfter, "1");
    EXPECT_EQ(json::parse(running.body, nullptr, false),
              json::parse(R"({"error":"This request is still being answered. Please try again in a moment."})"));
    auto top = other.Get("/api/top200", {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->status, 200);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    first.join();
    ::close(fds[0]);
    Sent taken;
    // PostgreSQL drops a gone process's locks a moment after its connection closes; SQLite at once.
    ASSERT_TRUE(eventually([&] {
        taken = sent(resend.Post("/api/merge_car", headers, merge, "application/json"));
        return taken.status != 409 || kind == StorageKind::Sqlite;
    }));
    EXPECT_EQ(taken.status, 200);
    EXPECT_TRUE(json::parse(taken.body, nullptr, false).contains("gift")) << taken.body;
    auto again = resend.Post("/api/merge_car", headers, merge, "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, taken.body);
    top = other.Get("/api/top200", {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->status, 200);
}

// A free port of 127.0.0.1 for a server started elsewhere.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The same against the server's own executable, killed while it hashes the password of
// a registration it has claimed: the resend, to another server on the database, makes the account.
TEST(KilledRequestTest, ARegistrationWhoseServerWasKilledIsMadeByItsResend) {
    const auto kind = storageUnderTest();
    if (kind == StorageKind::Postgres && postgresServer().empty()) GTEST_SKIP() << kNoPostgres;
    testsupport::TempFolder folder;
    TestDatabase database(kind, folder.path());
    const auto settingsFile = (folder / "slow-hashing.json").string();
    {
        // Slow enough that the claim is seen before the hash ends.
        std::FILE* f = std::fopen(settingsFile.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(R"({"passwordHashOps": 400})", f);
        std::fclose(f);
    }
    const int port = freePort();
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(MERGEROAD_SERVER_BIN, "mergeroad-server", "--listen", listen.c_str(), "--db",
                database.address().c_str(), "--settings", settingsFile.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    httplib::Client atChild("127.0.0.1", port);
    ASSERT_TRUE(eventually([&] { return static_cast<bool>(atChild.Get("/UnixTime/tounix?date=now")); }));
    const httplib::Headers headers{{"Idempotency-Key", key(1)}};
    const std::string form = R"({"email":"killed@example.com","password":"secret1","c_password":"secret1","name":"k"})";
    std::thread first([&] {
        httplib::Client c("127.0.0.1", port);
        c.Post("/api/register", headers, form, "application/json");  // cut off by the kill
    });
    ASSERT_TRUE(eventually([&] { return !database.cells("request_answers").empty(); }));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    first.join();
    const auto accounts = database.cells("accounts");
    ASSERT_EQ(std::count(accounts.begin(), accounts.end(), "killed@example.com"), 0) << "the first was not cut off";

    backend::BackendSettings settings;
    settings.withTestHashing();
    auto server = backend::EmbeddedServer::start(folder / "server", settings, database.address());
    ASSERT_TRUE(server);
    httplib::Client resend("127.0.0.1", server->port());
    Sent made;
    // PostgreSQL drops a gone process's locks a moment after its connection closes; SQLite at once.
    ASSERT_TRUE(eventually([&] {
        made = sent(resend.Post("/api/register", headers, form, "application/json"));
        return made.status != 409 || kind == StorageKind::Sqlite;
    }));
    EXPECT_EQ(made.status, 200);
    EXPECT_EQ(made.body, R"({"success":{"error":0}})");
    auto login =
        resend.Post("/api/login", R"({"email":"killed@example.com","password":"secret1"})", "application/json");
    ASSERT_TRUE(login);
    EXPECT_NE(login->body.find("\"token\""), std::string::npos) << login->body;
}

}  // namespace
}  // namespace backendtest
