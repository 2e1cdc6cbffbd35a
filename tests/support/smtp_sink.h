#pragma once
// A real SMTP server on a loopback port for the tests of the game server's
// mail: aiosmtpd (Debian's python3-aiosmtpd) run by tests/support/smtp_server.py
// as a child process. It keeps every mail it takes, as the mail server of a
// player's provider would, for the test to read.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace testsupport {

class SmtpSink {
public:
    struct Options {
        bool startTls = false;  // offers STARTTLS with a certificate made for the test, and needs it
        std::string user;       // needs a login as this user with `password` (after STARTTLS)
        std::string password;
        bool down = false;  // holds its port but refuses connections until up()
    };
    explicit SmtpSink(Options options);
    SmtpSink() : SmtpSink(Options{}) {}
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    int port() const { return port_; }
    // The certificate it shows with STARTTLS (PEM), as the game server's smtpCAFile.
    std::filesystem::path certificate() const { return folder_ / "cert.pem"; }
    // Starts taking connections, on the same port.
    void up();
    // Every mail taken so far, oldest first: {"mail_from", "rcpt_tos", "tls", "authenticated", "content"}.
    std::vector<nlohmann::json> mails() const;
    // The mails once there are at least `count` of them; fewer after `seconds`.
    std::vector<nlohmann::json> waitForMails(std::size_t count, int seconds = 30) const;

private:
    TempFolder folder_;
    int pid_ = -1;
    int input_ = -1;  // the child's standard input: closing it ends the child
    int port_ = 0;
};

// The value of header `name` in a mail's text, or empty.
std::string mailHeader(const std::string& content, const std::string& name);
// The first link in a mail's text that starts with `prefix`, or empty.
std::string linkIn(const std::string& content, const std::string& prefix);

}  // namespace testsupport
