// The queue in front of the hashing threads: flows take turns, a flow's backlog never goes
// before another flow's first job, a share holds only its places on the threads, a full flow
// refuses at once, and a stop drops what waits. Every step is ordered by latches: with one
// thread held by a job of the test's own, what runs next is the queue's choice alone.
#include "backend/fair_queue.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <optional>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/game_api.h"
#include "tests/backend/server_fixture.h"

namespace {

using backend::FairQueue;

// Jobs that write their names down as they run.
struct Journal {
    std::mutex mutex;
    std::vector<std::string> ran;
    FairQueue::Job job(std::string name, std::latch* done = nullptr) {
        return [this, name = std::move(name), done] {
            {
                std::lock_guard lock(mutex);
                ran.push_back(name);
            }
            if (done) done->count_down();
        };
    }
};

// Holds a thread of the queue until release(): while held, jobs pile up untouched.
struct Hold {
    std::latch started{1}, released{1};
    FairQueue::Job job() {
        return [this] {
            started.count_down();
            released.wait();
        };
    }
    void release() { released.count_down(); }
};

TEST(FairQueueTest, FlowsTakeTurnsSoABacklogNeverGoesBeforeAnotherFlowsFirstJob) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> pushed;  // flow, job, in the order pushed
        std::vector<std::string> expected;
    } cases[] = {
        {"one flow keeps its order", {{"a", "a1"}, {"a", "a2"}, {"a", "a3"}}, {"a1", "a2", "a3"}},
        {"a backlog, then two others",
         {{"a", "a1"}, {"a", "a2"}, {"a", "a3"}, {"a", "a4"}, {"b", "b1"}, {"c", "c1"}, {"c", "c2"}},
         {"a1", "b1", "c1", "a2", "c2", "a3", "a4"}},
        {"fifteen at once from one flow, then one from each of two",
         [] {
             std::vector<std::pair<std::string, std::string>> p;
             for (int i = 1; i <= 15; ++i) p.emplace_back("crowd", "x" + std::to_string(i));
             p.emplace_back("b", "b1");
             p.emplace_back("c", "c1");
             return p;
         }(),
         {"x1", "b1", "c1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10", "x11", "x12", "x13", "x14", "x15"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FairQueue queue(/*threads=*/1, /*waitingPerFlow=*/16, /*runningPerShare=*/1);
        Journal journal;
        Hold hold;
        ASSERT_TRUE(queue.push("holder", "", hold.job()));
        hold.started.wait();
        std::latch done(static_cast<std::ptrdiff_t>(c.pushed.size()));
        for (const auto& [flow, name] : c.pushed) ASSERT_TRUE(queue.push(flow, "", journal.job(name, &done)));
        EXPECT_EQ(queue.waiting(), static_cast<int>(c.pushed.size()));
        hold.release();
        done.wait();
        EXPECT_EQ(journal.ran, c.expected);
        EXPECT_EQ(queue.waiting(), 0);
    }
}

// Many flows of one share (addresses trying one account) get its places only; a flow of
// another share goes past them to a free thread, though it came last.
TEST(FairQueueTest, AShareRunsAtMostItsPlacesAndOthersGoPastItsWaitingJobs) {
    constexpr int kThreads = 4, kPlaces = 2, kCrowd = 6;
    FairQueue queue(kThreads, /*waitingPerFlow=*/16, kPlaces);
    std::mutex m;
    std::condition_variable changed;
    int inside = 0, most = 0, entered = 0, othersRan = 0;
    std::latch crowdIn(kPlaces), releaseCrowd(1), crowdDone(kCrowd);
    for (int i = 0; i < kCrowd; ++i)
        ASSERT_TRUE(queue.push("address " + std::to_string(i), "account", [&] {
            bool first;
            {
                std::lock_guard lock(m);
                most = std::max(most, ++inside);
                first = ++entered <= kPlaces;
            }
            if (first) crowdIn.count_down();
            releaseCrowd.wait();
            {
                std::lock_guard lock(m);
                --inside;
            }
            crowdDone.count_down();
        }));
    crowdIn.wait();
    // Two threads run the crowd and hold there; the other two take these, though the crowd's
    // four waiting jobs came first.
    for (const char* flow : {"player 1", "player 2"})
        ASSERT_TRUE(queue.push(flow, std::string("account of ") + flow, [&] {
            std::lock_guard lock(m);
            ++othersRan;
            changed.notify_all();
        }));
    {
        // Only a crowd on every thread keeps them waiting.
        std::unique_lock lock(m);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return othersRan == 2; }));
    }
    EXPECT_EQ(queue.waiting(), kCrowd - kPlaces);
    releaseCrowd.count_down();
    crowdDone.wait();
    EXPECT_EQ(most, kPlaces);
}

