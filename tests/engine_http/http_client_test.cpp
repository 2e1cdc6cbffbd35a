/*
 * Runs the HTTP client against a scripted server and checks both what the caller hears and what
 * the server received. send() only starts a request; its completion runs during a later
 * world.frame(), since attach() ties the client to the world, so the tests alternate frames with
 * waitForActivity() until the answer is in. A failure arrives through the same completion as a
 * success, as a Response with ok false and an error text.
 */
#include "engine/http/http_client.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "tests/support/scripted_server.h"

using engine::http::Client;
using engine::http::Request;
using engine::http::Response;
using testsupport::ScriptedAnswer;
using testsupport::ScriptedServer;

namespace {

// Does nothing itself; it supplies the life token that a request can be bound to.
class Owner : public engine::Component {};

Request get(std::string url) {
    Request r;
    r.url = std::move(url);
    return r;
}
Request post(std::string url, std::string body, std::vector<std::pair<std::string, std::string>> headers = {}) {
    Request r;
    r.method = "POST";
    r.url = std::move(url);
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

struct HttpFixture : ::testing::Test {
    engine::ManualClock clock;
    engine::World world{clock};
    ScriptedServer server;
    // Declared after the world and the server, so it is destroyed first, while both still exist.
    Client http;

    HttpFixture() { http.attach(world); }

    // The client's own wait is the idle step, which lets real network time pass between simulated
    // frames. maxFrames ends the loop if the answer never comes.
    bool frameUntil(const std::function<bool()>& done, int maxFrames = 600) {
        return testsupport::frameUntil(
            world, done, [&] { http.waitForActivity(10); }, maxFrames);
    }
    // Sends and frames until the completion ran.
    Response roundTrip(Request request) {
        std::optional<Response> got;
        http.send(std::move(request), [&](const Response& r) { got = r; });
        EXPECT_TRUE(frameUntil([&] { return got.has_value(); }));
        // EXPECT_TRUE does not stop the test, so after a timeout the caller gets a default
        // Response instead of a read from an empty optional.
        return got.value_or(Response{});
    }
    // baseUrl() ends in a slash, so paths are given here without one, while script() and
    // received() take them with it: url("s") reaches "/s".
    std::string url(const std::string& path) { return server.baseUrl() + path; }
};

TEST_F(HttpFixture, PostCarriesBodyAndHeadersAndTheAnswerArrivesInALaterPoll) {
    // The non-ASCII letters in both bodies show that text passes unchanged in each direction.
    server.script("/echo", ScriptedAnswer{200, "{\"a\":\"é\"}"});
    std::optional<Response> got;
    http.send(post(url("echo"), "{\"k\":\"ü\"}", {{"Content-Type", "application/json"}, {"X-Test", "1"}}),
              [&](const Response& r) { got = r; });
    EXPECT_FALSE(got) << "a completion never runs inside send";
    ASSERT_TRUE(frameUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->ok);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "{\"a\":\"é\"}");
    auto rec = server.received("/echo");
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].method, "POST");
    EXPECT_EQ(rec[0].body, "{\"k\":\"ü\"}");
    EXPECT_EQ(rec[0].header("Content-Type"), "application/json");
    EXPECT_EQ(rec[0].header("X-Test"), "1");
    // With an Expect header the client could hold the body back until the server sends an interim
    // answer; without it the body goes straight out.
    EXPECT_FALSE(rec[0].hasHeader("Expect"));
}

TEST_F(HttpFixture, GetSendsNoBodyAndKeepsTheQuery) {
    server.script("/time", ScriptedAnswer{200, "1767225600", 0, "text/plain"});
    auto r = roundTrip(get(url("time?date=now")));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.body, "1767225600");
    auto rec = server.received("/time");
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].method, "GET");
    // The script is matched by path alone, yet the server sees the full target with its query.
    EXPECT_EQ(rec[0].target, "/time?date=now");
    EXPECT_TRUE(rec[0].body.empty());
}

