// The wallet's amount rule, which the game and the server read alike.
#include <gtest/gtest.h>

#include "records/deder_amount.h"

namespace {

// An amount is digits, optionally followed by a point with more digits. The refused list holds
// forms that strtod would accept, such as 1e2, 0x3C, inf and a leading blank, so the rule must be
// stricter than a plain number parse.
TEST(DederAmount, OnlyPlainDecimalsAreAmounts) {
    struct Case {
        const char* text;
        std::optional<double> amount;
    };
    const Case cases[] = {
        {"60", 60},
        {"50.5", 50.5},
        {"0.25", 0.25},
        {"007", 7},
        {"1e2", std::nullopt},
        {"+60", std::nullopt},
        {"-60", std::nullopt},
        {"60.", std::nullopt},
        {".5", std::nullopt},
        {"6.0.1", std::nullopt},
        {"60abc", std::nullopt},
        {" 60", std::nullopt},
        {"0x3C", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"", std::nullopt},
        {"123456789012345678901234567890123", std::nullopt},  // 33 characters
    };
    for (const auto& c : cases) EXPECT_EQ(readDEderAmount(c.text), c.amount) << '"' << c.text << '"';
}

}  // namespace
