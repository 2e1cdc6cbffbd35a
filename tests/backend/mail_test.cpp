// Password resets and e-mail confirmations through a real SMTP server on
// loopback (aiosmtpd): what the server mails, the pages its links open, the
// link's single use, lifetime and purpose, a mail server that is down at
// first, and what the answers say on a server without mail.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <regex>
#include <thread>

#include "backend/mail.h"
#include "tests/backend/server_fixture.h"
#include "tests/support/smtp_sink.h"

namespace backendtest {
namespace {

using testsupport::SmtpSink;

constexpr const char* kPublicUrl = "https://play.example.org/";

class MailTest : public ServerTest {
protected:
    // The server again, mailing through `sink`.
    void startWithMail(const SmtpSink& sink, const SmtpSink::Options& options = {}) {
        auto next = settings;
        next.smtpURL = "smtp://localhost:" + std::to_string(sink.port());
        next.mailFrom = "noreply@play.example.org";
        next.publicURL = kPublicUrl;
        next.mailRetrySeconds = 1;
        next.mailTimeoutSeconds = 10;
        if (options.startTls) next.smtpCAFile = sink.certificate().string();
        next.smtpUser = options.user;
        next.smtpPassword = options.password;
        restart(next);
    }
    void advance(std::int64_t seconds) { clock.set(clock.nowUnixMicros() + seconds * 1'000'000); }
    // Whether the one queued mail was tried and failed (waiting for its retry), as another
    // process's storage sees it; the mail is then left to wait until the clock passes 70 s.
    bool sendFailedOnce() {
        auto other = openStorage();
        // Looked for later than any retry so far, yet before the hold of a send under way (80 s).
        const std::int64_t now = clock.nowUnixMicros() / 1'000'000, look = now + 70;
        for (int i = 0; i < 600; ++i) {
            if (auto mail = other->claimMail(look, look)) {
                const bool failed = mail->attempts >= 1;
                other->retryMail(mail->id, failed ? look : now);  // not tried yet: handed back at once
                if (failed) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    json forgot(const std::string& email) const { return post("api/forgotpassword", json{{"email", email}}); }

    // The path and query of the one link of the newest mail, "/reset?token=…".
    static std::string linkOf(const json& mail) {
        const std::string link = testsupport::linkIn(mail["content"], kPublicUrl);
        EXPECT_FALSE(link.empty()) << mail["content"];
        return link.empty() ? std::string() : "/" + link.substr(std::string(kPublicUrl).size());
    }
    httplib::Result open(const std::string& pathAndQuery) const {
        auto c = client();
        return c.Get(pathAndQuery.c_str());
    }
    httplib::Result submit(const std::string& token, const std::string& password, const std::string& confirm) const {
        auto c = client();
        const std::string form = "token=" + token + "&password=" + password + "&c_password=" + confirm;
        return c.Post("/reset", form, "application/x-www-form-urlencoded");
    }
    static std::string tokenOf(const std::string& link) { return link.substr(link.find("token=") + 6); }
};

TEST_F(MailTest, AResetLinkSetsTheNewPasswordOnceAndEndsEverySession) {
    struct Case {
        const char* label;
        SmtpSink::Options options;
    };
    const Case cases[] = {
        {"plain on loopback", {}},
        {"STARTTLS and a login", {true, "mailer", "mail-secret-42", false}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SmtpSink sink(c.options);
        startWithMail(sink, c.options);
        const std::string email = numberedEmail("reset", ++n);
        auto player = newPlayer(email);
        auto other = login(email, "secret1")["success"].value("token", "");
        // The same answer for an account and for nobody; only the account gets a mail.
        const auto known = forgot(email);
        EXPECT_EQ(known, forgot("nobody@example.com"));
        EXPECT_EQ(known["error"], 0);
        auto mails = sink.waitForMails(1);
        ASSERT_EQ(mails.size(), 1u);
        const json& mail = mails[0];
        EXPECT_EQ(mail["rcpt_tos"], json::array({email}));
        EXPECT_EQ(mail["mail_from"], "noreply@play.example.org");
        EXPECT_EQ(mail["tls"], c.options.startTls);
        EXPECT_EQ(mail["authenticated"], !c.options.user.empty());
        const std::string content = mail["content"];
        EXPECT_EQ(testsupport::mailHeader(content, "To"), email);
        EXPECT_EQ(testsupport::mailHeader(content, "From"), "Merge Road <noreply@play.example.org>");
        EXPECT_EQ(testsupport::mailHeader(content, "Subject"), "Reset your Merge Road password");
        EXPECT_EQ(testsupport::mailHeader(content, "MIME-Version"), "1.0");
        EXPECT_EQ(testsupport::mailHeader(content, "Content-Type"), "text/plain; charset=utf-8");
        EXPECT_TRUE(std::regex_match(testsupport::mailHeader(content, "Date"),
                                     std::regex(R"([A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d \+0000)")));
        EXPECT_TRUE(std::regex_match(testsupport::mailHeader(content, "Message-ID"),
                                     std::regex(R"(<[0-9a-f]{32}@play\.example\.org>)")));

        const std::string link = linkOf(mail), token = tokenOf(link);
        ASSERT_TRUE(std::regex_match(link, std::regex("/reset\\?token=[0-9a-f]{64}"))) << link;
        // The token lives hashed only: no table holds it.
        for (const char* table : {"mail_tokens", "mail_queue"})
            for (const auto& cell : database->cells(table)) EXPECT_EQ(cell.find(token), std::string::npos) << table;

        auto form = open(link);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->status, 200);
        EXPECT_NE(form->body.find("name=\"password\""), std::string::npos);
        EXPECT_EQ(form->get_header_value("Referrer-Policy"), "no-referrer");
        EXPECT_EQ(form->get_header_value("Content-Security-Policy").rfind("default-src 'none'; style-src 'sha256-", 0),
                  0u);
        EXPECT_EQ(form->get_header_value("Cache-Control"), "no-store");

        // A refused form spends nothing.
        auto mismatch = submit(token, "brandnew1", "brandnew2");
        EXPECT_EQ(mismatch->status, 400);
        EXPECT_NE(mismatch->body.find("The password confirmation does not match."), std::string::npos);
        EXPECT_EQ(submit(token, "short", "short")->status, 400);

        auto done = submit(token, "brand%20new%2B1", "brand%20new%2B1");
        EXPECT_EQ(done->status, 200);
        EXPECT_NE(done->body.find("Your password has been changed."), std::string::npos);
        EXPECT_EQ(login(email, "secret1")["success"]["error"], 1);
        EXPECT_EQ(login(email, "brand new+1")["success"]["error"], 0);
        for (const auto& session : {player.token, other})
            EXPECT_EQ(get("api/userdetail", session), (json{{"error", "Session expired. Please log in again."}}));
        // Once only.
        EXPECT_EQ(open(link)->status, 400);
        EXPECT_EQ(submit(token, "another1", "another1")->status, 400);
        EXPECT_EQ(login(email, "brand new+1")["success"]["error"], 0);
    }
}

TEST_F(MailTest, AMailServerDownAtFirstGetsTheMailOnceUpAndARestartKeepsTheQueue) {
    SmtpSink sink(SmtpSink::Options{false, {}, {}, true});
    startWithMail(sink);
    newPlayer("late@example.com");
    EXPECT_EQ(forgot("late@example.com")["error"], 0);
    // The request is answered while the mail waits; the server goes down and comes back with it queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(sink.mails().empty());
    restart(settings);
    sink.up();
    advance(60);  // past the back-off
    auto mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1u);
    const std::string token = tokenOf(linkOf(mails[0]));
    EXPECT_EQ(submit(token, "newpass1", "newpass1")->status, 200);
    EXPECT_EQ(login("late@example.com", "newpass1")["success"]["error"], 0);
    EXPECT_TRUE(database->cells("mail_queue").empty());
}

TEST_F(MailTest, AMailThatCouldNotGoForADayIsDroppedUnsent) {
    SmtpSink sink(SmtpSink::Options{false, {}, {}, true});
    startWithMail(sink);
    newPlayer("stale@example.com");
    forgot("stale@example.com");
    ASSERT_TRUE(sendFailedOnce());
    advance(settings.mailGiveUpSeconds + 1);
    sink.up();
    bool dropped = false;
    for (int i = 0; i < 600 && !dropped; ++i) {
        dropped = database->cells("mail_queue").empty();
        if (!dropped) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(sink.mails().empty()) << "a link asked for a day ago is of no use any more";
}

TEST_F(MailTest, AMailServerWhoseCertificateIsNotTrustedGetsNoMail) {
    SmtpSink sink(SmtpSink::Options{true, {}, {}, false});
    startWithMail(sink);  // its certificate is signed by no CA the sender trusts
    newPlayer("wary@example.com");
    forgot("wary@example.com");
    ASSERT_TRUE(sendFailedOnce());
    EXPECT_TRUE(sink.mails().empty());
    // Trusted, the same mail goes over TLS.
    startWithMail(sink, SmtpSink::Options{true, {}, {}, false});
    advance(120);
    auto mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mails[0]["tls"]);
}

TEST_F(MailTest, LinksLiveAnHourServeOnlyTheirPurposeAndAllGoWithTheFirstUsed) {
    SmtpSink sink;
    startWithMail(sink);
    newPlayer("hour@example.com");
    forgot("hour@example.com");
    auto first = sink.waitForMails(1);
    ASSERT_EQ(first.size(), 1u);
    forgot("hour@example.com");
    auto both = sink.waitForMails(2);
    ASSERT_EQ(both.size(), 2u);
    const std::string older = tokenOf(linkOf(both[0])), newer = tokenOf(linkOf(both[1]));
    EXPECT_NE(older, newer);

    struct Case {
        const char* label;
        std::string pathAndQuery;
        int status;
    };
    const Case refused[] = {
        {"made up", "/reset?token=" + std::string(64, 'a'), 400},
        {"not a token", "/reset?token=%3Cscript%3E", 400},
        {"no token", "/reset", 400},
        {"a reset token at the confirmation page", "/verify?token=" + older, 400},
        {"within the hour", "/reset?token=" + older, 200},
    };
    for (const auto& c : refused) EXPECT_EQ(open(c.pathAndQuery)->status, c.status) << c.label;

    advance(3599);
    EXPECT_EQ(open("/reset?token=" + newer)->status, 200);
    advance(2);
    EXPECT_EQ(open("/reset?token=" + older)->status, 400);
    EXPECT_EQ(submit(older, "newpass1", "newpass1")->status, 400);
    EXPECT_EQ(login("hour@example.com", "secret1")["success"]["error"], 0);

    // A fresh pair: using one spends the other.
    forgot("hour@example.com");
    forgot("hour@example.com");
    auto fresh = sink.waitForMails(3);
    ASSERT_EQ(fresh.size(), 3u);
    forgot("hour@example.com");
    fresh = sink.waitForMails(4);
    ASSERT_EQ(fresh.size(), 4u);
    EXPECT_EQ(submit(tokenOf(linkOf(fresh[2])), "newpass1", "newpass1")->status, 200);
    EXPECT_EQ(open(linkOf(fresh[3]))->status, 400);
}

TEST_F(MailTest, ARegistrationMailsAConfirmationLinkThatLetsTheLoginIn) {
    settings.requireEmailVerification = true;
    SmtpSink sink;
    startWithMail(sink);
    auto reg = registerAccount("new@example.com");
    ASSERT_TRUE(reg["success"]["token"].is_string()) << reg;
    const std::string resend = reg["success"]["token"];
    EXPECT_EQ(login("new@example.com", "secret1")["success"]["error"], 1);
    auto mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(testsupport::mailHeader(mails[0]["content"], "Subject"), "Confirm your e-mail address for Merge Road");
    // Asked again, another link comes; either confirms.
    EXPECT_NE(get("api/email/resend", resend)["message"].get<std::string>().find("check your email"),
              std::string::npos);
    mails = sink.waitForMails(2);
    ASSERT_EQ(mails.size(), 2u);
    const std::string link = linkOf(mails[1]);
    ASSERT_EQ(link.rfind("/verify?token=", 0), 0u) << link;
    auto page = open(link);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Your email address is confirmed."), std::string::npos);
    EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
    EXPECT_EQ(login("new@example.com", "secret1")["success"]["error"], 0);
    EXPECT_EQ(open(link)->status, 400);
    EXPECT_EQ(open(linkOf(mails[0]))->status, 400);
    EXPECT_EQ(get("api/email/resend", resend)["message"], "Your email address is confirmed already. Please log in.");
}

TEST_F(MailTest, AGuestBoundToAnAddressGetsItsConfirmationAndGuestsNoResetMail) {
    settings.requireEmailVerification = true;
    SmtpSink sink;
    startWithMail(sink);
    auto guest = get("api/guestregister");
    const std::string guestEmail = guest["success"]["user"]["email"];
    // A guest's made-up address is never mailed.
    EXPECT_EQ(forgot(guestEmail)["error"], 0);
    auto token = login(guestEmail, guest["success"]["user"]["pass"])["success"]["token"].get<std::string>();
    EXPECT_TRUE(
        post("api/updateguestinfo",
             json{{"email", "bound@example.com"}, {"password", "newpass1"}, {"c_password", "newpass1"}, {"name", "Bo"}},
             token)
            .contains("success"));
    auto mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["rcpt_tos"], json::array({"bound@example.com"}));
    EXPECT_EQ(login("bound@example.com", "newpass1")["success"]["error"], 1);
    EXPECT_EQ(open(linkOf(mails[0]))->status, 200);
    EXPECT_EQ(login("bound@example.com", "newpass1")["success"]["error"], 0);
}

TEST_F(MailTest, WithoutAMailServerTheAnswersSayMailIsNotAvailable) {
    settings.requireEmailVerification = true;
    restart(settings);
    auto reg = registerAccount("nomail@example.com");
    const std::string notAvailable = "Mail is not available on this server";
    EXPECT_EQ(reg["success"]["message"].get<std::string>().rfind(notAvailable, 0), 0u) << reg;
    EXPECT_EQ(get("api/email/resend", reg["success"]["token"])["message"].get<std::string>().rfind(notAvailable, 0),
              0u);
    for (const char* email : {"nomail@example.com", "ghost@example.com"}) {
        auto answer = forgot(email);
        EXPECT_EQ(answer["error"], 1);
        EXPECT_EQ(answer["message"].get<std::string>().rfind(notAvailable, 0), 0u) << answer;
    }
    EXPECT_TRUE(database->cells("mail_queue").empty());
}

TEST(MailSettingsTest, TheMailServerAndAddressesAreCheckedBeforeAnyMailGoes) {
    struct Case {
        const char* label;
        std::string url, from, publicUrl, user, password;
        bool usable;
    };
    const Case cases[] = {
        {"implicit TLS", "smtps://mail.example.org:465", "a@example.org", "https://play.example.org", "", "", true},
        {"STARTTLS with a login", "smtp://mail.example.org:587", "a@example.org", "https://p.example.org/game/", "u",
         "p", true},
        {"a user in the address", "smtp://u:secret@mail.example.org:587", "a@example.org", "https://p.example.org", "",
         "", false},
        {"a user in a mistyped address", "smtpx://u:secret@mail.example.org", "a@example.org", "https://p.example.org",
         "", "", false},
        {"not SMTP", "https://mail.example.org", "a@example.org", "https://p.example.org", "", "", false},
        {"a query", "smtp://mail.example.org:587?x=1", "a@example.org", "https://p.example.org", "", "", false},
        {"a header in the sender", "smtp://mail.example.org", "a@example.org\r\nBcc: b@example.org",
         "https://p.example.org", "", "", false},
        {"a display name as sender", "smtp://mail.example.org", "Game <a@example.org>", "https://p.example.org", "", "",
         false},
        {"no public address", "smtp://mail.example.org", "a@example.org", "", "", "", false},
        {"a public address with a query", "smtp://mail.example.org", "a@example.org", "https://p.example.org/?a", "",
         "", false},
        {"a user without a password", "smtp://mail.example.org", "a@example.org", "https://p.example.org", "u", "",
         false},
    };
    for (const auto& c : cases) {
        backend::BackendSettings s;
        s.smtpURL = c.url;
        s.mailFrom = c.from;
        s.publicURL = c.publicUrl;
        s.smtpUser = c.user;
        s.smtpPassword = c.password;
        EXPECT_EQ(s.problem().empty(), c.usable) << c.label << ": " << s.problem();
        EXPECT_EQ(s.problem().find("secret"), std::string::npos) << "the log would show the password";
    }
    struct Server {
        const char* url;
        bool implicitTls, loopback;
    };
    for (const Server& c :
         {Server{"smtps://mail.example.org:465", true, false}, Server{"smtp://mail.example.org:587", false, false},
          Server{"smtp://localhost:2525", false, true}, Server{"smtp://127.0.0.1:25", false, true},
          Server{"smtp://[::1]:25", false, true}, Server{"smtp://127.0.0.1.example.org", false, false}}) {
        std::string problem;
        auto server = backend::smtpServerOf(c.url, problem);
        ASSERT_TRUE(server) << c.url << ": " << problem;
        EXPECT_EQ(server->implicitTls, c.implicitTls) << c.url;
        EXPECT_EQ(server->loopback, c.loopback) << c.url;
    }
}

TEST(MailSettingsTest, ThePasswordComesFromItsOwnFileOnly) {
    testsupport::TempFolder folder;
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder / name) << text;
        return folder / name;
    };
    write("smtp-password", "from-the-file\n");
    const std::string mail = R"("smtpURL":"smtps://mail.example.org","mailFrom":"a@example.org",)"
                             R"("publicURL":"https://p.example.org","smtpUser":"game")";
    std::string error;
    auto s = backend::BackendSettings::fromFile(
        write("ok.json", "{" + mail + R"(,"smtpPasswordFile":"smtp-password"})"), error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->smtpPassword, "from-the-file");
    EXPECT_EQ(engine::json::write(*s).find("from-the-file"), std::string::npos);
    EXPECT_FALSE(
        backend::BackendSettings::fromFile(write("inline.json", "{" + mail + R"(,"smtpPassword":"x"})"), error));
    EXPECT_FALSE(backend::BackendSettings::fromFile(
        write("missing.json", "{" + mail + R"(,"smtpPasswordFile":"none"})"), error));
    EXPECT_NE(error.find("smtpPasswordFile"), std::string::npos) << error;
}

TEST(MailTextTest, HeadersTakeNoValueThatCouldEndThemAndLinesEndInCrLf) {
    const backend::MailMessage good = backend::mailFor(backend::MailPurpose::Reset, "noreply@example.org",
                                                       "player@example.com", "https://p.example.org/reset?token=ab");
    const std::string text = backend::composeMail(good, 1'767'225'600, "<0123@example.org>");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("Date: Thu, 01 Jan 2026 00:00:00 +0000\r\n", 0), 0u) << text;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        EXPECT_EQ(text[at - 1], '\r');
    EXPECT_NE(text.find("\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("https://p.example.org/reset?token=ab\r\n"), std::string::npos);

    struct Case {
        const char* label;
        backend::MailMessage mail;
    };
    auto with = [&](auto change) {
        backend::MailMessage m = good;
        change(m);
        return m;
    };
    const Case refused[] = {
        {"a header after the recipient", with([](auto& m) { m.to = "p@example.com\r\nBcc: x@example.com"; })},
        {"a second recipient", with([](auto& m) { m.to = "p@example.com, x@example.com"; })},
        {"an angle bracket", with([](auto& m) { m.to = "p>@example.com"; })},
        {"a subject of two lines", with([](auto& m) { m.subject = "Hi\nBcc: x@example.com"; })},
        {"a body that is not plain text", with([](auto& m) { m.body = "caf\xc3\xa9\n"; })},
    };
    for (const auto& c : refused) EXPECT_TRUE(backend::composeMail(c.mail, 0, "<1@example.org>").empty()) << c.label;
}

}  // namespace
}  // namespace backendtest
