// How fast the server lets a new account's experience be believed. The floors
// guard the envelope of what the fastest economy can have earned by an
// account's age (25 s for level 6, 115 s for level 8, 274 s for level 10 and
// 873 s for level 15); the rate bound alone believed them after 18, 26, 32 and
// 69 s.
#include <gtest/gtest.h>

#include <cstdint>

#include "backend/deder_ledger.h"
#include "records/balance.h"

namespace backend {
namespace {

std::int64_t experienceOfLevel(std::int32_t level) {
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i + 1 < level; ++i) sum += balance::expTable[static_cast<std::size_t>(i)];
    return sum;
}

// The fewest whole seconds after which a fresh account claiming `experience` is believed in full.
std::int64_t secondsToBelieve(std::int64_t experience, const LedgerRules& rules) {
    std::int64_t lo = 0, hi = 1;
    while (believableAtAge(0, experience, hi, hi, rules) < experience) hi *= 2;
    while (lo + 1 < hi) {
        const std::int64_t mid = (lo + hi) / 2;
        (believableAtAge(0, experience, mid, mid, rules) < experience ? lo : hi) = mid;
    }
    return hi;
}

TEST(ExperienceBound, ANewAccountReachesALevelNoSoonerThanAdvertsAndGoldCouldTakeIt) {
    const LedgerRules rules;
    struct Case {
        std::int32_t level;
        std::int64_t atLeastSeconds;
    } cases[] = {{6, 20}, {8, 100}, {10, 250}, {15, 800}};
    for (const auto& c : cases) {
        const auto exp = experienceOfLevel(c.level);
        ASSERT_EQ(levelOf(exp), c.level);
        const auto seconds = secondsToBelieve(exp, rules);
        EXPECT_GE(seconds, c.atLeastSeconds) << "level " << c.level;
        // Held back, never refused: the whole claim is believed once the time has passed.
        EXPECT_EQ(believableAtAge(0, exp, seconds, seconds, rules), exp);
        EXPECT_LT(believableAtAge(0, exp, seconds - 1, seconds - 1, rules), exp);
    }
}

}  // namespace
}  // namespace backend
