// The HTTP layer on its own, with a small echoing handler: idle and slow
// connections from one address lock no one else out, trickled headers are cut
// off, the per-connection limits and TLS hold, and answers go out whole.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>

#include "backend/http_server.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using backend::HttpLimits;
using backend::HttpRequest;
using backend::HttpResponse;
using backend::HttpServer;
using backend::LongQueue;

// For requests that take long when `takesLong`: all in one flow with no share, first come first served.
std::optional<LongQueue> oneQueueIf(bool takesLong) {
    if (takesLong) return LongQueue{};
    return std::nullopt;
}

// A plain socket from a chosen loopback address, for clients that misbehave.
class RawClient {
public:
    // Binding to the chosen address before connecting makes the server see it as the peer address,
    // so one machine can play several clients. The local port stays 0, which lets the system pick
    // a free one.
    RawClient(const char* from, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~RawClient() { ::close(fd_); }
    // The object owns its descriptor; a copy would close it a second time.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    // MSG_NOSIGNAL turns a write to a closed connection into a false result; without it SIGPIPE
    // could end the whole test process. True means that the system took the full text, not that
    // the server read it.
    bool send(const std::string& text) {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    }
    // Whether the server has closed the connection (read end reached) within `wait`.
    bool closedWithin(std::chrono::milliseconds wait) {
        // Polls in slices of 20 ms until the deadline, so a wait can run over by about one slice.
        // What arrives is appended to received_, which is filled nowhere else: call this before
        // looking at received(). It may be called repeatedly on one connection.
        const auto until = std::chrono::steady_clock::now() + wait;
        char buf[4096];
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // Zero is an orderly close and a negative result an error such as a reset; both count
            // as closed.
            if (n <= 0) return true;
            received_.append(buf, static_cast<std::size_t>(n));
        }
        return false;
    }
    const std::string& received() const { return received_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};

class HttpServerTest : public ::testing::Test {
protected:
    // Handed over when the server is constructed, so a test must change the limits before it calls
    // start() or builds its own server.
    HttpLimits limits;
    std::unique_ptr<HttpServer> server;
    int port = 0;

    HttpServerTest() {
        limits.threads = 2;
        limits.connectionsPerAddress = 8;
        limits.headerTimeoutSeconds = 1;
        limits.keepAliveTimeoutSeconds = 1;
    }
    static HttpResponse echo(const HttpRequest& r) {
        return {200, "text/plain", r.method + " " + r.path + "?" + r.query + " from " + r.peerAddress + ": " + r.body};
    }
    void start(const std::string& cert = {}, const std::string& key = {}) {
        server = std::make_unique<HttpServer>(limits, echo);
        if (!cert.empty()) {
            std::string error;
            ASSERT_TRUE(server->useTls(cert, key, error)) << error;
        }
        port = server->bind("127.0.0.1", 0).port;
        ASSERT_GT(port, 0);
        server->start();
    }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(5, 0);
        return c;
    }
};

TEST_F(HttpServerTest, HundredIdleOrSlowConnectionsFromOneAddressLockNoOneOut) {
    start();
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < 100; ++i) {
        crowd.push_back(std::make_unique<RawClient>("127.0.0.2", port));
        ASSERT_TRUE(crowd.back()->connected());
        // Odd connections start a request and even ones send nothing, which gives 50 slow and 50
        // idle clients.
        if (i % 2) crowd.back()->send("POST /slow HTTP/1.1\r\nHost: x\r\n");  // headers begun, never ended
    }
    // Another player, from another address, is answered at once and again on the same connection.
    auto c = client();
    c.set_keep_alive(true);
    for (int k = 0; k < 3; ++k) {
        auto r = c.Post("/api/savegame", "body", "text/plain");
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        EXPECT_EQ(r->body, "POST /api/savegame? from 127.0.0.1: body");
    }
    // Everything past the address's bound was closed unread.
    int closed = 0;
    // Closed connections show up at once, so only the few still open use up a poll slice. The
    // count can thus end before the one-second bounds close those as well.
    for (auto& raw : crowd) closed += raw->closedWithin(10ms);
    // With a bound of 8 for one address, at least 92 of the 100 must be closed.
    EXPECT_GE(closed, 100 - limits.connectionsPerAddress);
    EXPECT_LT(closed, 100) << "the connections within the bound should have been kept for a while";
}

