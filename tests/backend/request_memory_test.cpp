// Requests that come again with the same key: one effect, the first answer.
#include "backend/request_memory.h"
#include "tests/backend/test_database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using backend::RequestMemory;
using backendtest::OnEachStorage;

using RequestMemoryTest = OnEachStorage;

TEST_P(RequestMemoryTest, ARepeatGetsTheFirstAnswerWithoutRunningAgain) {
    RequestMemory memory(*storage);
    int runs = 0;
    auto answer = [&] { return "answer " + std::to_string(++runs); };
    EXPECT_EQ(memory.once("/api/transfer|a", "key-00000001", 100, answer), "answer 1");
    EXPECT_EQ(memory.once("/api/transfer|a", "key-00000001", 101, answer), "answer 1");
    // Another key, another caller or another path is another request.
    EXPECT_EQ(memory.once("/api/transfer|a", "key-00000002", 102, answer), "answer 2");
    EXPECT_EQ(memory.once("/api/transfer|b", "key-00000001", 103, answer), "answer 3");
    EXPECT_EQ(runs, 3);
}

TEST_P(RequestMemoryTest, ARepeatThatArrivesWhileTheFirstRunsWaitsForItsAnswer) {
    RequestMemory memory(*storage);
    std::atomic<int> runs{0};
    std::atomic<bool> release{false};
    std::string first, second;
    std::thread a([&] {
        first = memory.once("s", "key-00000001", 1, [&] {
            ++runs;
            while (!release) std::this_thread::yield();
            return std::string("done");
        });
    });
    while (runs == 0) std::this_thread::yield();
    std::thread b([&] { second = memory.once("s", "key-00000001", 1, [&] { return std::to_string(++runs); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
    a.join();
    b.join();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(first, "done");
    EXPECT_EQ(second, "done");
}

TEST_P(RequestMemoryTest, AFirstThatFailedLetsTheRepeatRunAndOldAnswersAreForgotten) {
    RequestMemory memory(*storage, /*keepSeconds=*/60, /*perScope=*/2);
    EXPECT_THROW(memory.once("s", "key-0000000f", 0, []() -> std::string { throw std::runtime_error("db"); }),
                 std::runtime_error);
    EXPECT_EQ(memory.once("s", "key-0000000f", 0, [] { return std::string("ran"); }), "ran");

    int runs = 0;
    auto answer = [&] { return std::to_string(++runs); };
    memory.once("t", "key-00000001", 0, answer);
    EXPECT_EQ(memory.once("t", "key-00000001", 61, answer), "2");  // older than a minute: a new request
    memory.once("t", "key-00000002", 61, answer);
    memory.once("t", "key-00000003", 61, answer);
    EXPECT_EQ(memory.once("t", "key-00000001", 61, answer), "5");  // beyond the two kept per scope
}

TEST(RequestMemory, KeysAreShortPlainTexts) {
    EXPECT_TRUE(RequestMemory::validKey("0123456789abcdef0123456789abcdef"));
    EXPECT_TRUE(RequestMemory::validKey("a1b2-c3d4"));
    for (const char* bad : {"", "short", "has space 12345", "quote\"12345678",
                            "nul\x01"
                            "1234567"})
        EXPECT_FALSE(RequestMemory::validKey(bad)) << bad;
    EXPECT_FALSE(RequestMemory::validKey(std::string(65, 'a')));
}

// What another server process on the same database sees.
TEST_P(RequestMemoryTest, AnotherStorageOnTheDatabaseGetsTheFirstAnswer) {
    auto other = database->open(2);
    RequestMemory here(*storage), there(*other);
    int runs = 0;
    auto answer = [&] { return "answer " + std::to_string(++runs); };
    EXPECT_EQ(here.once("/api/transfer|a", "key-00000001", 100, answer), "answer 1");
    EXPECT_EQ(there.once("/api/transfer|a", "key-00000001", 101, answer), "answer 1");
    EXPECT_EQ(runs, 1);
}

// A claim whose process died before it answered passes on after a while instead of blocking every repeat.
TEST_P(RequestMemoryTest, AnAbandonedClaimPassesOn) {
    std::string answer;
    EXPECT_EQ(storage->claimRequest("s", "key-00000001", 100, 3600, 256, answer), backend::RequestClaim::Mine);
    EXPECT_EQ(storage->claimRequest("s", "key-00000001", 110, 3600, 256, answer), backend::RequestClaim::Running);
    RequestMemory memory(*storage);
    EXPECT_EQ(memory.once("s", "key-00000001", 100 + backend::Storage::kAbandonedClaimSeconds + 1,
                          [] { return std::string("ran"); }),
              "ran");
    EXPECT_EQ(storage->claimRequest("s", "key-00000001", 400, 3600, 256, answer), backend::RequestClaim::Answered);
    EXPECT_EQ(answer, "ran");
}

INSTANTIATE_TEST_SUITE_P(Storages, RequestMemoryTest, backendtest::kEachStorage, backendtest::storageTestName);

}  // namespace
