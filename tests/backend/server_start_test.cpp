// mergeroad-server with a database it cannot use: one error line without the
// password, exit status 1, and no file made in place of the database; and a
// SIGTERM that ends the server while failed logins wait for their delay or a hash.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/backend/test_database.h"
#include "tests/support/command_run.h"
#include "tests/support/temp_folder.h"

namespace backendtest {
namespace {

struct Run {
    int status = -1;
    std::string output;
};

// Runs the server in `folder` with --db `database` and `more` options; stdout and stderr together.
Run runServer(const std::filesystem::path& folder, const std::string& database, const std::string& more = {}) {
    const std::string command = "cd '" + folder.string() +
                                "' && exec '" MERGEROAD_SERVER_BIN "' --listen 127.0.0.1:1 --db '" + database + "' " +
                                more;
    const auto done = testsupport::runCommand(command);
    return {done.status, done.output};
}

TEST(ServerStartTest, AnAddressThatCannotBeUsedIsOneErrorLineAndStatusOne) {
    std::string wrongPassword;
    if (const auto server = postgresServer(); !server.empty()) {
        // The test server's address with another password.
        const auto at = server.find('@'), colon = server.rfind(':', at);
        wrongPassword = server.substr(0, colon + 1) + "not-the-password-4711" + server.substr(at) + "/postgres";
    }
    struct Case {
        const char* label;
        std::string address;
        const char* password;
    };
    const Case cases[] = {
        {"unreachable", "postgresql://mergeroad:hush-hush-1234@127.0.0.1:1/mergeroad", "hush-hush-1234"},
        {"mistyped", "postgres:/mergeroad", nullptr},
        {"wrong credentials", wrongPassword, "not-the-password-4711"},
    };
    for (const auto& c : cases) {
        if (c.address.empty()) {
            std::printf("%s: skipped, %s\n", c.label, kNoPostgres);
            continue;
        }
        testsupport::TempFolder folder;
        auto run = runServer(folder.path(), c.address);
        EXPECT_EQ(run.status, 1) << c.label << ": " << run.output;
        ASSERT_FALSE(run.output.empty()) << c.label;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << c.label << ": not one line: " << run.output;
        EXPECT_NE(run.output.find("cannot be used"), std::string::npos) << c.label << ": " << run.output;
        if (c.password) {
            EXPECT_EQ(run.output.find(c.password), std::string::npos) << c.label << ": " << run.output;
        }
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << c.label << ": made a file in place of the database";
    }
}

TEST(ServerStartTest, BehindAProxyTheProxiesMustBeNamed) {
    testsupport::TempFolder folder;
    auto run = runServer(folder.path(), (folder / "s.db").string(), "--behind-tls-proxy");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("trustedProxies"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder / "s.db"));
}

TEST(ServerStartTest, RedactedAddressesHideOnlyThePassword) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://game:s3cret@db.example.org:5432/mr", "postgresql://game:***@db.example.org:5432/mr"},
        {"postgresql://game@db.example.org/mr?password=s3cret&sslmode=verify-full",
         "postgresql://game@db.example.org/mr?password=***&sslmode=verify-full"},
        {"postgresql://db.example.org/mr", "postgresql://db.example.org/mr"},
        {"/var/lib/mergeroad/server.db", "/var/lib/mergeroad/server.db"},
    };
    for (const auto& [address, shown] : cases) EXPECT_EQ(backend::redactedAddress(address), shown);
}