TEST_F(HttpServerTest, HeadersTrickledInAreCutOffAtTheHeaderBound) {
    start();
    RawClient slow("127.0.0.3", port);
    ASSERT_TRUE(slow.connected());
    ASSERT_TRUE(slow.send("GET /slow HTTP/1.1\r\n"));
    // A header line every 200 ms keeps every single read short, yet the whole has a bound of 1 s.
    const auto begun = std::chrono::steady_clock::now();
    bool cut = false;
    // At most 20 lines at 200 ms each, about 4 s: far beyond the bound, so the loop ends by itself
    // even if the server does not cut the connection.
    for (int line = 0; line < 20 && !cut; ++line) {
        slow.send("X-Line-" + std::to_string(line) + ": a\r\n");
        // Serves as both the pause between two lines and the check for the cut.
        cut = slow.closedWithin(200ms);
    }
    EXPECT_TRUE(cut);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 2500ms);
    EXPECT_EQ(slow.received(), "") << "a request never finished gets no answer";

    // A complete request on time is answered, and its connection closes after the keep-alive wait.
    RawClient quick("127.0.0.3", port);
    ASSERT_TRUE(quick.send("GET /t?date=now HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Must run before received() is read, since it collects the answer while waiting for the
    // close.
    EXPECT_TRUE(quick.closedWithin(3000ms));
    EXPECT_NE(quick.received().find("GET /t?date=now from 127.0.0.3: "), std::string::npos) << quick.received();
}

TEST_F(HttpServerTest, BodyLimitAndKeepAliveBoundHold) {
    limits.bodyLimit = 1024;
    limits.keepAliveMaxCount = 3;
    start();
    auto c = client();
    c.set_keep_alive(true);
    auto big = c.Post("/big", std::string(2048, 'x'), "text/plain");
    // An oversized body must still get its 413 answer; a connection merely dropped would fail
    // here.
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);

    RawClient raw("127.0.0.1", port);
    // Content-Length matches the two bytes of "hi", so in the joined text the next request starts
    // exactly where the body ends.
    const std::string request = "POST /k HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi";
    ASSERT_TRUE(raw.send(request + request + request + request));  // four, pipelined
    EXPECT_TRUE(raw.closedWithin(3000ms));
    std::size_t answers = 0;
    // Counts answers by their status lines; each search starts one character after the last match
    // so the same one is not found again.
    for (auto at = raw.received().find("HTTP/1.1 200"); at != std::string::npos;
         at = raw.received().find("HTTP/1.1 200", at + 1))
        ++answers;
    EXPECT_EQ(answers, 3u) << "the connection should close after its third request";
    EXPECT_NE(raw.received().find("Connection: close"), std::string::npos);
}

