// The gate in front of password hashing: never more inside than its limit,
// and the others get in, in the order they came, as places free up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/security.h"

namespace {

TEST(HashGateTest, LetsInAtMostItsLimitAndTheRestInArrivalOrder) {
    constexpr int kLimit = 2;
    constexpr int kCallers = 6;
    backend::security::Gate gate(kLimit);
    std::mutex m;
    std::condition_variable changed;
    int inside = 0, most = 0, released = 0;
    std::vector<int> order;

    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&, i] {
            gate.pass([&] {
                std::unique_lock inner(m);
                order.push_back(i);
                most = std::max(most, ++inside);
                changed.notify_all();
                changed.wait(inner, [&] { return released > 0; });
                --released;
                --inside;
                changed.notify_all();
                return 0;
            });
        });
        // Time for this caller to reach the gate before the next one starts, so arrival order is known.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return inside == kLimit; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard lock(m);
        EXPECT_EQ(inside, kLimit) << "a caller passed a full gate";
    }
    // One leaves at a time, and the next is in before another leaves: so the
    // order of entry is the gate's, not a race between two let in together.
    for (int k = 1; k <= kCallers; ++k) {
        std::unique_lock lock(m);
        released = 1;
        changed.notify_all();
        const auto entered = static_cast<std::size_t>(std::min(kCallers, kLimit + k));
        ASSERT_TRUE(
            changed.wait_for(lock, std::chrono::seconds(5), [&] { return released == 0 && order.size() == entered; }));
    }
    for (auto& t : callers) t.join();
    EXPECT_EQ(most, kLimit);
    ASSERT_EQ(order.size(), std::size_t(kCallers));
    for (int i = kLimit; i < kCallers; ++i) EXPECT_EQ(order[std::size_t(i)], i);
}

}  // namespace
