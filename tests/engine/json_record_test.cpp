/*
 * Checks how records are written to JSON and read back, using two small structs that list their
 * own fields through jsonFields. Writing is compared with exact text, so field order, escapes and
 * the form of floats are all fixed. Reading is lenient inside an object, where a field that cannot
 * be used keeps its value, and strict about the text as a whole, which is refused without touching
 * the record. The last test holds the parser against nlohmann's on thousands of damaged texts,
 * with sameTree as the judge.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/json_record.h"

namespace {

// The default of 7 is neither zero nor a value used in the texts, so a field that kept its default
// can be told from one that was read.
struct Inner {
    std::int32_t n = 7;
    static constexpr auto jsonFields() { return std::make_tuple(engine::json::field("n", &Inner::n)); }
};

// One field of each supported shape, each scalar with a known default. The reading tests rely on
// these defaults to see that a field was left alone.
struct Sample {
    std::string text = "a";
    std::int32_t small = 1;
    std::int64_t big = 2;
    float f = 0.5f;
    bool flag = false;
    std::vector<Inner> inner;
    std::array<std::int32_t, 3> fixed{};
    static constexpr auto jsonFields() {
        using engine::json::field;
        // The order of this tuple is the order of the keys in the written text; the pointers to
        // members let the same list serve reading and writing.
        return std::make_tuple(field("text", &Sample::text), field("small", &Sample::small), field("big", &Sample::big),
                               field("f", &Sample::f), field("flag", &Sample::flag), field("inner", &Sample::inner),
                               field("fixed", &Sample::fixed));
    }
};

TEST(JsonRecord, WritesCompactlyInDeclarationOrder) {
    Sample s;
    s.text = "q\"\\\n\x01";
    s.inner = {Inner{}, Inner{3}};
    EXPECT_EQ(
        engine::json::write(s),
        R"({"text":"q\"\\\n\u0001","small":1,"big":2,"f":0.5,"flag":false,"inner":[{"n":7},{"n":3}],"fixed":[0,0,0]})");
}

// Escapes at either end, next to each other and between plain runs; every byte below 0x20.
TEST(JsonRecord, StringsKeepTheirPlainRunsAndEscapeTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {"", R"("")"},
        {"plain text, no escape", R"("plain text, no escape")"},
        {"\"starts", R"("\"starts")"},
        {"ends\\", R"("ends\\")"},
        {"\"\"\\\\", R"("\"\"\\\\")"},
        {"a\tb\rc\bd\fe\nf", R"("a\tb\rc\bd\fe\nf")"},
        {std::string("nul\0mid", 7), R"("nul\u0000mid")"},
        {"\x1f\x7f\xc3\xa9", "\"\\u001f\x7f\xc3\xa9\""},
    };
    for (const auto& [text, written] : cases) {
        // The "x" already in the string shows that appendString adds to its output and does not
        // clear it.
        std::string out = "x";
        engine::json::appendString(out, text);
        EXPECT_EQ(out, "x" + written);
    }
    std::string every;
    // Every ASCII character but NUL goes through one string and must come back unchanged. NUL has
    // its own case above, with an explicit length because a plain literal would end there.
    for (int c = 1; c < 0x80; ++c) every += static_cast<char>(c);
    std::string out;
    engine::json::appendString(out, every);
    EXPECT_EQ(engine::json::parse(out).get<std::string>(), every);
}
TEST(JsonRecord, FloatsUseTheShortestTextThatReadsBack) {
    for (float f : {0.1f, 0.00009f, 1.0f / 3.0f, 12.5f, 3.4e38f, 1e-7f}) {
        const std::string text = engine::json::write(f);
        EXPECT_EQ(std::stof(text), f) << text;
        EXPECT_LE(text.size(), 13u) << text;
    }
    EXPECT_EQ(engine::json::write(0.1f), "0.1");
    EXPECT_EQ(engine::json::write(0.0f), "0");
    // JSON text drops the sign of a zero, although shortestText itself keeps it and gives "-0".
    EXPECT_EQ(engine::json::write(-0.0f), "0");
}

TEST(JsonRecord, ReaderIgnoresUnknownKeysAndKeepsAbsentOrMistypedFields) {
    Sample s;
    ASSERT_TRUE(engine::json::read(
        R"({"extra":1,"small":"9","big":9007199254740993,"f":2,"flag":1,"inner":[{"n":"x"},{"n":4}],"fixed":[5]})", s));
    EXPECT_EQ(s.text, "a");  // absent
    EXPECT_EQ(s.small, 1);   // a string is the wrong type
    // This is 2^53 + 1, which a double cannot hold. Read by way of one it would come out as
    // 9007199254740992.
    EXPECT_EQ(s.big, 9007199254740993);
    EXPECT_EQ(s.f, 2.0f);  // an integer is a number
    EXPECT_FALSE(s.flag);  // 1 is not a boolean
    ASSERT_EQ(s.inner.size(), 2u);
    EXPECT_EQ(s.inner[0].n, 7);  // element of the wrong type keeps its default
    EXPECT_EQ(s.inner[1].n, 4);
    // A list shorter than the fixed array fills the front, and the rest keeps its zeros.
    EXPECT_EQ(s.fixed, (std::array<std::int32_t, 3>{5, 0, 0}));
}

TEST(JsonRecord, OutOfRangeIntegersKeepTheInitialValue) {
    Sample s;
    // 4294967296 is 2^32, so cutting it to 32 bits would give 0. The value must be left out as a
    // whole, while the next key is still read.
    ASSERT_TRUE(engine::json::read(R"({"small":4294967296,"big":-1})", s));
    EXPECT_EQ(s.small, 1);
    EXPECT_EQ(s.big, -1);
}

TEST(JsonRecord, FloatsBeyondTheirRangeKeepTheInitialValue) {
    // Read as an infinity, they would be written back as 0: a record that changes on its way round.
    struct Case {
        const char* text;
        float read;
    };
    // The largest float is about 3.4028e38, so 3.4e38 fits and 3.5e38 leaves the initial 0.5. Too
    // small is not out of range: 1e-60 is read as 0.
    for (auto c : {Case{"3.4e38", 3.4e38f}, Case{"-3.4e38", -3.4e38f}, Case{"3.5e38", 0.5f}, Case{"-1e300", 0.5f},
                   Case{"9e85", 0.5f}, Case{"1e-60", 0.0f}}) {
        Sample s;
        ASSERT_TRUE(engine::json::read(std::string(R"({"f":)") + c.text + "}", s)) << c.text;
        EXPECT_EQ(s.f, c.read) << c.text;
    }
}

TEST(JsonRecord, TextThatIsNotAnObjectIsRefused) {
    for (const char* bad : {"", "{", "[1,2]", "\"x\"", "nul", "{\"text\":\"\xff\"}"}) {
        Sample s;
        // 5 differs from the default 1, so a reader that resets the record before refusing the
        // text would be caught.
        s.small = 5;
        EXPECT_FALSE(engine::json::read(bad, s)) << bad;
        EXPECT_EQ(s.small, 5);
    }
}

// The same value kind for kind: an unsigned 1 and a signed 1 compare equal otherwise.
bool sameTree(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.type() != b.type()) return false;
    // A refused text comes back as a discarded value. Two refusals count as the same here,
    // whatever == makes of them.
    if (a.is_discarded()) return true;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        // With equal sizes, finding each key of a in b is enough to know that b has no others.
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !sameTree(*it, *other)) return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameTree(a[i], b[i])) return false;
        return true;
    }
    // -0.0 == 0.0 holds, so the sign has to be compared on its own.
    if (a.is_number_float() && std::signbit(a.get<double>()) != std::signbit(b.get<double>())) return false;
    return a == b;
}

// Every text parses to what nlohmann's parser makes of it, refusals included: a table of
// edge cases, and every text one byte away from a saved game (removed, or replaced).
TEST(JsonRecord, ParsingGivesTheGeneralParsersValueForEveryText) {
    const std::string saved =
        R"({"playerEmail":"a@b.c","totalExp":1200,"totalGold":7,"totalDEder":3.5,"lastTimeGetGold":"6380",)"
        R"("list":[12,-11,0,3],"vip":[{"id":"a1","per":0.001,"on":true,"off":false,"none":null}],"e":1e-3})";
    // The long numbers sit at the edges of 64 bits. 18446744073709551615 is the largest unsigned
    // value and -9223372036854775808 the smallest signed one; a step beyond either no longer fits
    // an integer, and nlohmann makes it a double.
    std::vector<std::string> texts = {
        "",
        " ",
        "0",
        "-0",
        "00",
        "01",
        "-",
        "-a",
        "1.",
        ".5",
        "1e",
        "1e5",
        "1E+5",
        "2e-3",
        "1e-400",
        "1e400",
        "-1e400",
        "-0.0",
        "0.1e-2",
        "123456789012345678",
        "-123456789012345678",
        "1234567890123456789",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "true",
        "tru",
        "truex",
        "nul",
        "null",
        "[1,2,]",
        "[,]",
        "[]",
        " [ ] ",
        "{}",
        R"({"a":1,})",
        R"({"a":1,"a":[2]})",
        R"({"a":{"b":1},"a":{"c":2}})",
        R"({"a" 1})",
        R"({a:1})",
        R"("\u0041")",
        R"("\ud800")",
        R"("\x")",
        "\"a\tb\"",
        "\"\xc3\xa9\"",
        "\"\xff\"",
        "\"\xed\xa0\x80\"",
        "[1] [2]",
        "[1]   \n",
        " \t\r\n{} \r",
        R"("\/\b\f\n\r\t\"\\")",
        R"("ends in a backslash\)",
        "\"unterminated",
        std::string("\"nul\0\"", 6),
        std::string("[1]\0", 4),
        "[" + saved + "," + saved + "]",
        R"({"data":")" + saved.substr(0, 20) + R"(\"quoted\"","msg":"Bench","version":100})"};
    // Nesting just below, at and just above 64 levels, and one well past it, so that a change of
    // method at such a depth would show.
    for (int depth : {63, 64, 65, 100}) texts.push_back(std::string(depth, '[') + std::string(depth, ']'));
    for (std::size_t i = 0; i < saved.size(); ++i) {
        texts.push_back(saved.substr(0, i) + saved.substr(i + 1));
        // Each byte of the saved text gives 18 texts: one without it and 17 with another in its
        // place. \x01 is a control character JSON forbids unescaped, and \xc3 opens a two-byte
        // UTF-8 character that the next byte does not complete.
        for (char c : {'"', '\\', '0', '9', '-', '+', '.', 'e', ',', ':', '{', '}', '[', ']', ' ', '\x01', '\xc3'}) {
            std::string t = saved;
            t[i] = c;
            texts.push_back(t);
        }
    }
    for (const auto& text : texts)
        EXPECT_TRUE(sameTree(engine::json::parse(text), nlohmann::json::parse(text, nullptr, false))) << text;
}

}  // namespace