TEST_F(HttpServerTest, AHeadIsAnsweredAsItsGetWithoutTheBody) {
    start();
    RawClient raw("127.0.0.1", port);
    // Pipelined on one connection: a body sent after the HEAD would be read as the next answer.
    ASSERT_TRUE(raw.send("HEAD /h HTTP/1.1\r\nHost: x\r\n\r\nGET /g HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    EXPECT_TRUE(raw.closedWithin(3000ms));
    const std::string& got = raw.received();
    const auto end = got.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << got;
    const std::string headBody = "HEAD /h? from 127.0.0.1: ";
    EXPECT_NE(got.substr(0, end).find("Content-Length: " + std::to_string(headBody.size())), std::string::npos) << got;
    EXPECT_EQ(got.substr(end + 4, 12), "HTTP/1.1 200") << got;
    EXPECT_EQ(got.find(headBody), std::string::npos) << got;
    EXPECT_NE(got.find("GET /g? from 127.0.0.1: "), std::string::npos) << got;
}

TEST_F(HttpServerTest, LongRequestsNeverHoldUpTheQuickOnes) {
    limits.threads = 1;
    limits.longThreads = 2;
    std::mutex m;
    std::condition_variable released;
    bool go = false;
    int waiting = 0;
    server = std::make_unique<HttpServer>(
        limits,
        [&](const HttpRequest& r) {
            if (r.path == "/long") {
                std::unique_lock lock(m);
                ++waiting;
                released.notify_all();
                released.wait(lock, [&] { return go; });
            }
            return echo(r);
        },
        [](const HttpRequest& r) { return oneQueueIf(r.path == "/long"); });
    port = server->bind("127.0.0.1", 0).port;
    ASSERT_GT(port, 0);
    server->start();

    std::vector<std::thread> longOnes;
    std::atomic<int> longAnswered{0};
    for (int i = 0; i < 2; ++i) longOnes.emplace_back([&] { longAnswered += client().Get("/long") ? 1 : 0; });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(released.wait_for(lock, 5s, [&] { return waiting == 2; }));
    }
    // Both long threads are busy; the one loop thread still answers.
    auto quick = client().Get("/quick");
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->body, "GET /quick? from 127.0.0.1: ");
    EXPECT_EQ(longAnswered, 0);
    {
        std::lock_guard lock(m);
        go = true;
        released.notify_all();
    }
    for (auto& t : longOnes) t.join();
    EXPECT_EQ(longAnswered, 2);
}

// Long requests wait in their flows (here their addresses) and take turns: the first of a
// second address goes before the backlog of the first. A request its flow has no room for is
// answered at once on the loop, marked so, while the long thread is still held.
TEST_F(HttpServerTest, LongRequestsTakeTurnsByFlowAndAFullFlowIsAnsweredAtOnce) {
    limits.threads = 1;  // one loop reads every request, in the order sent
    limits.longThreads = 1;
    limits.longWaitingPerFlow = 2;
    std::latch holding(1), release(1);
    std::mutex m;
    std::vector<std::string> order, full;
    server = std::make_unique<HttpServer>(
        limits,
        [&](const HttpRequest& r) {
            std::unique_lock lock(m);
            if (r.longQueueFull) {
                full.push_back(r.body);
                return HttpResponse{503, "text/plain", "full"};
            }
            if (r.path == "/hold") {
                lock.unlock();
                holding.count_down();
                release.wait();
                lock.lock();
            }
            order.push_back(r.body);
            return echo(r);
        },
        [&](const HttpRequest& r) {
            return std::optional<LongQueue>(LongQueue{r.peerAddress, ""});
        });
    port = server->bind("127.0.0.1", 0).port;
    ASSERT_GT(port, 0);
    server->start();
    // Sends one request from `from` and waits until the loop has queued it, or answered it as full.
    std::vector<std::unique_ptr<RawClient>> clients;
    auto send = [&](const char* from, const char* path, const std::string& body, int waiting, std::size_t refused) {
        clients.push_back(std::make_unique<RawClient>(from, port));
        ASSERT_TRUE(clients.back()->send(std::string("POST ") + path +
                                         " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\n\r\n" + body));
        const auto until = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            {
                std::lock_guard lock(m);
                if (server->longWaiting() == waiting && full.size() == refused) break;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), until) << body << " was neither queued nor refused";
            std::this_thread::yield();
        }
    };
    send("127.0.0.5", "/hold", "held", 0, 0);
    holding.wait();
    send("127.0.0.6", "/long", "a1", 1, 0);
    send("127.0.0.6", "/long", "a2", 2, 0);
    send("127.0.0.6", "/long", "a3", 2, 1);
    send("127.0.0.7", "/long", "b1", 3, 1);
    ASSERT_TRUE(clients[3]->closedWithin(5s)) << "the request beyond its flow's bound waited";
    EXPECT_EQ(clients[3]->received().substr(0, 12), "HTTP/1.1 503") << clients[3]->received();
    EXPECT_EQ(server->longWaiting(), 3);
    release.count_down();
    for (auto& c : clients) EXPECT_TRUE(c->closedWithin(5s));
    std::lock_guard lock(m);
    EXPECT_EQ(order, (std::vector<std::string>{"held", "a1", "b1", "a2"}));
    EXPECT_EQ(full, std::vector<std::string>{"a3"});
}

