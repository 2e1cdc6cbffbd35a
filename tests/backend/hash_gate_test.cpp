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

// Waits until `done` holds, looking again and again; false after 5 s, which only a broken gate takes.
template <class F>
bool becomes(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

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
        // This caller is at the gate (in or waiting) before the next one starts, so arrival order is known.
        ASSERT_TRUE(becomes([&] { return gate.waiting() + gate.inside() == i + 1; }));
    }
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return inside == kLimit; }));
    }
    // Every caller has reached the gate and none has left it: all but the limit still wait.
    EXPECT_EQ(gate.waiting(), kCallers - kLimit) << "a caller passed a full gate";
    EXPECT_EQ(gate.inside(), kLimit);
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
