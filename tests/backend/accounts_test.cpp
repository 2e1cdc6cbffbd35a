// Registration, logins, guests, passwords and sessions over real HTTP.
#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "records/server_records.h"
#include "tests/backend/server_fixture.h"

namespace backendtest {
namespace {

using AccountsTest = ServerTest;

// Follows one fresh account from registration to its first login and checks the answer twice, as
// raw JSON and through the LoginInfo reader, so a field that is missing or has changed type fails
// in one view or the other.
TEST_F(AccountsTest, LoginAnswersTokenAndEveryUserField) {
    ASSERT_EQ(registerAccount("ann@example.com"), json::parse(R"({"success":{"error":0}})"));
    auto answer = login("ann@example.com", "secret1");
    const auto& success = answer["success"];
    EXPECT_EQ(success["error"], 0);
    ASSERT_TRUE(success["token"].is_string());
    EXPECT_EQ(success["token"].get<std::string>().size(), 64u);

    // The game reads the record with its own reader: every field must be there with its type.
    LoginInfo info;
    // The reader takes text, so the parsed answer is dumped again first. An ASSERT, because the
    // checks below would otherwise look at a record that was never filled.
    ASSERT_TRUE(engine::json::read(success.dump(), info));
    EXPECT_EQ(info.token, success["token"]);
    // Beside the record, the ledger's balance whole (the record's "deder" is single precision).
    json user = success["user"];
    EXPECT_EQ(user["deder_balance"], user["deder"]);
    // The next comparison is of whole objects, and the record written back has no such key, so
    // leaving it in would fail the test.
    user.erase("deder_balance");
    // Round trip: the record as read is written out again and must equal the server's object key
    // for key. A field that is dropped, added or converted is caught without being named here.
    EXPECT_EQ(json::parse(engine::json::write(info.user)), user);
    EXPECT_EQ(info.user.email, "ann@example.com");
    EXPECT_EQ(info.user.name, "ann");
    EXPECT_EQ(info.user.ref_code.size(), 8u);
    EXPECT_EQ(info.user.address.rfind("0x", 0), 0u);
    // Two characters of prefix and forty after it.
    EXPECT_EQ(info.user.address.size(), 42u);
    // Compared as one text, so order and separators count too. The thirteen numbers add up to
    // 10,000,000: 9,990,000 from the first three, 9,000 from the six of 1500 and 1,000 from the
    // four of 250.
    EXPECT_EQ(info.user.spin_percent, "5000000,4000000,990000,1500,1500,1500,1500,1500,1500,250,250,250,250");
    EXPECT_EQ(info.user.freespincount, 5);
    EXPECT_EQ(info.user.xcoinspincount, 5);
    EXPECT_EQ(info.user.freegoldcount, 10);
    EXPECT_EQ(info.user.gold, 10);
}

// Table-driven: one account is made first so that its address is taken, then each form is posted
// and its reason compared word for word.
TEST_F(AccountsTest, RegistrationRefusalsNameTheReason) {
    ASSERT_EQ(registerAccount("taken@example.com"), json::parse(R"({"success":{"error":0}})"));
    struct Case {
        const char* label;
        json body;
        const char* reason;
    };
    // Builds a complete form, so a case has to spoil just the field it is about and no other check
    // can supply the reason. The invite code defaults to empty, which stands for none given.
    auto form = [](std::string email, std::string pw, std::string confirm, std::string invite = "") {
        return json{
            {"name", "n"}, {"email", email}, {"password", pw}, {"c_password", confirm}, {"invite_code", invite}};
    };
    // The limits are probed one step outside: 250 letters and the five characters of "@b.cd" make
    // 255, one over 254, and "12345" is one short of six. The capitals case shows that addresses
    // are compared without regard to case.
    const Case cases[] = {
        {"no @", form("plainaddress", "secret1", "secret1"), "The email must be a valid email address."},
        {"too long", form(std::string(250, 'a') + "@b.cd", "secret1", "secret1"),
         "The email must not be greater than 254 characters."},
        {"taken", form("taken@example.com", "secret1", "secret1"), "The email has already been taken."},
        {"taken, other case", form("TAKEN@example.com", "secret1", "secret1"), "The email has already been taken."},
        {"short password", form("x@example.com", "12345", "12345"), "The password must be at least 6 characters."},
        {"confirmation differs", form("x@example.com", "secret1", "secret2"),
         "The password confirmation does not match."},
        {"unknown invite", form("x@example.com", "secret1", "secret1", "NOPE1234"), "The invite code is not valid."},
    };
    for (const auto& c : cases) {
        // The whole answer is compared, so a refusal may carry nothing beside its error.
        EXPECT_EQ(post("api/register", c.body), (json{{"error", c.reason}})) << c.label;
    }
    // None of them made an account.
    EXPECT_EQ(login("x@example.com", "secret1")["success"]["error"], 1);
}

// A wrong password for a known account and a good-looking one for an unknown address must get the
// same shape: error 1 and a message inside "success", with no token.
TEST_F(AccountsTest, WrongCredentialsAreRefusedInTheLoginShape) {
    newPlayer("bob@example.com");
    // The first pair spells out its type because the list's element type is deduced from it; the
    // second is then converted to match.
    for (auto [email, password] : {std::pair{"bob@example.com", "wrong-pass"}, {"nobody@example.com", "secret1"}}) {
        auto answer = login(email, password);
        EXPECT_EQ(answer["success"]["error"], 1) << email;
        EXPECT_TRUE(answer["success"]["msg"].is_string());
        EXPECT_FALSE(answer["success"].contains("token"));
    }
}

// Three failures use up the account's allowance, after which the password no longer matters until
// the window is over. The settings are changed before restart, which hands them to the server.
TEST_F(AccountsTest, FailedLoginsAreLimitedPerAccountUntilTheWindowPasses) {
    settings.failedLoginsPerAccount = 3;
    restart(settings);
    newPlayer("carl@example.com");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(login("carl@example.com", "bad-pass")["success"]["error"], 1);
    // Even the right password is refused now, in the shape the game shows.
    auto limited = login("carl@example.com", "secret1");
    // The code is 1 for a wrong password as well, so just the message tells the two refusals
    // apart.
    EXPECT_EQ(limited["success"]["error"], 1);
    EXPECT_EQ(limited["success"]["msg"], "Too many failed logins. Please try again later.");
    // Capitals in the address give no second allowance: the count belongs to the account, not to
    // the spelling.
    EXPECT_EQ(login("CARL@example.com", "secret1")["success"]["msg"], limited["success"]["msg"]);

    // The fixture's clock is moved instead of waiting, one second beyond the window so that the
    // failures have aged out.
    clock.advanceSeconds(settings.rateWindowSeconds + 1);
    EXPECT_EQ(login("carl@example.com", "secret1")["success"]["error"], 0);
}

// A login its limits refuse needs no hash: it is answered at once, not after the logins waiting
// for the hashing thread (an attacker's refused logins would otherwise queue before everyone's).
TEST_F(AccountsTest, ALoginItsLimitsRefuseDoesNotWaitForTheHashesQueued) {
    // With one hash at a time, the logins below have to wait for each other, and the cost per hash
    // is raised so that the queue lasts long enough to be observed.
    settings.concurrentPasswordHashes = 1;
    settings.passwordHashOps = 3;
    settings.passwordHashMemory = 32 * 1024 * 1024;  // tens of milliseconds a hash
    restart(settings);
    auto victim = newPlayer("victim@example.com");
    auto other = newPlayer("other@example.com");
    // Uses up the victim's allowance, however large the default is. The ASSERT below proves the
    // limit is in force; without it the timing would compare nothing.
    for (int i = 0; i < settings.failedLoginsPerAccount; ++i) login(victim.email, "wrong");
    const std::string refused = "Too many failed logins. Please try again later.";
    ASSERT_EQ(login(victim.email, victim.password)["success"]["msg"], refused);

    constexpr int kQueued = 16;
    // Atomic because the client threads increment it while the test thread reads it.
    std::atomic<int> answered{0};
    std::vector<std::thread> queued;
    for (int i = 0; i < kQueued; ++i)
        queued.emplace_back([&] {
            // The right password of an account that is not limited, so these logins cannot be
            // refused early and do need their hash. A missing token reads as empty and fails the
            // check.
            EXPECT_FALSE(login(other.email, other.password)["success"].value("token", "").empty());
            ++answered;
        });
    // Real time, not the fixture's clock: the requests and hashes run on real threads.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // they reach the server and queue
    EXPECT_EQ(login(victim.email, "wrong")["success"]["msg"], refused);
    // Has to be read directly after the refusal and before the joins, since after them the count
    // is always 16.
    const int before = answered;
    for (auto& t : queued) t.join();
    // Had the refusal stood in line, nearly all sixteen would have been answered before it.
    // Answered at once, it sees just those finished during the sleep: at 30 ms a hash, about
    // three, well under the bound of 8.
    EXPECT_LT(before, kQueued / 2) << "the refusal waited for the hashes";
}

// The three failures go to three different unknown accounts, so no account comes near a limit of
// its own. What they share is the address they came from, and that is why dan, who never failed,
// is refused.
TEST_F(AccountsTest, FailedLoginsAreLimitedPerAddressOverManyAccounts) {
    settings.failedLoginsPerAddress = 3;
    restart(settings);
    newPlayer("dan@example.com");
    for (int i = 0; i < 3; ++i) login(numberedEmail("nobody", i), "whatever");
    EXPECT_EQ(login("dan@example.com", "secret1")["success"]["msg"], "Too many failed logins. Please try again later.");
    // A password change is a password check too, under the same limit.
    EXPECT_EQ(post("api/resetpassword",
                   json{{"email", "dan@example.com"}, {"password", "secret1"}, {"n_password", "another1"}})["error"],
              1);
    clock.advanceSeconds(settings.rateWindowSeconds + 1);
    // The same password still opens the account, which also shows that the refused change above
    // did not go through.
    EXPECT_EQ(login("dan@example.com", "secret1")["success"]["error"], 0);
}

// Walks a guest through its whole life: credentials made by the server, login, a save read back,
// and logout, after which the token must be dead for saving and loading alike.
TEST_F(AccountsTest, GuestRegistersLogsInSavesAndLogsOut) {
    auto guest = get("api/guestregister");
    auto email = guest["success"]["user"]["email"].get<std::string>();
    // The guest did not choose this password; the registration answer is where the client learns
    // it.
    auto pass = guest["success"]["user"]["pass"].get<std::string>();
    EXPECT_NE(email.find('@'), std::string::npos);
    EXPECT_GE(pass.size(), 16u);

    auto answer = login(email, pass);
    ASSERT_EQ(answer["success"]["error"], 0);
    // Put together by hand in the order email, password, token, user, because newPlayer makes
    // registered members, not guests.
    Player p{email, pass, answer["success"]["token"], answer["success"]["user"]};
    EXPECT_EQ(save(p, 1234), json::parse(R"({"success":true})"));
    // Loading answers a list, and its first entry must hold the data the save above wrote.
    EXPECT_EQ(post("api/loadgame", R"({"version":100})", p.token)["success"][0]["data"], savedGame(1234));

    EXPECT_EQ(raw("GET", "api/logout", {}, p.token)->status, 200);
    // The save and load paths report a dead session under "msg", where other paths use "error".
    EXPECT_EQ(save(p, 99), (json{{"msg", "Session expired. Please log in again."}}));
    EXPECT_EQ(post("api/loadgame", R"({"version":100})", p.token),
              (json{{"msg", "Session expired. Please log in again."}}));
}

// Two registrations fit the limit and the third from the same address does not; its error must be
// a text the game can show.
TEST_F(AccountsTest, GuestRegistrationsAreLimitedPerAddress) {
    settings.guestRegistrationsPerAddress = 2;
    restart(settings);
    EXPECT_TRUE(get("api/guestregister").contains("success"));
    EXPECT_TRUE(get("api/guestregister").contains("success"));
    auto refused = get("api/guestregister");
    EXPECT_FALSE(refused.contains("success"));
    EXPECT_TRUE(refused["error"].is_string());
}

// Runs the same registration under three proxy settings. With a limit of one per address, a second
// success means the server counted a different address, so the answers reveal which entry of the
// header it used.
TEST_F(AccountsTest, ForwardedAddressesCountOnlyBehindATrustedProxy) {
    auto guestFrom = [&](const char* forwarded) {
        auto r = client().Get("/api/guestregister", {{"X-Forwarded-For", forwarded}});
        // Exceptions are turned off in the parser: an unreadable body becomes a discarded value
        // that contains nothing, so it counts as a refusal, as does a request with no answer.
        return r && json::parse(r->body, nullptr, false).contains("success");
    };
    settings.guestRegistrationsPerAddress = 1;
    restart(settings);
    EXPECT_TRUE(guestFrom("198.51.100.7"));
    EXPECT_FALSE(guestFrom("198.51.100.8"));  // the claim is ignored: both came from loopback

    // Behind a proxy that is not on this machine, loopback's claims still count for nothing.
    settings.trustForwardedFor = true;
    settings.trustedProxies = {"10.0.0.0/8", "2001:db8::/32"};
    // The count survives the restart. Loopback used its one registration above, and if counts
    // began afresh the next request would succeed.
    restart(settings);
    EXPECT_FALSE(guestFrom("198.51.100.9"));  // a fresh address claimed, yet loopback's bound holds

    // Now loopback is trusted and the header is read from its right end. The two addresses below
    // pass although they were named before, because those earlier requests were charged to
    // loopback.
    settings.trustedProxies = {"10.0.0.0/8", "127.0.0.1"};
    restart(settings);
    EXPECT_TRUE(guestFrom("203.0.113.1, 198.51.100.7"));
    EXPECT_TRUE(guestFrom("198.51.100.8"));
    // Only the entry the proxy added counts, not what the client put before it...
    EXPECT_FALSE(guestFrom("203.0.113.99, 198.51.100.7"));
    // ...and behind two trusted proxies, the one the outer proxy added.
    EXPECT_TRUE(guestFrom("203.0.113.99, 198.51.100.20, 10.1.2.3"));
    EXPECT_FALSE(guestFrom("198.51.100.20, 10.9.9.9"));
}

// The three refusals come first and the success last with the same guest token, so a refused
// binding must leave the guest as it was.
TEST_F(AccountsTest, GuestBindingNeedsAGuestTokenAndAFreeEmail) {
    auto guest = get("api/guestregister");
    auto email = guest["success"]["user"]["email"].get<std::string>();
    auto token = login(email, guest["success"]["user"]["pass"])["success"]["token"].get<std::string>();
    auto member = newPlayer("dora@example.com");
    auto bind = [&](const std::string& tok, const std::string& to) {
        return post("api/updateguestinfo",
                    json{{"email", to}, {"password", "newpass1"}, {"c_password", "newpass1"}, {"name", "Dora"}}, tok);
    };
    EXPECT_EQ(bind(token, "dora@example.com"), (json{{"error", "The email has already been taken."}}));
    EXPECT_EQ(bind(member.token, "other@example.com"),
              (json{{"error", "Only a guest account can be bound to an email."}}));
    EXPECT_EQ(bind("", "free@example.com"), (json{{"error", "Session expired. Please log in again."}}));

    EXPECT_TRUE(bind(token, "free@example.com").contains("success"));
    // Binding replaces the credentials: the guest's generated address and password stop working,
    // and the new pair opens the account under its new name.
    EXPECT_EQ(login(email, guest["success"]["user"]["pass"])["success"]["error"], 1);
    auto bound = login("free@example.com", "newpass1");
    EXPECT_EQ(bound["success"]["user"]["name"], "Dora");
    // Bound once, it is no guest any more.
    EXPECT_FALSE(bind(bound["success"]["token"], "again@example.com").contains("success"));
}

// Both answers are compared whole, so the reply does not tell whether an address has an account.
TEST_F(AccountsTest, ForgotPasswordAnswersTheSameForUnknownAccounts) {
    newPlayer("eve@example.com");
    auto known = post("api/forgotpassword", json{{"email", "eve@example.com"}});
    auto unknown = post("api/forgotpassword", json{{"email", "ghost@example.com"}});
    EXPECT_EQ(known, unknown);
    EXPECT_EQ(known["error"], 1);  // this server has no mail, and says so
    EXPECT_TRUE(known["message"].is_string());
    EXPECT_EQ(post("api/forgotpassword", json{{"email", "not-an-address"}})["error"], 1);
}

// These changes carry no session; the address and current password in the body are the proof.
TEST_F(AccountsTest, PasswordChangeChecksTheCurrentPassword) {
    auto p = newPlayer("fay@example.com");
    auto change = [&](const char* current, const char* next) {
        return post("api/resetpassword",
                    json{{"email", "fay@example.com"}, {"password", current}, {"n_password", next}});
    };
    auto wrong = change("not-it", "brandnew");
    EXPECT_EQ(wrong["error"], 1);
    EXPECT_EQ(wrong["message"], "The current password is not correct.");
    // Here the current password is right and the new one, at five characters, is one short of the
    // minimum. The login that follows shows that neither refused change replaced the old password.
    EXPECT_EQ(change("secret1", "short")["error"], 1);
    EXPECT_EQ(login("fay@example.com", "secret1")["success"]["error"], 0);

    auto done = change("secret1", "brandnew");
    EXPECT_EQ(done["error"], 0);
    EXPECT_TRUE(done["message"].is_string());
    // Both sides are checked, because a change that merely added the new password would pass the
    // second login alone.
    EXPECT_EQ(login("fay@example.com", "secret1")["success"]["error"], 1);
    EXPECT_EQ(login("fay@example.com", "brandnew")["success"]["error"], 0);
}

// With verification required, neither registration nor login opens a session. Each hands out a
// token that is good for asking for the mail again, and the test tries both of them on an ordinary
// path as well.
TEST_F(AccountsTest, VerificationGivesAResendCredentialThatIsNoLogin) {
    settings.requireEmailVerification = true;
    restart(settings);
    auto reg = registerAccount("gil@example.com");
    ASSERT_TRUE(reg["success"]["token"].is_string()) << reg;
    EXPECT_TRUE(reg["success"]["message"].is_string());
    // Registration without verification answers error 0; here the key is absent, and the message
    // and token take its place.
    EXPECT_FALSE(reg["success"].contains("error"));
    std::string resend = reg["success"]["token"];

    auto refused = login("gil@example.com", "secret1");
    EXPECT_EQ(refused["success"]["error"], 1);
    EXPECT_TRUE(refused["success"]["msg"].is_string());
    ASSERT_TRUE(refused["success"]["token"].is_string());

    // The registration's credential is tried after the refused login has issued its own, so the
    // later one must not cancel the earlier.
    for (const auto& credential : {resend, refused["success"]["token"].get<std::string>()}) {
        EXPECT_TRUE(get("api/email/resend", credential)["message"].is_string());
        // The credential opens nothing else.
        EXPECT_EQ(get("api/userdetail", credential), (json{{"error", "Session expired. Please log in again."}}));
    }
    EXPECT_FALSE(get("api/email/resend", "").contains("message"));
    // Sixty-four characters is the length of a real token, so this one has to be refused for being
    // unknown, not for its form.
    EXPECT_FALSE(get("api/email/resend", std::string(64, 'a')).contains("message"));
}

// The idle time runs from the last use, not from the login. Five steps of 3000 seconds make
// 15,000, over four times the limit, yet no single gap reaches 3600 and each request renews the
// session.
TEST_F(AccountsTest, TokensExpireAfterDisuseButNotWhileUsed) {
    settings.sessionIdleSeconds = 3600;
    restart(settings);
    auto p = newPlayer("hal@example.com");
    for (int i = 0; i < 5; ++i) {
        clock.advanceSeconds(3000);
        EXPECT_TRUE(userDetail(p).contains("success")) << i;
    }
    // One second past the limit with no request in between ends it.
    clock.advanceSeconds(3601);
    EXPECT_EQ(userDetail(p), (json{{"error", "Session expired. Please log in again."}}));
    EXPECT_EQ(save(p, 5), (json{{"msg", "Session expired. Please log in again."}}));
}

TEST_F(AccountsTest, NoPasswordOrTokenReachesTheLog) {
    // Capturing starts before the account exists, so registration and first login are covered too.
    engine::LogCapture log;
    auto p = newPlayer("ivy@example.com");
    login("ivy@example.com", "wrong-password");
    auto guest = get("api/guestregister");
    save(p, 1);
    get("api/userdetail", p.token);
    get("api/logout", p.token);
    // A body that cannot be parsed takes the failure path, where a log line might be tempted to
    // quote the request.
    post("api/savegame", "{not json", p.token);
    EXPECT_FALSE(log.contains("secret1"));
    EXPECT_FALSE(log.contains("wrong-password"));
    EXPECT_FALSE(log.contains(p.token));
    EXPECT_FALSE(log.contains(guest["success"]["user"]["pass"].get<std::string>()));
    // The scheme word stands for the header as a whole: finding it would mean that an
    // Authorization line was written out.
    EXPECT_FALSE(log.contains("Bearer"));
}

}  // namespace
}  // namespace backendtest