TEST_F(HttpServerTest, ServesTlsWithItsCertificate) {
    testsupport::TempFolder folder;
    std::string cert = (folder / "cert.pem").string();
    std::string key = (folder / "key.pem").string();
    // A fresh self-signed certificate for 127.0.0.1, made for this test only.
    const std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    // The command discards its output, so the exit status is the only sign of failure; the test is
    // then skipped, not failed.
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no openssl to make a test certificate";
    start(cert, key);
    httplib::SSLClient c("127.0.0.1", port);
    // A self-signed certificate is its own issuer, so the client can verify the server with the
    // same file. The host check needs the IP entry in subjectAltName, as the client connects by
    // address.
    c.set_ca_cert_path(cert.c_str());
    c.enable_server_certificate_verification(true);
    auto r = c.Post("/secure", "over tls", "text/plain");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->body, "POST /secure? from 127.0.0.1: over tls");
    // Plain HTTP on the TLS port gets nothing.
    EXPECT_FALSE(client().Get("/plain"));

    std::string error;
    HttpServer broken(limits, echo);
    // A certificate path that does not exist must be reported by useTls itself, with a reason,
    // before any port is bound.
    EXPECT_FALSE(broken.useTls(cert + ".missing", key, error));
    EXPECT_FALSE(error.empty());
}

// A bind that cannot listen says why, in the system's words.
TEST_F(HttpServerTest, ABindThatCannotListenGivesItsReason) {
    start();
    struct Case {
        const char* name;
        std::string host;
        int port;
        std::string reason;
    } const cases[] = {
        {"port taken", "127.0.0.1", port, "in use"},
        {"address not ours", "192.0.2.7", 0, "assign"},
        {"no such host", "no-such-host.invalid", 0, "no-such-host.invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer other(limits, echo);
        const auto bound = other.bind(c.host, c.port);
        EXPECT_FALSE(bound.ok());
        EXPECT_EQ(bound.port, -1);
        EXPECT_NE(bound.error.find(c.reason), std::string::npos) << bound.error;
    }
    // The first server still answers.
    EXPECT_TRUE(client().Get("/still"));
}

}  // namespace

namespace {

TEST_F(HttpServerTest, AShutdownAnswersTheRequestsReadAndClosesTheRest) {
    std::mutex m;
    std::condition_variable entered;
    bool inside = false;
    server = std::make_unique<HttpServer>(limits, [&](const HttpRequest& r) {
        if (r.path == "/long") {
            {
                std::lock_guard lock(m);
                inside = true;
            }
            entered.notify_all();
            std::this_thread::sleep_for(300ms);
        }
        return echo(r);
    });
    port = server->bind("127.0.0.1", 0).port;
    ASSERT_GT(port, 0);
    server->start();

    RawClient slow("127.0.0.3", port);
    ASSERT_TRUE(slow.send("POST /slow HTTP/1.1\r\nHost: x\r\n"));  // headers never finished
    std::string answered = "none";
    std::thread inFlight([&] {
        auto r = client().Post("/long", "kept", "text/plain");
        answered = r ? r->body : httplib::to_string(r.error());
    });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(entered.wait_for(lock, 5s, [&] { return inside; }));
    }
    server->shutdown(10s);
    inFlight.join();
    EXPECT_EQ(answered, "POST /long? from 127.0.0.1: kept");
    EXPECT_TRUE(slow.closedWithin(1s));
    EXPECT_FALSE(client().Get("/after")) << "a stopped server takes no new connection";
}

