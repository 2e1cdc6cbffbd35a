// The readings every call applies to an answer.
#include "server/server_answer.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace {

// Builds an answer without any network. With ok set to false the body is kept beside the status
// 500, which lets a test show that a readable body is ignored after a failure.
ServerAnswer answer(const std::string& body, bool ok = true) {
    engine::http::Response r;
    r.ok = ok;
    r.status = ok ? 200 : 500;
    r.body = body;
    return ServerAnswer("test", r);
}

TEST(ServerAnswerReadings, PlainTextAndIntegerCode) {
    struct Case {
        const char* json;
        const char* plain;
        int code;
    };
    // plainText() removes quotes at every depth, so {"a":"b"} reads {a:b}. integerCode() accepts
    // JSON integers alone: the text "1" and the fraction 1.5 give 0, and so does 99999999999,
    // which does not fit an int. A code of 0 can thus mean a real zero or no usable number.
    for (auto c :
         {Case{R"(1)", "1", 1}, Case{R"("1")", "1", 0}, Case{R"(0)", "0", 0}, Case{R"("0")", "0", 0},
          Case{R"(-7)", "-7", -7}, Case{R"(1.5)", "1.5", 0}, Case{R"(12.5)", "12.5", 0},
          Case{R"("Say \"hi\" now")", "Say hi now", 0}, Case{R"("é ü")", "é ü", 0}, Case{R"(true)", "true", 0},
          Case{R"(null)", "null", 0}, Case{R"({"a":"b"})", "{a:b}", 0}, Case{R"(99999999999)", "99999999999", 0}}) {
        auto v = nlohmann::json::parse(c.json);
        EXPECT_EQ(ServerAnswer::plainText(&v), c.plain) << c.json;
        EXPECT_EQ(ServerAnswer::integerCode(v), c.code) << c.json;
    }
    // A null pointer reads as empty text, so the result of member() can be passed on without a
    // check.
    EXPECT_EQ(ServerAnswer::plainText(nullptr), "");
}

TEST(ServerAnswerReadings, JsonTextKeepsTheQuotesOfAString) {
    EXPECT_EQ(ServerAnswer::jsonText(nlohmann::json("abc")), "\"abc\"");
    // The spaces of the source are gone: the text is written anew in compact form and not cut out
    // of the body.
    EXPECT_EQ(ServerAnswer::jsonText(nlohmann::json::parse(R"({ "b" : [1, 2] })")), R"({"b":[1,2]})");
}

TEST(ServerAnswerReadings, MembersOfMembersAndElementZero) {
    auto a = answer(R"({"success":{"token":"t","user":{"email":"e"}},"list":[{"x":1},{"x":2}],"empty":[]})");
    EXPECT_TRUE(a.has("success"));
    // has() looks at the top level only. "token" exists one level down, and member() with the full
    // path is needed to reach it.
    EXPECT_FALSE(a.has("token"));
    EXPECT_EQ(ServerAnswer::plainText(a.member({"success", "token"})), "t");
    EXPECT_EQ(ServerAnswer::plainText(a.member({"success", "user", "email"})), "e");
    EXPECT_EQ(a.member({"success", "missing"}), nullptr);
    // The path goes on past a string. The walk has to end in null there, as it does for a missing
    // key, and not throw.
    EXPECT_EQ(a.member({"success", "token", "deeper"}), nullptr);
    ASSERT_NE(ServerAnswer::element0(a.member({"list"})), nullptr);
    EXPECT_EQ(ServerAnswer::jsonText(*ServerAnswer::element0(a.member({"list"}))), R"({"x":1})");
    EXPECT_EQ(ServerAnswer::element0(a.member({"empty"})), nullptr);
    // An object is not a list, so it has no element zero, the same result as for the empty list.
    EXPECT_EQ(ServerAnswer::element0(a.member({"success"})), nullptr);
}

TEST(ServerAnswerReadings, ABodyThatIsNotAJsonObjectHasNoKeys) {
    // Two of these bodies hold the word "success" as a JSON value and one as HTML text. Searching
    // the body for the word would accept them; a key of an outer object is what counts.
    for (const char* body : {"", "not json", "<html>success</html>", "[\"success\"]", "\"success\"", "42"})
        EXPECT_FALSE(answer(body).has("success")) << body;
}

TEST(ServerAnswerReadings, ATransportFailureReadsNoBody) {
    auto a = answer(R"({"success":1})", false);
    EXPECT_TRUE(a.transportFailed());
    EXPECT_FALSE(a.has("success"));
}

TEST(ServerAnswerReadings, NeedLogsTheMissingMember) {
    engine::LogCapture log;
    // need() returns null like member() and also logs the path it looked for, each name in quotes
    // and joined by dots.
    auto a = answer(R"({"success":{}})");
    EXPECT_EQ(a.need({"success", "token"}), nullptr);
    EXPECT_TRUE(log.contains("\"success\".\"token\"")) << log.text();
}

}  // namespace