TEST_F(HttpFixture, StatusesOf400AndAboveAreTransportFailures) {
    struct Case {
        int status;
        bool ok;
    };
    for (auto c : {Case{200, true}, Case{201, true}, Case{302, true}, Case{400, false}, Case{404, false},
                   Case{500, false}, Case{503, false}}) {
        // The body claims success for each status, so ok can only come from the status. A 302 is
        // handed over as it is and counts as ok; failure begins at 400.
        server.script("/s", ScriptedAnswer{c.status, "{\"success\":1}"});
        auto r = roundTrip(get(url("s")));
        EXPECT_EQ(r.ok, c.ok) << c.status;
        EXPECT_EQ(r.status, c.status);
        if (!c.ok) {
            EXPECT_NE(r.error.find(std::to_string(c.status)), std::string::npos) << r.error;
        }
    }
}

TEST_F(HttpFixture, NoServerListeningIsAConnectionError) {
    std::string deadUrl;
    {
        // The server lives just long enough to yield an address. After the block nothing listens
        // there, so no status ever arrives and it stays 0.
        ScriptedServer gone;
        deadUrl = gone.baseUrl() + "x";
    }
    auto r = roundTrip(get(deadUrl));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
}

TEST(HttpTimeout, ATransferThatOutlastsTheTransferTimeoutFails) {
    engine::ManualClock clock;
    engine::World world{clock};
    ScriptedServer server;
    server.script("/slow", ScriptedAnswer{200, "late", 500});
    engine::http::Settings settings;
    // The server holds its answer for 500 ms, five times this limit, so the transfer is cut off
    // before the body can arrive.
    settings.transferTimeoutMs = 100;
    Client http(settings);
    http.attach(world);
    std::optional<Response> got;
    http.send(get(server.baseUrl() + "slow"), [&](const Response& r) { got = r; });
    ASSERT_TRUE(testsupport::frameUntil(
        world, [&] { return got.has_value(); }, [&] { http.waitForActivity(10); }));
    EXPECT_FALSE(got->ok);
    EXPECT_TRUE(got->body.empty() || got->body != "late");
}

TEST_F(HttpFixture, AnOwnerDeactivatedOrDestroyedWhileWaitingNeverHearsTheAnswer) {
    server.script("/slow", ScriptedAnswer{200, "{}", 100});
    auto& hidden = world.createObject("hidden");
    auto& a = hidden.addComponent<Owner>();
    auto& gone = world.createObject("gone");
    auto& b = gone.addComponent<Owner>();
    auto& kept = world.createObject("kept");
    auto& c = kept.addComponent<Owner>();
    world.frame(0.016f);
    int heardA = 0, heardB = 0, heardC = 0;
    // Each request is bound to its owner's token. Losing the owner silences the callback but does
    // not withdraw the request.
    http.send(get(url("slow")), a.lifeToken(), [&](const Response&) { ++heardA; });
    http.send(get(url("slow")), b.lifeToken(), [&](const Response&) { ++heardB; });
    http.send(get(url("slow")), c.lifeToken(), [&](const Response&) { ++heardC; });
    hidden.setActive(false);
    world.destroy(gone);
    // Waiting for all transfers, not just for the third answer, means a stray callback to the
    // first two would have been counted by now.
    ASSERT_TRUE(frameUntil([&] { return http.inFlight() == 0; }));
    EXPECT_EQ(heardA, 0);
    EXPECT_EQ(heardB, 0);
    EXPECT_EQ(heardC, 1);
    // The requests themselves still reached the server.
    EXPECT_EQ(server.received("/slow").size(), 3u);
}

TEST_F(HttpFixture, ACancelledTransferNeverCompletes) {
    server.script("/slow", ScriptedAnswer{200, "{}", 100});
    bool heard = false;
    auto id = http.send(get(url("slow")), [&](const Response&) { heard = true; });
    world.frame(0.016f);
    http.cancel(id);
    // A cancelled transfer leaves the count at once, without a frame in between.
    EXPECT_EQ(http.inFlight(), 0u);
    for (int i = 0; i < 20; ++i) world.frame(0.016f);
    EXPECT_FALSE(heard);
}