// Answers held back (a failed login's delay) hold no thread: on one thread, others are
// answered meanwhile, and a shutdown does not wait for them.
TEST_F(HttpServerTest, DelayedAnswersHoldNoThreadAndNoShutdown) {
    limits.threads = 1;
    limits.longThreads = 1;
    server = std::make_unique<HttpServer>(
        limits,
        [](const HttpRequest& r) {
            auto answer = echo(r);
            if (r.path == "/held") answer.delay = 60s;
            return answer;
        },
        [](const HttpRequest& r) { return oneQueueIf(r.path == "/held" || r.path == "/long"); });
    port = server->bind("127.0.0.1", 0).port;
    ASSERT_GT(port, 0);
    server->start();
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(std::make_unique<RawClient>("127.0.0.4", port));
        ASSERT_TRUE(held.back()->send("POST /held HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\nx"));
    }
    // The one event-loop thread and the one long thread are free for everyone else.
    for (const char* path : {"/quick", "/long"}) {
        auto r = client().Post(path, "b", "text/plain");
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->body, std::string("POST ") + path + "? from 127.0.0.1: b");
    }
    EXPECT_TRUE(held.front()->received().empty());
    server->shutdown(60s);  // would last a minute if it waited for the held answers
    for (auto& c : held) EXPECT_TRUE(c->closedWithin(1s));
    EXPECT_TRUE(held.front()->received().empty()) << held.front()->received();
}

// Requests whose framing two readers could take differently are refused and their
// connection closed; plain and chunked bodies still pass.
TEST_F(HttpServerTest, RequestsFramedAmbiguouslyAreRefusedAndClosed) {
    start();
    const char* head = "POST /f HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* label;
        std::string rest;
        const char* status;
    };
    const Case cases[] = {
        {"chunked then identity", "Transfer-Encoding: chunked, identity\r\n\r\n2\r\nab\r\n0\r\n\r\n", "400"},
        {"not chunked at all", "Transfer-Encoding: xchunked\r\nContent-Length: 2\r\n\r\nab", "400"},
        {"length and chunked", "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", "400"},
        {"two chunked fields", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "400"},
        {"a coding under the chunks", "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", "501"},
        {"conflicting lengths", "Content-Length: 2\r\nContent-Length: 3\r\n\r\nabc", "400"},
        {"a list of lengths", "Content-Length: 2, 3\r\n\r\nabc", "400"},
        {"a folded line", "X-Note: one\r\n two\r\nContent-Length: 2\r\n\r\nab", "400"},
        {"a folded line with a tab", "Content-Length: 2\r\nX-Note: a\r\n\tb\r\n\r\nab", "400"},
        {"a length", "Content-Length: 2\r\n\r\nab", "200"},
        {"chunked", "Transfer-Encoding: Chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", "200"},
    };
    for (const auto& c : cases) {
        RawClient raw("127.0.0.5", port);
        ASSERT_TRUE(raw.send(head + c.rest)) << c.label;
        const bool refused = std::string(c.status) != "200";
        // A refusal closes the connection; an answered request leaves it open for the next.
        if (refused) {
            EXPECT_TRUE(raw.closedWithin(2s)) << c.label;
        } else {
            EXPECT_FALSE(raw.closedWithin(300ms)) << c.label;
            EXPECT_NE(raw.received().find("POST /f? from 127.0.0.5: ab"), std::string::npos) << c.label;
        }
        EXPECT_EQ(raw.received().substr(0, 12), std::string("HTTP/1.1 ") + c.status)
            << c.label << ": " << raw.received();
    }
}