namespace backendtest {
namespace {

// Three sessions are open at the start: the one from newPlayer, the phone and the tablet. Which of
// them survives depends on the token sent along with the password change.
TEST_F(AccountsTest, APasswordChangeEndsEveryOtherSession) {
    auto p = newPlayer("gil@example.com");
    auto phone = login(p.email, p.password)["success"].value("token", "");
    auto tablet = login(p.email, p.password)["success"].value("token", "");
    auto change = [&](const char* current, const char* next, const std::string& token) {
        return post("api/resetpassword", json{{"email", p.email}, {"password", current}, {"n_password", next}}, token);
    };
    EXPECT_EQ(change("secret1", "second1", phone)["error"], 0);
    // A Player holding little more than a token is enough here, since the token decides which
    // session is asked about.
    EXPECT_TRUE(userDetail(Player{p.email, {}, phone, {}}).contains("success")) << "the changing session stays";
    for (const auto& old : {p.token, tablet})
        EXPECT_EQ(save(Player{p.email, {}, old, {}}, 1), (json{{"msg", "Session expired. Please log in again."}}));

    // Another account's token keeps nothing of this one; no token ends every session.
    auto other = newPlayer("hal@example.com");
    // The current password is right, so the change succeeds whoever's token comes with it. That
    // token belongs to another account, so it spares none of this one's sessions, and its own
    // session is left alone.
    EXPECT_EQ(change("second1", "third11", other.token)["error"], 0);
    EXPECT_FALSE(userDetail(Player{p.email, {}, phone, {}}).contains("success"));
    EXPECT_TRUE(userDetail(other).contains("success"));
    auto again = login(p.email, "third11")["success"].value("token", "");
    EXPECT_EQ(change("third11", "fourth1", "")["error"], 0);
    EXPECT_FALSE(userDetail(Player{p.email, {}, again, {}}).contains("success"));
}

// Binding sets a new password and therefore treats sessions as a password change does: the one
// that sent the request goes on, the guest's second login ends.
TEST_F(AccountsTest, BindingAGuestEndsItsOtherSessions) {
    auto guest = get("api/guestregister")["success"]["user"];
    auto binding = login(guest["email"], guest["pass"])["success"].value("token", "");
    auto second = login(guest["email"], guest["pass"])["success"].value("token", "");
    EXPECT_TRUE(
        post("api/updateguestinfo",
             json{{"email", "ida@example.com"}, {"password", "newpass1"}, {"c_password", "newpass1"}, {"name", "Ida"}},
             binding)
            .contains("success"));
    EXPECT_TRUE(userDetail(Player{{}, {}, binding, {}}).contains("success"));
    EXPECT_FALSE(userDetail(Player{{}, {}, second, {}}).contains("success"));
}

// Shows that the account's limit is counted together with the address the failures came from. The
// forwarded header lets one client play several addresses.
TEST_F(AccountsTest, FailuresElsewhereNeverLockTheOwnerOut) {
    settings.trustForwardedFor = true;  // so one test may log in from several addresses
    settings.trustedProxies = {"127.0.0.1"};
    settings.failedLoginsPerAccount = 3;
    // Set far above the ten failures below, so that the refusal can come from the account's limit
    // alone.
    settings.failedLoginsPerAddress = 100;
    // Failed logins are also slowed down; a few milliseconds keep the ten of them from stretching
    // the test.
    settings.failedLoginDelayMillis = 1;
    settings.failedLoginDelayMaxMillis = 5;
    restart(settings);
    auto p = newPlayer("jo@example.com");
    auto loginFrom = [&](const char* address, const char* password, const std::string& token = {}) {
        httplib::Headers headers{{"X-Forwarded-For", address}};
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        auto r = client().Post("/api/login", headers, json{{"email", p.email}, {"password", password}}.dump(),
                               "application/json");
        EXPECT_TRUE(r);
        return r ? json::parse(r->body, nullptr, false)["success"] : json();
    };
    for (int i = 0; i < 10; ++i) loginFrom("198.51.100.66", "wrong-pass");
    // The attacker's address is refused even with the right password...
    EXPECT_EQ(loginFrom("198.51.100.66", "secret1")["msg"], "Too many failed logins. Please try again later.");
    // ...the owner's is not, and neither is the owner's automatic login with a live session.
    EXPECT_EQ(loginFrom("203.0.113.5", "secret1")["error"], 0);
    // Same blocked address and same password as the refused login above; the live token is the one
    // difference and lets it through.
    EXPECT_EQ(loginFrom("198.51.100.66", "secret1", p.token)["error"], 0);
    // A wrong password with the token is still wrong.
    EXPECT_EQ(loginFrom("203.0.113.5", "wrong-pass", p.token)["error"], 1);
}

// Covers four rules in a row on one account: a login replaces the session it presents, the cap
// drops the oldest, a repeated request gets its first answer, and a foreign token replaces
// nothing.
TEST_F(AccountsTest, AnAutomaticLoginReplacesItsSessionAndAnAccountKeepsItsNewestSessions) {
    settings.sessionsPerAccount = 3;
    restart(settings);
    auto p = newPlayer("kim@example.com");
    auto live = [&](const std::string& token) { return userDetail(Player{{}, {}, token, {}}).contains("success"); };
    auto loginWith = [&](const std::string& token) {
        // Each login gets its own second, so that "newest" and "oldest" are never a tie.
        clock.advanceSeconds(1);
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        auto r = client().Post("/api/login", headers, json{{"email", p.email}, {"password", "secret1"}}.dump(),
                               "application/json");
        EXPECT_TRUE(r);
        return r ? json::parse(r->body, nullptr, false)["success"].value("token", "") : std::string();
    };
    // Eight starts of the game, each presenting the token of the one before: one session.
    std::vector<std::string> started{p.token};
    for (int i = 0; i < 8; ++i) started.push_back(loginWith(started.back()));
    // Stops before the last token, the one that must be alive. Adding to i avoids subtracting from
    // an unsigned size.
    for (std::size_t i = 0; i + 1 < started.size(); ++i) EXPECT_FALSE(live(started[i])) << "start " << i;
    EXPECT_TRUE(live(started.back()));
    // Logins on other devices keep the newest three; the oldest go first.
    std::vector<std::string> devices{started.back()};
    // No token is presented, so these logins replace nothing: with the surviving session they make
    // four against a cap of three, and devices[0] has to go.
    for (int i = 0; i < 3; ++i) devices.push_back(loginWith({}));
    EXPECT_FALSE(live(devices[0]));
    for (std::size_t i = 1; i < devices.size(); ++i) EXPECT_TRUE(live(devices[i])) << "device " << i;
    // Sent again after its answer was lost, an automatic login gets the first answer, though
    // the session it presented has ended.
    auto keyed = [&](const std::string& token) {
        httplib::Headers headers{{"Authorization", "Bearer " + token}, {"Idempotency-Key", "auto-login-00000001"}};
        auto r = client().Post("/api/login", headers, json{{"email", p.email}, {"password", "secret1"}}.dump(),
                               "application/json");
        EXPECT_TRUE(r);
        return r ? json::parse(r->body, nullptr, false)["success"].value("token", "") : std::string();
    };
    // The names are initialised from left to right, so the second may use the first.
    const auto replaced = devices.back(), first = keyed(replaced);
    EXPECT_FALSE(first.empty());
    // Same key, token and body as before. Handled as a new login it would return a new token, so
    // equality shows that the stored answer was given.
    EXPECT_EQ(keyed(replaced), first);
    EXPECT_FALSE(live(replaced));
    EXPECT_TRUE(live(first));
    // A token of another account replaces nothing of it.
    auto other = newPlayer("lee@example.com");
    EXPECT_FALSE(loginWith(other.token).empty());
    EXPECT_TRUE(live(other.token));
}

}  // namespace
}  // namespace backendtest