// A port nobody listens on now.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The server binary on a free port with `settings` (a JSON text) in `folder`, up and answering,
// with the account owner@example.com (password "secret1").
struct Started {
    pid_t pid = -1;
    int port = 0;
};
Started startWithOwner(const testsupport::TempFolder& folder, const std::string& settings) {
    std::ofstream(folder / "settings.json") << settings;
    Started s;
    s.port = freePort();
    s.pid = ::fork();
    if (s.pid == 0) {
        const std::string listen = "127.0.0.1:" + std::to_string(s.port), db = (folder / "s.db").string(),
                          file = (folder / "settings.json").string();
        ::execl(MERGEROAD_SERVER_BIN, MERGEROAD_SERVER_BIN, "--listen", listen.c_str(), "--db", db.c_str(),
                "--settings", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    httplib::Client c("127.0.0.1", s.port);
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        up = static_cast<bool>(c.Get("/UnixTime/tounix?date=now"));
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(up);
    EXPECT_TRUE(c.Post("/api/register", R"({"email":"owner@example.com","password":"secret1","c_password":"secret1"})",
                       "application/json"));
    return s;
}

// Sends SIGTERM and waits up to 30 s for the end; whether it ended by itself with status 0.
bool stopsCleanly(pid_t pid) {
    if (::kill(pid, SIGTERM) != 0) return false;
    int status = -1;
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ServerStartTest, SigtermEndsTheServerWhileFailedLoginsWaitForTheirDelay) {
    testsupport::TempFolder folder;
    // Every failure after the first waits a minute before it is answered.
    auto server = startWithOwner(folder, R"({"failedLoginsPerAccount": 1, "failedLoginsPerAddress": 1000,
        "failedLoginDelayMillis": 60000, "failedLoginDelayMaxMillis": 60000})");
    ASSERT_GT(server.pid, 0);
    const std::string wrong = R"({"email":"owner@example.com","password":"not-it"})";
    httplib::Client c("127.0.0.1", server.port);
    ASSERT_TRUE(c.Post("/api/login", wrong, "application/json"));  // the one failure answered at once
    std::vector<std::thread> waiting;
    for (int i = 0; i < 40; ++i)
        waiting.emplace_back([&] {
            httplib::Client w("127.0.0.1", server.port);
            w.set_read_timeout(90, 0);
            w.Post("/api/login", wrong, "application/json");
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the server read them
    // Well before any delayed answer is due.
    const bool stopped = stopsCleanly(server.pid);
    for (auto& t : waiting) t.join();
    EXPECT_TRUE(stopped) << "the server waited for the delayed answers";
}

// Logins queued for the one hashing thread when SIGTERM comes are answered "try again" (503) at once,
// not hashed one after another before the server may end.
TEST(ServerStartTest, SigtermAnswersTheLoginsQueuedForAHashAtOnce) {
    testsupport::TempFolder folder;
    auto server = startWithOwner(folder, R"({"concurrentPasswordHashes": 1, "passwordHashOps": 4,
        "passwordHashMemory": 67108864})");
    ASSERT_GT(server.pid, 0);
    std::mutex m;
    std::vector<int> statuses;
    std::vector<std::thread> queued;
    for (int i = 0; i < 40; ++i)
        queued.emplace_back([&] {
            httplib::Client w("127.0.0.1", server.port);
            w.set_read_timeout(90, 0);
            auto r = w.Post("/api/login", R"({"email":"owner@example.com","password":"secret1"})", "application/json");
            std::lock_guard lock(m);
            statuses.push_back(r ? r->status : -1);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // they queue behind the first hashes
    EXPECT_TRUE(stopsCleanly(server.pid));
    for (auto& t : queued) t.join();
    const auto told = std::count(statuses.begin(), statuses.end(), 503);
    EXPECT_GT(told, 20) << "the queued logins were hashed, or dropped unanswered";
    EXPECT_EQ(told + std::count(statuses.begin(), statuses.end(), 200), 40) << "a login was left without an answer";
}

// One request from the loopback address `from` on a connection of its own; the status of the
// answer, or -1 when the connection ends without one.
int statusFrom(const std::string& from, int port, const std::string& path, const std::string& body) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{}, remote{};
    local.sin_family = remote.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    timeval wait{90, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string got;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
        const std::string request = "POST " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return got.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(got.c_str() + 9) : -1;
}

// A gauge of the server's metrics, or -1.
double gauge(int port, const std::string& name) {
    httplib::Client c("127.0.0.1", port);
    auto r = c.Get("/metrics");
    if (!r) return -1;
    const auto at = r->body.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::atof(r->body.c_str() + at + name.size() + 2);
}

// SIGTERM while every address's flow for the hashing thread is full: what waits is answered "try
// again" (503) at once, not hashed one after another, and nothing is left without an answer.
TEST(ServerStartTest, SigtermWithEveryFlowFullAnswersEveryLogin) {
    testsupport::TempFolder folder;
    auto server = startWithOwner(folder, R"({"concurrentPasswordHashes": 1, "passwordHashOps": 4,
        "passwordHashMemory": 67108864})");
    ASSERT_GT(server.pid, 0);
    // Beyond the 16 a flow holds: those are told to come again at once.
    constexpr int kAddresses = 4, kPerAddress = 20, kFull = kAddresses * (16 - 1);
    std::mutex m;
    std::vector<int> statuses;
    std::vector<std::thread> logins;
    for (int a = 0; a < kAddresses; ++a)
        for (int i = 0; i < kPerAddress; ++i)
            logins.emplace_back([&, a] {
                const int status = statusFrom("127.0.0." + std::to_string(30 + a), server.port, "/api/login",
                                              R"({"email":"owner@example.com","password":"secret1"})");
                std::lock_guard lock(m);
                statuses.push_back(status);
            });
    // Each hash takes a good part of a second: the flows fill long before their first ones are hashed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    double waiting = 0;
    while ((waiting = gauge(server.port, "mergeroad_password_hashes_waiting")) < kFull &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_GE(waiting, kFull);
    EXPECT_TRUE(stopsCleanly(server.pid));
    for (auto& t : logins) t.join();
    const auto told = std::count(statuses.begin(), statuses.end(), 503);
    EXPECT_EQ(told + std::count(statuses.begin(), statuses.end(), 200), kAddresses * kPerAddress)
        << "a login was left without an answer";
    EXPECT_GE(told, kFull) << "the queued logins were hashed before the server ended";
}

}  // namespace
}  // namespace backendtest