TEST_F(HttpFixture, SequentialRequestsReuseOneConnection) {
    server.script("/a", ScriptedAnswer{200, "{}"});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(roundTrip(get(url("a"))).ok);
    auto rec = server.received("/a");
    ASSERT_EQ(rec.size(), 3u);
    // The remote port identifies the client's end of the connection, so equal ports mean that the
    // later requests did not open a new one.
    EXPECT_EQ(rec[0].remotePort, rec[1].remotePort);
    EXPECT_EQ(rec[1].remotePort, rec[2].remotePort);
}

TEST_F(HttpFixture, ACompletionMaySendTheNextRequest) {
    server.script("/a", ScriptedAnswer{200, "one"});
    server.script("/b", ScriptedAnswer{200, "two"});
    std::string second;
    http.send(get(url("a")),
              [&](const Response&) { http.send(get(url("b")), [&](const Response& r) { second = r.body; }); });
    ASSERT_TRUE(frameUntil([&] { return !second.empty(); }));
    EXPECT_EQ(second, "two");
}

TEST_F(HttpFixture, PlainHttpToANonLoopbackHostIsRefusedWithoutSending) {
    engine::LogCapture log;
    // The refusal comes back through the usual completion, so a caller needs no second error path.
    // The log tells of it without repeating the body, which may hold a password.
    auto r = roundTrip(post("http://example.com/api/login", "{\"password\":\"x\"}"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("https://"), std::string::npos) << r.error;
    EXPECT_TRUE(log.contains("refused"));
    EXPECT_FALSE(log.contains("password"));
}

TEST_F(HttpFixture, AnAnswerBeyondTheSizeLimitFailsAsATransportFailure) {
    engine::http::Settings settings;
    settings.maxAnswerBytes = 4096;
    Client small(settings);
    small.attach(world);
    // One byte over the limit fails and exactly the limit passes. The failed answer keeps no
    // partial body.
    server.script("/big", ScriptedAnswer{200, std::string(4097, 'x')});
    server.script("/fits", ScriptedAnswer{200, std::string(4096, 'y')});
    std::optional<Response> big, fits;
    small.send(get(url("big")), [&](const Response& r) { big = r; });
    small.send(get(url("fits")), [&](const Response& r) { fits = r; });
    ASSERT_TRUE(testsupport::frameUntil(
        world, [&] { return big && fits; }, [&] { small.waitForActivity(10); }));
    EXPECT_FALSE(big->ok);
    EXPECT_TRUE(big->body.empty());
    EXPECT_NE(big->error.find("larger than 4096 bytes"), std::string::npos) << big->error;
    EXPECT_TRUE(fits->ok);
    EXPECT_EQ(fits->body.size(), 4096u);
    EXPECT_EQ(Client().settings().maxAnswerBytes, 1u << 20);  // 1 MiB unless set
}

TEST(HttpAddress, SecureOrLoopback) {
    struct Case {
        const char* url;
        bool accepted;
    };
    for (auto c : {Case{"https://game.example.org/", true}, Case{"HTTPS://Game.Example.org/", true},
                   Case{"http://127.0.0.1:8080/", true}, Case{"http://127.1.2.3/", true},
                   Case{"http://localhost:80/", true}, Case{"http://[::1]:9000/", true},
                   Case{"http://game.example.org/", false}, Case{"http://127.0.0.1.example.org/", false},
                   Case{"http://10.0.0.1/", false}, Case{"http://127.0.0.1@game.example.org/", false},
                   Case{"http://user@127.0.0.1:1/", true}, Case{"http://localhost.example.org/", false},
                   Case{"ftp://127.0.0.1/", false}, Case{"not a url", false}, Case{"", false}})
        EXPECT_EQ(engine::http::isSecureOrLoopback(c.url), c.accepted) << c.url;
}

}  // namespace