// What goes out byte for byte: fields in order (a later one of a name replaces the earlier),
// the length, "Connection: close" on the last answer; then pipelined requests answered in order.
TEST_F(HttpServerTest, AnswersGoOutWholeAndFramedByteForByte) {
    server = std::make_unique<HttpServer>(limits, [](const HttpRequest& r) {
        if (r.path == "/fields")
            return HttpResponse{200, "text/plain", "hi", {{"X-One", "1"}, {"x-one", "2"}, {"Content-Type", "a/b"}}};
        if (r.path == "/none") return HttpResponse{204, "text/plain", ""};
        return echo(r);
    });
    port = server->bind("127.0.0.1", 0).port;
    ASSERT_GT(port, 0);
    server->start();
    {
        RawClient raw("127.0.0.1", port);
        ASSERT_TRUE(raw.send("GET /fields HTTP/1.1\r\nHost: x\r\n\r\nGET /none HTTP/1.1\r\nConnection: close\r\n\r\n"));
        EXPECT_TRUE(raw.closedWithin(3000ms));
        EXPECT_EQ(
            raw.received(),
            "HTTP/1.1 200 OK\r\nx-one: 2\r\nContent-Type: a/b\r\nContent-Length: 2\r\n\r\nhi"
            "HTTP/1.1 204 No Content\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    }
    RawClient raw("127.0.0.1", port);
    std::string requests, answers;
    for (int i = 0; i < 60; ++i) {
        const std::string body = std::to_string(i);
        requests += "POST /p HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        const std::string answer = "POST /p? from 127.0.0.1: " + body;
        answers += "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(answer.size()) +
                   "\r\n\r\n" + answer;
    }
    ASSERT_TRUE(raw.send(requests));
    EXPECT_FALSE(raw.closedWithin(500ms));
    EXPECT_EQ(raw.received(), answers);
}

// An answer longer than the socket takes at once, to a client that reads it only later; bodies
// that come after their header, whole or in chunks.
TEST_F(HttpServerTest, LongAnswersAndLateBodiesArriveWhole) {
    std::string big(8 << 20, ' ');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    server = std::make_unique<HttpServer>(limits, [&](const HttpRequest& r) {
        return r.path == "/big" ? HttpResponse{200, "text/plain", big} : echo(r);
    });
    port = server->bind("127.0.0.1", 0).port;
    ASSERT_GT(port, 0);
    server->start();
    {
        RawClient raw("127.0.0.1", port);
        ASSERT_TRUE(raw.send("GET /big HTTP/1.1\r\nConnection: close\r\n\r\n"));
        std::this_thread::sleep_for(300ms);  // the server's send fills the socket and waits
        EXPECT_TRUE(raw.closedWithin(5000ms));
        const auto end = raw.received().find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos);
        EXPECT_NE(raw.received().substr(0, end).find("Content-Length: " + std::to_string(big.size())),
                  std::string::npos);
        EXPECT_TRUE(raw.received().compare(end + 4, std::string::npos, big) == 0) << raw.received().size();
    }
    const std::pair<std::string, std::string> late[] = {
        {"Content-Length: 5\r\n\r\nab", "cde"},
        {"Transfer-Encoding: chunked\r\n\r\n2\r\nab", "\r\n3\r\ncde\r\n0\r\n\r\n"},
        {"Content-Length: 5\r\n\r\n", "abcde"},
    };
    for (const auto& [first, rest] : late) {
        RawClient raw("127.0.0.1", port);
        ASSERT_TRUE(raw.send("POST /late HTTP/1.1\r\n" + first));
        EXPECT_FALSE(raw.closedWithin(100ms));
        EXPECT_EQ(raw.received(), "") << first;
        ASSERT_TRUE(raw.send(rest));
        EXPECT_FALSE(raw.closedWithin(300ms));
        EXPECT_NE(raw.received().find("POST /late? from 127.0.0.1: abcde"), std::string::npos) << first;
    }
}

}  // namespace