// Within a flow, a job whose share is full lets the flow's next job of another share go first.
TEST(FairQueueTest, AFlowsJobOfAFullShareDoesNotHoldUpItsOtherJobs) {
    FairQueue queue(/*threads=*/2, /*waitingPerFlow=*/16, /*runningPerShare=*/1);
    Hold hold;
    Journal journal;
    ASSERT_TRUE(queue.push("elsewhere", "busy account", hold.job()));
    hold.started.wait();
    std::latch first(1), second(1);
    ASSERT_TRUE(queue.push("shared address", "busy account", journal.job("for the busy account", &second)));
    ASSERT_TRUE(queue.push("shared address", "another account", journal.job("for another account", &first)));
    first.wait();
    EXPECT_EQ(queue.waiting(), 1);
    hold.release();
    second.wait();
    EXPECT_EQ(journal.ran, (std::vector<std::string>{"for another account", "for the busy account"}));
}

TEST(FairQueueTest, AFullFlowRefusesAtOnceAndKeepsTheJobWhileOtherFlowsStillQueue) {
    constexpr int kBound = 3;
    FairQueue queue(/*threads=*/1, kBound, /*runningPerShare=*/1);
    Hold hold;
    Journal journal;
    ASSERT_TRUE(queue.push("holder", "", hold.job()));
    hold.started.wait();
    std::latch done(kBound + 1), again(1);
    for (int i = 0; i < kBound; ++i) ASSERT_TRUE(queue.push("a", "", journal.job("a", &done)));
    FairQueue::Job refused = journal.job("refused");
    EXPECT_FALSE(queue.push("a", "", std::move(refused)));
    ASSERT_TRUE(refused) << "a refused job is the caller's to answer";
    EXPECT_TRUE(queue.push("b", "", journal.job("b", &done)));
    EXPECT_EQ(queue.waiting(), kBound + 1);
    hold.release();
    done.wait();
    // Drained, the flow takes jobs again.
    EXPECT_TRUE(queue.push("a", "", journal.job("a again", &again)));
    again.wait();
    std::lock_guard lock(journal.mutex);
    EXPECT_EQ(journal.ran.size(), std::size_t(kBound + 2));
    EXPECT_EQ(std::count(journal.ran.begin(), journal.ran.end(), "refused"), 0);
}

// A stop lets the job running end, never starts those waiting (what they hold is let go),
// and takes nothing after.
TEST(FairQueueTest, AStopDropsTheWaitingAndWaitsForTheRunning) {
    FairQueue queue(/*threads=*/1, /*waitingPerFlow=*/16, /*runningPerShare=*/1);
    Hold hold;
    bool ranToTheEnd = false;
    ASSERT_TRUE(queue.push("holder", "", [&] {
        hold.job()();
        ranToTheEnd = true;
    }));
    hold.started.wait();
    auto held = std::make_shared<int>(0);
    int started = 0;
    for (const char* flow : {"a", "b", "a"}) ASSERT_TRUE(queue.push(flow, "s", [&started, held] { ++started; }));
    std::thread stopper([&] { queue.stop(); });
    // The stop drops the waiting jobs before it waits for the running one.
    while (held.use_count() > 1) std::this_thread::yield();
    EXPECT_EQ(queue.waiting(), 0);
    hold.release();
    stopper.join();
    EXPECT_TRUE(ranToTheEnd);
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(queue.push("a", "", [] {}));
    queue.stop();  // twice is fine
}

// Which flow and share the server gives each request that hashes: every address a flow of its
// own; the addresses trying one account share that account's places, and the owner's own
// session does not; refused logins and requests that hash nothing skip the hashing threads.
class HashQueueTest : public backendtest::ServerTest {
protected:
    static backend::HttpRequest request(const std::string& method, const std::string& path, const std::string& from,
                                        const std::string& body = {}, const std::string& token = {}) {
        backend::HttpRequest r;
        r.method = method;
        r.path = path;
        r.peerAddress = from;
        r.body = body;
        if (!token.empty()) r.authorization = "Bearer " + token;
        return r;
    }
    static std::string loginBody(const std::string& email, const std::string& password = "not-it") {
        return backendtest::json{{"email", email}, {"password", password}}.dump();
    }
    // Asked on a thread of its own, as the server's threads that read requests ask: those are
    // marked as threads that never hash, which this test's own thread must not become.
    template <class F>
    static auto onReaderThread(F f) {
        return std::async(std::launch::async, f).get();
    }
};

