// Bodies and tokens that a broken or hostile client may send: each gets its
// refusal shape with HTTP 200, nothing crashes and nothing changes.
#include <functional>

#include "tests/backend/server_fixture.h"

namespace backendtest {
namespace {

// Shared fixture of the tests below. They send broken bodies, broken tokens and oversized or
// awkward text, and afterwards check through ordinary requests that accounts, saves and sessions
// are as before. The setting is made in the constructor, which runs ahead of SetUp and the test
// body.
class BadInputTest : public ServerTest {
protected:
    BadInputTest() { settings.minClientVersion = 1; }
};

// One POST path with the way to read its answers. Success looks different from path to path: login
// puts even its refusals under "success", so the presence of that key proves nothing there and the
// nested error must be 0.
struct PathRule {
    const char* path;
    std::function<bool(const json&)> accepted;
    const char* refusalKey;  // the key every refusal carries
};

const std::vector<PathRule>& postPaths() {
    // Built on the first call and shared afterwards, which makes returning a reference valid. A
    // row added here is tried with each of the bad bodies.
    static const std::vector<PathRule> rules = {
        {"api/register", [](const json& a) { return a.contains("success"); }, "error"},
        {"api/login", [](const json& a) { return a["success"]["error"] == 0; }, "success"},
        {"api/forgotpassword", [](const json& a) { return a["error"] == 0; }, "message"},
        {"api/resetpassword", [](const json& a) { return a["error"] == 0; }, "message"},
        {"api/updateguestinfo", [](const json& a) { return a.contains("success"); }, "error"},
        {"api/savegame", [](const json& a) { return a.contains("success"); }, "msg"},
        {"api/loadgame", [](const json& a) { return a.contains("success"); }, "msg"},
        {"api/merge_car", [](const json& a) { return a.contains("gift"); }, "error"},
        {"api/updatexcoin", [](const json& a) { return a.contains("success"); }, "error"},
        {"api/update_free_count", [](const json& a) { return a.contains("success"); }, "error"},
        {"api/ref_level6", [](const json& a) { return a.contains("success"); }, "error"},
        {"api/transfer", [](const json& a) { return a.contains("success"); }, "error"},
    };
    return rules;
}

// Pairs of a label for failure messages and a raw body. They are texts, not json values, because
// several of them could not be expressed as one.
std::vector<std::pair<std::string, std::string>> badBodies() {
    // The adjacent literals join into a single object that mixes the keys of many paths, each with
    // a value of the wrong type, so one body serves them all.
    std::string wrongTypes =
        R"({"name":3,"email":1,"password":2,"c_password":2,"invite_code":4,"n_password":8,"data":5,"msg":6,)"
        R"("version":"100","coin":"x","currentlevelcar":"3","freespincount":"1","xcoinspincount":[],)"
        R"("freegoldcount":{},"level":"8","address":7})";
    // The huge and the deeply nested bodies stay near 60,000 bytes. They have to reach the handler
    // and be refused there with status 200, whereas a body of 71,680 bytes is cut off with 413 in
    // a later test.
    return {
        {"empty", ""},
        {"not JSON", "this is not json"},
        {"truncated", R"({"email":"a@b.c","password":)"},
        {"array", "[1,2,3]"},
        {"null", "null"},
        {"string", "\"text\""},
        {"missing keys", "{}"},
        {"wrong types", wrongTypes},
        {"non-UTF-8", "{\"email\":\"\xff\xfe@example.com\",\"name\":\"\xc3\x28\",\"password\":\"secret1\"}"},
        {"huge value", R"({"email":")" + std::string(60000, 'a') + R"(@x.y","password":"secret1"})"},
        {"deep nesting", std::string(30000, '[') + std::string(30000, ']')},
        {"NUL in text", R"({"email":"a\u0000@b.c","name":"n\u0000","password":"secret1","c_password":"secret1"})"},
    };
}

TEST_F(BadInputTest, EveryPathRefusesBadBodiesInItsShape) {
    auto p = newPlayer("keep@example.com");
    save(p, 42, 100);
    setDeder(p, 60);
    // Taken after the save and the balance are in place, so the final comparison covers both.
    auto before = userDetail(p);
    auto guest = get("api/guestregister")["success"]["user"];
    std::string guestToken = login(guest["email"], guest["pass"])["success"]["token"];

    for (const auto& rule : postPaths()) {
        // Binding accepts guests alone. With the member's token it would be refused whatever the
        // body said, and the bodies would not be tested.
        const std::string& token = std::string(rule.path) == "api/updateguestinfo" ? guestToken : p.token;
        for (const auto& [label, body] : badBodies()) {
            auto r = raw("POST", rule.path, body, token);
            // No response at all means the connection failed or the server is gone; going on would
            // bury the label of the body that did it.
            ASSERT_TRUE(r) << rule.path << " " << label;
            EXPECT_EQ(r->status, 200) << rule.path << " " << label;
            auto answer = json::parse(r->body, nullptr, false);
            // Unparsable text becomes a discarded value, which is no object, so this check covers
            // broken JSON as well.
            ASSERT_TRUE(answer.is_object()) << rule.path << " " << label << ": " << r->body;
            EXPECT_FALSE(rule.accepted(answer)) << rule.path << " " << label << ": " << r->body;
            // The second half accepts login's shape, with its message nested inside "success".
            EXPECT_TRUE(answer.contains(rule.refusalKey) || answer["success"].contains("msg"))
                << rule.path << " " << label << ": " << r->body;
        }
    }
    // Nothing changed: the account, its save, the guest and the number of accounts.
    EXPECT_EQ(userDetail(p), before);
    EXPECT_EQ(post("api/loadgame", R"({"version":100})", p.token)["success"][0]["data"], savedGame(42));
    // The guest's generated credentials still work, so none of the bodies bound it.
    EXPECT_EQ(login(guest["email"], guest["pass"])["success"]["error"], 0);
    // The player and the guest: a registration that slipped through would be a third entry.
    EXPECT_EQ(get("api/top200", p.token)["success"].size(), 2u);
}

// Eight headers against twelve paths. Among them are near misses: the real token with one letter
// added, under another scheme, and without any scheme.
TEST_F(BadInputTest, BadTokensAreRefusedOnEveryAuthorisedPath) {
    auto p = newPlayer("tok@example.com");
    const std::string unknown(64, 'b');
    const std::vector<std::string> headers = {"",
                                              "Bearer ",
                                              "Bearer " + unknown,
                                              "Basic " + p.token,
                                              "Bearer ' OR 1=1 --",
                                              "Bearer " + p.token + "x",
                                              "Bearer " + std::string(4000, 'f'),
                                              p.token};
    struct Path {
        const char* method;
        const char* path;
        const char* body;
        const char* key;
    };
    // Most bodies are well formed, so that the token is what gets refused. The empty one for
    // savegame shows the order of the checks: the session is judged before the body.
    const Path paths[] = {
        {"POST", "api/savegame", "", "msg"},
        {"POST", "api/loadgame", R"({"version":100})", "msg"},
        {"POST", "api/merge_car", R"({"currentlevelcar":3})", "error"},
        {"POST", "api/updatexcoin", R"({"coin":5})", "error"},
        {"POST", "api/update_free_count", R"({"freespincount":1,"xcoinspincount":1,"freegoldcount":1})", "error"},
        {"GET", "api/top200", "", "error"},
        {"GET", "api/total_car", "", "error"},
        {"GET", "api/get_transfer_coin", "", "error"},
        {"GET", "api/userdetail", "", "error"},
        {"POST", "api/ref_level6", R"({"level":8})", "error"},
        {"POST", "api/transfer", R"({"address":"0x1","coin":"60"})", "error"},
        {"POST", "api/updateguestinfo", R"({"email":"a@b.c","password":"secret1","c_password":"secret1","name":"n"})",
         "error"},
    };
    for (const auto& path : paths) {
        for (const auto& header : headers) {
            auto r = rawWithHeader(path.method, path.path, path.body, header);
            ASSERT_TRUE(r) << path.path;
            EXPECT_EQ(r->status, 200);
            // Each path must answer its own key and nothing more. The header is shortened to 20
            // characters in the message because one of them is 4,000 long.
            EXPECT_EQ(json::parse(r->body, nullptr, false), (json{{path.key, "Session expired. Please log in again."}}))
                << path.path << " with \"" << header.substr(0, 20) << "\"";
        }
    }
    // The real token still works after being sent in its spoiled forms.
    EXPECT_TRUE(userDetail(p).contains("success"));
}

// The one refusal in these tests that is not a 200. The save afterwards shows that the server goes
// on serving the same player.
TEST_F(BadInputTest, BodiesOverThePayloadLimitAreCutOff) {
    auto p = newPlayer("big@example.com");
    auto r = raw("POST", "api/savegame", std::string(70 * 1024, ' '), p.token);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    EXPECT_EQ(save(p, 3), json::parse(R"({"success":true})"));
}

// Each text field is given quotes and SQL fragments. They must come back letter for letter, and
// the second account's save shows that nothing in them was executed.
TEST_F(BadInputTest, SqlMetacharactersAreStoredAsPlainText) {
    const std::string email = "o'brien\";DROP/**/TABLE/**/accounts;--@example.com";
    const std::string name = "Robert'); DELETE FROM saves; --";
    auto other = newPlayer("other@example.com");
    save(other, 77, 100);
    auto reg = post("api/register", json{{"name", name},
                                         {"email", email},
                                         {"password", "' OR '1'='1"},
                                         {"c_password", "' OR '1'='1"},
                                         {"invite_code", "' OR 1=1 --"}});
    // Spliced into a query, this condition would match any row and pass as somebody's code; as
    // plain text it matches none.
    EXPECT_EQ(reg, (json{{"error", "The invite code is not valid."}}));
    reg = post("api/register", json{{"name", name},
                                    {"email", email},
                                    {"password", "' OR '1'='1"},
                                    {"c_password", "' OR '1'='1"},
                                    {"invite_code", ""}});
    EXPECT_EQ(reg, json::parse(R"({"success":{"error":0}})"));
    // The account's real password is itself such a condition, so a wrong one must still fail and
    // the exact text must succeed.
    EXPECT_EQ(login(email, "anything")["success"]["error"], 1);
    auto user = login(email, "' OR '1'='1")["success"]["user"];
    EXPECT_EQ(user["email"], email);
    EXPECT_EQ(user["name"], name);
    EXPECT_EQ(post("api/loadgame", R"({"version":100})", other.token)["success"][0]["data"], savedGame(77));
    believeLevel(other, 15);
    EXPECT_EQ(post("api/transfer", json{{"address", "' OR 1=1 --"}, {"coin", "60"}}, other.token)["error"],
              "The wallet address is not valid.");
}

}  // namespace
}  // namespace backendtest
