// Requests that come again with the same key: one effect, the first answer,
// nothing readable in the table, and no claim that outlives its request.
#include "backend/request_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "tests/backend/test_database.h"

namespace {

using backend::RequestClaim;
using backend::RequestMemory;
using backend::RequestTicket;
using backend::Storage;
using backendtest::OnEachStorage;
using backendtest::StorageKind;
using Outcome = RequestMemory::Outcome;

using RequestMemoryTest = OnEachStorage;

// Each of the three keys is 16 characters long, one more than the longest text that the validKey
// test below refuses for its length.
constexpr const char* kKey1 = "key-000000000001";
constexpr const char* kKey2 = "key-000000000002";
constexpr const char* kKey3 = "key-000000000003";
constexpr const char* kOwner = "account:1";
// The scope joins the path and the caller, so one key used on two paths or by two callers makes
// separate requests. The owner is passed separately because the bound on kept rows counts by
// owner.
constexpr const char* kScope = "/api/transfer|account:1";
// The request text is method, path, question mark, line break and body. A repeat has to match the
// whole of it, so a changed body under the same key counts as another request.
constexpr const char* kRequest = "POST /api/transfer?\n{\"coin\":\"5\"}";

TEST_P(RequestMemoryTest, ARepeatGetsTheFirstAnswerWithoutRunningAgain) {
    RequestMemory memory(*storage);
    int runs = 0;
    // The counter is part of the answer, so the text itself shows which run produced it: a repeat
    // that ran again would say "answer 2".
    auto answer = [&] { return "answer " + std::to_string(++runs); };
    auto first = memory.once(kOwner, kScope, kKey1, kRequest, 100, answer);
    EXPECT_EQ(first.outcome, Outcome::Ran);
    EXPECT_EQ(first.answer, "answer 1");
    auto again = memory.once(kOwner, kScope, kKey1, kRequest, 101, answer);
    EXPECT_EQ(again.outcome, Outcome::Repeated);
    EXPECT_EQ(again.answer, "answer 1");
    // Another key, or the key of another caller or path, is another request.
    EXPECT_EQ(memory.once(kOwner, kScope, kKey2, kRequest, 102, answer).answer, "answer 2");
    EXPECT_EQ(memory.once("account:2", "/api/transfer|account:2", kKey1, kRequest, 103, answer).answer, "answer 3");
    // Only the path part of the scope differs here, while owner, key and request stay the same, so
    // the scope alone is enough to separate two requests.
    EXPECT_EQ(memory.once(kOwner, "/api/merge_car|account:1", kKey1, kRequest, 104, answer).answer, "answer 4");
    // Five calls were made and one was a repeat, which leaves four runs.
    EXPECT_EQ(runs, 4);
}

TEST_P(RequestMemoryTest, AKeySentAgainWithAnotherRequestIsRefusedAndTheFirstStays) {
    RequestMemory memory(*storage);
    int runs = 0;
    auto answer = [&] { return "answer " + std::to_string(++runs); };
    memory.once(kOwner, kScope, kKey1, kRequest, 100, answer);
    // The variants are a body with one more digit, a missing body and an entirely empty request.
    // An empty text is still compared and does not pass as a match.
    for (const char* other : {"POST /api/transfer?\n{\"coin\":\"50\"}", "POST /api/transfer?\n", ""}) {
        auto reply = memory.once(kOwner, kScope, kKey1, other, 101, answer);
        EXPECT_EQ(reply.outcome, Outcome::OtherRequest) << other;
        EXPECT_EQ(reply.answer, "") << other;
    }
    // The refusals must not have replaced the stored request or its answer, so the original
    // request still matches afterwards.
    EXPECT_EQ(memory.once(kOwner, kScope, kKey1, kRequest, 102, answer).answer, "answer 1");
    EXPECT_EQ(runs, 1);
}

TEST_P(RequestMemoryTest, ARepeatWhileTheFirstRunsIsToldSoAtOnceAndLaterGetsTheFirstAnswer) {
    RequestMemory memory(*storage);
    // Atomic because the callbacks that raise it are handed to calls on two different threads.
    std::atomic<int> runs{0};
    // The first latch tells the main thread that the callback has been entered, so the claim is
    // already held. The second keeps the callback there until the repeats have been tried.
    std::latch running(1), release(1);
    RequestMemory::Reply first;
    std::thread a([&] {
        first = memory.once(kOwner, kScope, kKey1, kRequest, 1, [&] {
            ++runs;
            running.count_down();
            release.wait();
            return std::string("done");
        });
    });
    // Without this wait the main thread could claim the key first, and its own callback would run
    // instead of thread a's.
    running.wait();
    // Another process on the database sees the same: nobody waits for the first.
    auto other = database->open(2);
    RequestMemory there(*other);
    for (auto* m : {&memory, &there}) {
        // These calls have to return while the first is still blocked. If one waited for the
        // answer, release would never be counted down and the test would hang.
        auto reply = m->once(kOwner, kScope, kKey1, kRequest, 2, [&] { return std::to_string(++runs); });
        EXPECT_EQ(reply.outcome, Outcome::Running);
    }
    // This has to precede the join, since thread a is still waiting on the latch inside its
    // callback. Only after the join may the main thread read first.
    release.count_down();
    a.join();
    EXPECT_EQ(first.answer, "done");
    for (auto* m : {&memory, &there})
        EXPECT_EQ(m->once(kOwner, kScope, kKey1, kRequest, 3, [&] { return std::to_string(++runs); }).answer, "done");
    EXPECT_EQ(runs, 1);
}

TEST_P(RequestMemoryTest, AFirstThatFailedLetsTheRepeatRunAndOldAnswersAreForgotten) {
    RequestMemory memory(*storage, /*keepSeconds=*/60, /*perOwner=*/2);
    // The exception reaches the caller and the claim is given up with it, so the next call with
    // the same key and the same time runs its own callback instead of being told Running.
    EXPECT_THROW(
        memory.once(kOwner, kScope, kKey1, kRequest, 0, []() -> std::string { throw std::runtime_error("db"); }),
        std::runtime_error);
    EXPECT_EQ(memory.once(kOwner, kScope, kKey1, kRequest, 0, [] { return std::string("ran"); }).answer, "ran");

    int runs = 0;
    auto answer = [&] { return std::to_string(++runs); };
    // Builds the scope from the owner so that the two agree, and returns only the answer, which is
    // the number of the run that made it.
    auto once = [&](const char* owner, const char* key, std::int64_t at) {
        return memory.once(owner, std::string("/api/savegame|") + owner, key, kRequest, at, answer).answer;
    };
    // Runs are numbered from here: account:7 gets "1" at second 0, then account:8 gets "2" at
    // second 61.
    once("account:7", kKey1, 0);
    once("account:8", kKey1, 61);
    EXPECT_EQ(once("account:7", kKey1, 61), "3");  // older than a minute: a new request
    once("account:7", kKey2, 61);
    // This is the third row of account:7 with a limit of two, so the one for kKey1 (answer "3")
    // has to go. The calls for kKey2 and kKey3 took runs 4 and 5, which makes the next new run
    // "6".
    once("account:7", kKey3, 61);
    EXPECT_EQ(once("account:7", kKey1, 61), "6");  // beyond the two kept per owner
    EXPECT_EQ(once("account:8", kKey1, 61), "2");  // another owner's rows stay
}

TEST(RequestMemory, KeysAreLongEnoughPlainTexts) {
    EXPECT_TRUE(RequestMemory::validKey("0123456789abcdef0123456789abcdef"));
    EXPECT_TRUE(RequestMemory::validKey("a1b2-c3d4-e5f6-g7"));
    EXPECT_TRUE(RequestMemory::validKey(std::string(64, 'a')));
    // The third text has 15 characters and fails by length. The last three are long enough and
    // fail by a character: a space, a quote and a control character. The final literal is split
    // because the digits after \x01 would otherwise be read as part of the escape.
    for (const char* bad : {"", "short", "a1b2-c3d4-e5f6g", "has space 1234567", "quote\"1234567890123",
                            "nul\x01"
                            "123456789012345"})
        EXPECT_FALSE(RequestMemory::validKey(bad)) << bad;
    EXPECT_FALSE(RequestMemory::validKey(std::string(65, 'a')));
}

// Whoever reads the table learns neither the key, nor the request, nor the answer.
TEST_P(RequestMemoryTest, TheTableHoldsNoKeyRequestOrAnswerInTheClear) {
    RequestMemory memory(*storage);
    const std::string key = "0123456789abcdef0123456789abcdef";
    const std::string secret = "pass-5f3a9c";
    memory.once("address:127.0.0.1", "/api/guestregister", key, "GET /api/guestregister?\nmy-password-77", 100,
                [&] { return R"({"success":{"user":{"pass":")" + secret + R"("}}})"; });
    auto cells = database->cells("request_answers");
    // With no cells the loops below would check nothing and the test would pass emptily.
    ASSERT_FALSE(cells.empty());
    for (const auto& cell : cells)
        for (const std::string& clear : {key, secret, std::string("my-password-77"), std::string("/api/guestregister")})
            EXPECT_EQ(cell.find(clear), std::string::npos) << "the table shows " << clear;
    // Its owner is what it shows, for the rows' bound.
    EXPECT_NE(std::find(cells.begin(), cells.end(), "address:127.0.0.1"), cells.end());
}

// A database from before kept answers in the clear under the key itself: the upgrade lets them go.
TEST_P(RequestMemoryTest, AnUpgradeDropsTheAnswersKeptInTheClear) {
    // The fixture's storage is closed before the tables are changed beneath it, and opened again
    // below so that the upgrade runs.
    storage.reset();
    database->exec(backendtest::undoLedgerUpgrade());
    // Puts back the older table with one readable answer and sets the schema version to 4, so that
    // the next open finds an old database and applies the later steps.
    database->exec(
        "DROP TABLE request_answers; CREATE TABLE request_answers (id INTEGER PRIMARY KEY, scope TEXT NOT NULL, "
        "key TEXT NOT NULL, at INTEGER NOT NULL, done INTEGER NOT NULL DEFAULT 0, answer TEXT NOT NULL DEFAULT '', "
        "UNIQUE (scope, key)); INSERT INTO request_answers VALUES (1, '/api/login|address:127.0.0.1', "
        "'key-00000001', 1, 1, '{\"token\":\"token-in-the-clear\"}'); UPDATE schema_version SET version = 4");
    storage = database->open(2);
    for (const auto& cell : database->cells("request_answers"))
        EXPECT_EQ(cell.find("token-in-the-clear"), std::string::npos);
    // A request that runs and is answered shows that the upgraded table also has the shape the
    // current code writes.
    RequestMemory memory(*storage);
    EXPECT_EQ(memory.once(kOwner, kScope, kKey1, kRequest, 100, [] { return std::string("ran"); }).answer, "ran");
}

// What another server process on the same database sees.
TEST_P(RequestMemoryTest, AnotherStorageOnTheDatabaseGetsTheFirstAnswer) {
    auto other = database->open(2);
    RequestMemory here(*storage), there(*other);
    int runs = 0;
    auto answer = [&] { return "answer " + std::to_string(++runs); };
    EXPECT_EQ(here.once(kOwner, kScope, kKey1, kRequest, 100, answer).answer, "answer 1");
    EXPECT_EQ(there.once(kOwner, kScope, kKey1, kRequest, 101, answer).answer, "answer 1");
    EXPECT_EQ(runs, 1);
}

// A claim that can no longer be answered passes on at once: its process is gone, or it
// has run longer than any game waits. A claim of a live process that is young waits for it.
TEST_P(RequestMemoryTest, AClaimThatCannotBeAnsweredAnyMoreIsTakenOverAtOnce) {
    enum class Holder { GoneProcess, LiveProcess, ThisOne };
    const struct {
        const char* name;
        Holder holder;
        // Seconds between the first claim and the second attempt. Times are passed in as
        // arguments, so no case has to wait for its age. The time-out itself still counts as
        // young: only one second more lets the claim pass on.
        std::int64_t age;
        RequestClaim expected;
    } cases[] = {
        {"a process that is gone, a moment ago", Holder::GoneProcess, 0, RequestClaim::Mine},
        {"a live process, just now", Holder::LiveProcess, 0, RequestClaim::Running},
        {"a live process, at the time-out", Holder::LiveProcess, Storage::kClaimTimeoutSeconds, RequestClaim::Running},
        {"a live process, past the time-out", Holder::LiveProcess, Storage::kClaimTimeoutSeconds + 1,
         RequestClaim::Mine},
        {"this storage, past the time-out", Holder::ThisOne, Storage::kClaimTimeoutSeconds + 1, RequestClaim::Mine},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case takes a new id, "request-1", "request-2" and so on, so that no claim or answer
        // of an earlier case is met again.
        const RequestTicket ticket{"request-" + std::to_string(++n), kOwner, "body"};
        const std::int64_t claimed = 1000;
        std::string answer;
        // A null holder means that the fixture's own storage makes the first claim and later takes
        // it over from itself.
        auto holder = c.holder == Holder::ThisOne ? nullptr : database->open(1);
        Storage& claimer = holder ? *holder : *storage;
        ASSERT_EQ(claimer.claimRequest(ticket, claimed, 3600, 256, answer), RequestClaim::Mine);
        // Destroying the storage closes its connection, which stands for the end of the process
        // while its claim is still in the table.
        if (c.holder == Holder::GoneProcess) holder.reset();
        auto claim = storage->claimRequest(ticket, claimed + c.age, 3600, 256, answer);
        // PostgreSQL drops a closed connection's locks a moment after it closes; SQLite at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Only a takeover that is expected but still reported as Running is tried again. A case
        // that expects Running is judged by its first result, and the deadline turns a claim that
        // is never released into a failure instead of an endless loop.
        while (GetParam() == StorageKind::Postgres && c.expected == RequestClaim::Mine &&
               claim == RequestClaim::Running && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            claim = storage->claimRequest(ticket, claimed + c.age, 3600, 256, answer);
        }
        EXPECT_EQ(claim, c.expected);
        if (claim == RequestClaim::Mine) {
            storage->answerRequest(ticket.id, "sealed");
            // The first claimer, late, neither overwrites the answer nor gives the claim up.
            if (holder) {
                // The holder still exists here only in the case of the live process past its
                // time-out, because the gone one was reset above. Both late calls must leave the
                // new claimer's row as it is.
                holder->answerRequest(ticket.id, "late");
                holder->dropRequest(ticket.id);
            }
            EXPECT_EQ(storage->claimRequest(ticket, claimed + c.age, 3600, 256, answer), RequestClaim::Answered);
            EXPECT_EQ(answer, "sealed");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, RequestMemoryTest, backendtest::kEachStorage, backendtest::storageTestName);

}  // namespace
