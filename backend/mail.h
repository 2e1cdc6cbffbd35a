#pragma once
// Mail to players: the links of password resets and e-mail confirmations, sent
// through an SMTP server with libcurl, never on the request path. A request
// only queues a mail in the storage; one sender thread per server process
// sends what is due and, when the mail server fails or is down, tries again
// later, waiting twice as long each time. The text and the link's token are
// made when the mail is sent, so the queue holds no usable link and a link
// lives its full time from when it went out.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "backend/storage.h"

namespace backend {

struct BackendSettings;

// Why the mail settings cannot be used, or empty (also when no mail is set up).
std::string mailProblem(const BackendSettings& settings);

// What an smtpURL names: a server spoken to in TLS from the start (smtps), or one that
// must switch to TLS with STARTTLS, which only a server on this machine may decline.
struct SmtpServer {
    bool implicitTls = false;
    bool loopback = false;
};
std::optional<SmtpServer> smtpServerOf(const std::string& url, std::string& problem);

// An address that goes into the envelope and a header as it is: printable ASCII, a
// dot-atom before and after one '@', so no value can end its header or command.
bool isMailableAddress(std::string_view address);

struct MailMessage {
    std::string from;  // addresses (isMailableAddress)
    std::string to;
    std::string subject;  // printable ASCII
    std::string body;     // lines of printable ASCII, '\n' between them
};
// The message as it goes over the wire, headers then body with CRLF line ends;
// empty when a value could break out of its header or the body is not plain text.
std::string composeMail(const MailMessage& mail, std::int64_t unixSeconds, const std::string& messageId);
// What a mail of `purpose` says around its link.
MailMessage mailFor(MailPurpose purpose, const std::string& from, const std::string& to, const std::string& link);
// The page of `purpose` under publicURL with the token: "https://host/reset?token=…".
std::string mailLink(const std::string& publicUrl, MailPurpose purpose, const std::string& token);
// How long a mailed link of `purpose` can be used.
std::int64_t linkLifetime(MailPurpose purpose);

// Sends one message to `to` through the settings' server; empty, or why it failed.
// A send under way ends early once `stop` is set.
std::string sendMail(const BackendSettings& settings, const std::string& to, const std::string& message,
                     const std::atomic<bool>* stop = nullptr);

class MailSender {
public:
    // Both must outlive the sender; `now` is the server's clock in Unix seconds.
    MailSender(Storage& storage, const BackendSettings& settings, std::function<std::int64_t()> now);
    // Stops, abandoning a send under way: its mail goes again after its hold.
    ~MailSender();
    MailSender(const MailSender&) = delete;
    MailSender& operator=(const MailSender&) = delete;

    // A mail was queued: look at once rather than at the next round.
    void wake();

private:
    void run();
    // Sends or gives up the next mail due; false when none was due.
    bool sendNext();

    Storage& storage_;
    const BackendSettings& settings_;
    std::function<std::int64_t()> now_;
    std::mutex mutex_;
    std::condition_variable wanted_;
    bool woken_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace backend
