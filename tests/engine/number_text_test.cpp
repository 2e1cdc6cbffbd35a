/*
 * Checks the text form of numbers in both directions. shortestText is held against a table of
 * chosen values and, where the standard library offers std::to_chars for floats, against that on
 * random values. parseFloat and parseInteger must take the whole text or refuse it, and a refusal
 * leaves the output as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <version>

#include "engine/core/number_text.h"

#if defined(__cpp_lib_to_chars)
#include <charconv>
#endif

namespace {

TEST(NumberText, FloatsAndDoublesTakeTheirShortestReadableForm) {
    struct Case {
        double value;
        // The table keeps every value as a double, and this flag says whether to narrow it first.
        // The type matters: a third needs 8 digits as a float and 16 as a double.
        bool isFloat;
        const char* text;
    };
    const Case cases[] = {
        {0.1, true, "0.1"},
        {0.0, true, "0"},
        {-0.0, true, "-0"},
        {-12.5, true, "-12.5"},
        {1.0 / 3.0, true, "0.33333334"},
        {1e-5, true, "1e-05"},   // shorter than 0.00001
        {0.001, true, "0.001"},  // as long as 1e-03: fixed wins the tie
        {100000, true, "1e+05"},
        {123456792, true, "123456792"},  // a whole number keeps its exact digits
        {1e22, true, "1e+22"},
        {3.4e38, true, "3.4e+38"},
        // Just above a power of two, where the gap below is half the gap above.
        {1.2621774483536189e-29, true, "1.2621775e-29"},
        {1.5474250491067253e+26, true, "1.5474251e+26"},
        {0.1, false, "0.1"},
        {1.0 / 3.0, false, "0.3333333333333333"},
        {9007199254740993.0, false, "9007199254740992"},
        {7.120236347223045e-307, false, "7.120236347223045e-307"},
        {1e300, false, "1e+300"},
    };
    for (const auto& c : cases) {
        const std::string text =
            c.isFloat ? engine::shortestText(static_cast<float>(c.value)) : engine::shortestText(c.value);
        EXPECT_EQ(text, c.text) << c.value;
    }
}

#if defined(__cpp_lib_to_chars)
// Where the standard library has the shortest form itself, ours must agree on
// every value, whole bit patterns and everyday fractions alike.
template <class T, class Bits>
void expectSameAsToChars(std::mt19937_64& rng, int count) {
    for (int i = 0; i < count; ++i) {
        T v;
        // Every third value is an everyday fraction, with a divisor from 1 to 1000 and so never
        // zero. The others are random bit patterns, which reach the very large and very small
        // exponents.
        if (i % 3 == 0) {
            v = static_cast<T>(rng() % 100000) / static_cast<T>(1 + rng() % 1000);
        } else {
            const auto bits = static_cast<Bits>(rng());
            std::memcpy(&v, &bits, sizeof v);
            // Random bits can also spell infinity or NaN, which have no digits to compare.
            if (!std::isfinite(v)) continue;
        }
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        // ASSERT ends this function at the first difference, so one fault does not print thousands
        // of lines.
        ASSERT_EQ(engine::shortestText(v), std::string(buf, r.ptr));
    }
}

TEST(NumberText, AgreesWithTheStandardLibrary) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 rng(19);
    expectSameAsToChars<float, std::uint32_t>(rng, 60000);
    expectSameAsToChars<double, std::uint64_t>(rng, 30000);
}
#endif

TEST(NumberText, ParseFloatTakesOnlyAWholeFiniteNumber) {
    // Spaces around the number are allowed; between or inside numbers they are not, as "1 2" shows
    // below.
    const std::pair<const char*, float> good[] = {{"1.5", 1.5f}, {" -2 ", -2.0f}, {"3e2", 300.0f}, {".25", 0.25f}};
    for (const auto& [text, value] : good) {
        float out = 0;
        EXPECT_TRUE(engine::parseFloat(text, out)) << text;
        EXPECT_EQ(out, value) << text;
    }
    for (const char* text :
         {"", " ", ".", "-", "1,5", "1.5x", "x1", "1e", "1e+", "1e999", "nan", "inf", "0x10", "1 2"}) {
        // 7 is none of the values a partial read would give, so a parser that stores before it
        // refuses is noticed.
        float out = 7;
        EXPECT_FALSE(engine::parseFloat(text, out)) << text;
        EXPECT_EQ(out, 7) << text;
    }
}

TEST(NumberText, ParseIntegerTakesOnlyAWholeNumberThatFitsTheType) {
    const std::pair<const char*, std::int64_t> good[] = {
        {"1767225600", 1767225600}, {" +42\n", 42}, {"-3", -3}, {"99999999999", 99999999999}};
    for (const auto& [text, value] : good) {
        std::int64_t out = 0;
        EXPECT_TRUE(engine::parseInteger(text, out)) << text;
        EXPECT_EQ(out, value) << text;
    }
    // The last text has 20 digits and is past the 64-bit limit of 9223372036854775807. It must be
    // refused, not wrapped or clamped.
    for (const char* text : {"", " ", "+", "12.5", "1e3", "12abc", "0x10", "1 2", "++1", "99999999999999999999"}) {
        std::int64_t out = 7;
        EXPECT_FALSE(engine::parseInteger(text, out)) << text;
        EXPECT_EQ(out, 7) << text;
    }
    // The same text is accepted above for 64 bits, so the limit comes from the type of the output.
    std::int32_t narrow = 7;
    EXPECT_FALSE(engine::parseInteger("99999999999", narrow)) << "past 32 bits";
    EXPECT_EQ(narrow, 7);
}

}  // namespace