TEST_F(HashQueueTest, AddressesWaitApartAndTheTriesOfOneAccountShareItsPlaces) {
    auto owner = newPlayer("owner@example.com");
    newPlayer("other@example.com");
    auto storage = openStorage();
    backend::GameApi api(*storage, settings);
    using Q = std::optional<backend::LongQueue>;
    const std::map<std::string, backend::HttpRequest> requests = {
        {"owner's account from A", request("POST", "/api/login", "127.0.0.20", loginBody("owner@example.com"))},
        {"owner's account from B", request("POST", "/api/login", "127.0.0.21", loginBody("OWNER@example.com"))},
        {"owner's account from B, a change of password",
         request(
             "POST", "/api/resetpassword", "127.0.0.21",
             backendtest::json{{"email", "owner@example.com"}, {"password", "x"}, {"n_password", "newpass"}}.dump())},
        {"the owner's session from B",
         request("POST", "/api/login", "127.0.0.21", loginBody("owner@example.com", "secret1"), owner.token)},
        {"another account from A", request("POST", "/api/login", "127.0.0.20", loginBody("other@example.com"))},
        {"a guest from A", request("GET", "/api/guestregister", "127.0.0.20")},
        {"a save from A", request("POST", "/api/savegame", "127.0.0.20", "{}", owner.token)},
    };
    const auto queues = onReaderThread([&] {
        std::map<std::string, Q> q;
        for (const auto& [name, r] : requests) q[name] = api.longQueue(r);
        return q;
    });
    auto queue = [&](const char* name) {
        const Q& q = queues.at(name);
        EXPECT_TRUE(q) << name << " should wait for a hashing thread";
        return q.value_or(backend::LongQueue{"none", "none"});
    };
    EXPECT_FALSE(queues.at("a save from A")) << "a save hashes nothing";
    // Flows: one per address.
    EXPECT_EQ(queue("owner's account from A").flow, queue("another account from A").flow);
    EXPECT_EQ(queue("owner's account from A").flow, queue("a guest from A").flow);
    EXPECT_NE(queue("owner's account from A").flow, queue("owner's account from B").flow);
    EXPECT_EQ(queue("owner's account from B").flow, queue("the owner's session from B").flow);
    // Shares: one per account tried, whatever the address or the case of the e-mail.
    EXPECT_EQ(queue("owner's account from A").share, queue("owner's account from B").share);
    EXPECT_EQ(queue("owner's account from A").share, queue("owner's account from B, a change of password").share);
    EXPECT_NE(queue("owner's account from A").share, queue("another account from A").share);
    EXPECT_NE(queue("owner's account from A").share, queue("the owner's session from B").share);
    EXPECT_NE(queue("owner's account from A").share, queue("a guest from A").share);
    for (const auto& [name, q] : queues)
        if (q) {
            EXPECT_FALSE(q->share.empty()) << name << " would run without bound";
        }

    // Once its limits refuse it, a login skips the hashing threads and is answered at once.
    const auto tryFromA = requests.at("owner's account from A");
    std::async(std::launch::async, [&] {
        for (int i = 0; i < settings.failedLoginsPerAccount; ++i) api.handle(tryFromA);
    }).get();
    EXPECT_FALSE(onReaderThread([&] { return api.longQueue(tryFromA); }));
    EXPECT_TRUE(onReaderThread([&] { return api.longQueue(requests.at("the owner's session from B")); }));
}

// A request its flow had no room for is told to come again, at once and without a hash; the
// same key sent again later is a first request.
TEST_F(HashQueueTest, ARequestItsFlowHadNoRoomForIsToldToComeAgain) {
    newPlayer("owner@example.com");
    auto storage = openStorage();
    backend::GameApi api(*storage, settings);
    for (auto r : {request("POST", "/api/login", "127.0.0.20", loginBody("owner@example.com", "secret1")),
                   request("GET", "/api/guestregister", "127.0.0.20"),
                   request("POST", "/reset", "127.0.0.20", "token=" + std::string(64, 'a') + "&password=newpass1")}) {
        SCOPED_TRACE(r.path);
        r.longQueueFull = true;
        r.idempotencyKey = "key-000000000001";
        const auto answer = onReaderThread([&] { return api.handle(r); });
        EXPECT_EQ(answer.status, 503);
        EXPECT_NE(std::find(answer.headers.begin(), answer.headers.end(),
                            backend::HttpResponse::Headers::value_type{"Retry-After", "1"}),
                  answer.headers.end());
        r.longQueueFull = false;
        EXPECT_EQ(std::async(std::launch::async, [&] { return api.handle(r); }).get().status,
                  r.path == "/reset" ? 400 : 200);
    }
}

}  // namespace
