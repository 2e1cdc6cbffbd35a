/*
 * Checks the mail settings, builds the confirmation and password reset mails, and hands them to an
 * SMTP server from a background thread. That thread loops in run(), where sendNext() takes one
 * mail through its whole course: claim it in the storage, look up its account, store a new token's
 * hash, compose the text, send it, then finish it or set a retry time. The mutex guards the flag
 * that wake() shares with run(). The sending code relies on the ranges mailProblem checks, so
 * settings should pass that check before a MailSender is built.
 */
#include "backend/mail.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>

#include "backend/security.h"
#include "backend/settings.h"
#include "engine/core/log.h"

namespace backend {
namespace {

using engine::Log;

// How often the sender looks at the queue when nothing wakes it: for mail queued by
// another process on the same database, and for retries coming due.
constexpr auto kRound = std::chrono::seconds(2);
// Both the upper bound of the mailRetrySeconds setting and the ceiling of the growing wait in
// sendNext().
constexpr std::int64_t kLongestRetrySeconds = 3600;

// Space to '~' only: CR, LF, NUL and bytes from 0x80 up fail, whether char is signed or not. An
// empty text passes.
bool printable(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The characters of a dot-atom (RFC 5322 atext), besides the dots between its pieces.
bool isAtext(char c) {
    // strchr also finds the terminating zero, so a NUL would count as allowed here; isDotAtom
    // rules it out before it calls this.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr;
}

// Pieces of atext joined by single dots: "a.b" passes, while an empty text, ".a", "a." and "a..b"
// fail.
bool isDotAtom(std::string_view s) {
    if (s.empty() || s.front() == '.' || s.back() == '.' || s.find("..") != std::string_view::npos) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c == '.' || (c != '\0' && isAtext(c)); });
}

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    return host.rfind("127.", 0) == 0 &&
           std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

// "https://host[:port][/path]", plainly printable, with nothing a link could not carry as it is.
bool isPublicUrl(const std::string& url) {
    // '?' and '#' are refused because mailLink appends its own path and query to this address.
    if (url.size() > 200 || !printable(url) || url.find_first_of(" \"<>\\^`{|}?#") != std::string::npos) return false;
    for (const char* scheme : {"https://", "http://"}) {
        const std::size_t n = std::strlen(scheme);
        if (url.compare(0, n, scheme) == 0) return url.size() > n && url[n] != '/';
    }
    return false;
}

// The names come from fixed tables, so the process's locale cannot change them. The time is UTC,
// as the +0000 states: 0 gives "Thu, 01 Jan 1970 00:00:00 +0000".
std::string dateHeader(std::int64_t unixSeconds) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// Names the account by its id, so this text for the log does not hold the address.
std::string describe(const QueuedMail& mail) {
    return std::string(mail.purpose == MailPurpose::Reset ? "password reset mail" : "confirmation mail") +
           " to account " + std::to_string(mail.accountId);
}

}  // namespace

// Splits at the first '@'; a second one lands in the domain part, where isDotAtom refuses it. A
// domain without a dot, as in "root@localhost", passes.
bool isMailableAddress(std::string_view address) {
    const auto at = address.find('@');
    return address.size() <= 254 && at != std::string_view::npos && isDotAtom(address.substr(0, at)) &&
           isDotAtom(address.substr(at + 1));
}

// `problem` starts out as the general complaint, so each early return leaves a reason behind; only
// success clears it.
std::optional<SmtpServer> smtpServerOf(const std::string& url, std::string& problem) {
    // Not quoted back: a mistyped address may still hold a password.
    problem = "smtpURL must be smtps://HOST:465 or smtp://HOST:587";
    if (!printable(url)) return std::nullopt;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    // With no flags set, libcurl does not guess a missing scheme, so a bare "mail.example.org"
    // fails here.
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char* value = nullptr;
        if (curl_url_get(u.get(), which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
        std::string out = value;
        curl_free(value);
        return out;
    };
    // Checked before the scheme and the host, so this more exact message wins over the general
    // one.
    if (part(CURLUPART_USER) || part(CURLUPART_PASSWORD)) {
        problem = "smtpURL must not hold a user or a password: name them in smtpUser and smtpPasswordFile";
        return std::nullopt;
    }
    const auto scheme = part(CURLUPART_SCHEME), host = part(CURLUPART_HOST), path = part(CURLUPART_PATH);
    if (!scheme || (*scheme != "smtp" && *scheme != "smtps") || !host || host->empty() || part(CURLUPART_QUERY) ||
        part(CURLUPART_FRAGMENT))
        return std::nullopt;
    // A path names the domain the server is greeted with, and nothing else.
    if (path && !path->empty() && *path != "/" && !isDotAtom(path->substr(1))) return std::nullopt;
    problem.clear();
    return SmtpServer{*scheme == "smtps", isLoopbackHost(*host)};
}

// Returns the first problem met. The ranges matter later: sendNext() shifts mailRetrySeconds and
// multiplies mailTimeoutSeconds, and libcurl would take a total timeout of 0 as no limit.
std::string mailProblem(const BackendSettings& s) {
    if (!s.mailEnabled()) return {};
    std::string problem;
    if (!smtpServerOf(s.smtpURL, problem)) return problem;
    if (!isMailableAddress(s.mailFrom)) return "mailFrom must be a plain address like noreply@example.org";
    if (!isPublicUrl(s.publicURL))
        return "publicURL must be the address players reach this server at, like https://play.example.org/";
    if (s.smtpUser.empty() != s.smtpPassword.empty()) return "smtpUser and its smtpPasswordFile go together";
    if (!printable(s.smtpUser)) return "smtpUser is not valid";
    if (s.mailRetrySeconds < 1 || s.mailRetrySeconds > kLongestRetrySeconds)
        return "mailRetrySeconds must be 1 to 3600";
    if (s.mailGiveUpSeconds < 60) return "mailGiveUpSeconds must be at least 60";
    if (s.mailTimeoutSeconds < 1 || s.mailTimeoutSeconds > 600) return "mailTimeoutSeconds must be 1 to 600";
    return {};
}

// Values are checked before they are written, so no CR or LF can start a header of its own. An
// accepted mail is never empty, since its headers alone fill it, so an empty result can only mean
// refusal.
std::string composeMail(const MailMessage& mail, std::int64_t unixSeconds, const std::string& messageId) {
    if (!isMailableAddress(mail.from) || !isMailableAddress(mail.to) || !printable(mail.subject) ||
        !printable(messageId))
        return {};
    std::string out;
    auto header = [&](std::string_view name, std::string_view value) {
        out.append(name).append(": ").append(value).append("\r\n");
    };
    header("Date", dateHeader(unixSeconds));
    header("From", "Merge Road <" + mail.from + ">");
    header("To", mail.to);
    header("Subject", mail.subject);
    header("Message-ID", messageId);
    header("MIME-Version", "1.0");
    header("Content-Type", "text/plain; charset=utf-8");
    header("Content-Transfer-Encoding", "7bit");
    // Vacation replies and the like leave mail with this header alone.
    header("Auto-Submitted", "auto-generated");
    out += "\r\n";
    std::string_view body = mail.body;
    // One line per round: "a\n\nb" gives a, an empty line and b, and a final '\n' adds no extra
    // line. A '\r' fails the printable check, so a body with CRLF ends is refused. 998 is the
    // longest line RFC 5322 allows, its CRLF not counted.
    while (!body.empty()) {
        const auto end = body.find('\n');
        const auto line = body.substr(0, end);
        if (!printable(line) || line.size() > 998) return {};
        out.append(line).append("\r\n");
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    }
    return out;
}

// "Within an hour" and "within a day" repeat linkLifetime's 3600 and 86400 seconds, so the two
// must change together.
MailMessage mailFor(MailPurpose purpose, const std::string& from, const std::string& to, const std::string& link) {
    if (purpose == MailPurpose::Reset)
        return {from, to, "Reset your Merge Road password",
                "Someone asked to reset the password of the Merge Road account of this address.\n\n"
                "To choose a new password, open this link within an hour:\n\n" +
                    link +
                    "\n\nThe link works once. If you did not ask for it, ignore this mail: your password stays as it "
                    "is.\n"};
    return {from, to, "Confirm your e-mail address for Merge Road",
            "Welcome to Merge Road. To confirm that this address is yours, open this link within a day:\n\n" + link +
                "\n\nIf you did not sign up, ignore this mail.\n"};
}

std::string mailLink(const std::string& publicUrl, MailPurpose purpose, const std::string& token) {
    std::string link = publicUrl;
    if (link.empty() || link.back() != '/') link += '/';
    return link + (purpose == MailPurpose::Reset ? "reset" : "verify") + "?token=" + token;
}

std::int64_t linkLifetime(MailPurpose purpose) { return purpose == MailPurpose::Reset ? 3600 : 86400; }

std::string sendMail(const BackendSettings& s, const std::string& to, const std::string& message,
                     const std::atomic<bool>* stop) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::string problem;
    const auto server = smtpServerOf(s.smtpURL, problem);
    if (!server) return problem;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    const std::string recipient = "<" + to + ">", sender = "<" + s.mailFrom + ">";
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(
        curl_slist_append(nullptr, recipient.c_str()), curl_slist_free_all);
    if (!curl || !recipients) return "out of memory";
    CURL* c = curl.get();
    // The read callback eats this view from the front, so the view and `message` must live until
    // curl_easy_perform returns. So must the recipient list and errorText, which libcurl uses in
    // place without copying.
    std::string_view left = message;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, s.smtpURL.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Only a server on this machine may take the mail without TLS (the login and the link travel in it).
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     static_cast<long>(server->implicitTls || !server->loopback ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!s.smtpCAFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, s.smtpCAFile.c_str());
    if (!s.smtpUser.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, s.smtpUser.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, s.smtpPassword.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, sender.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(
        c, CURLOPT_READFUNCTION, +[](char* buffer, std::size_t size, std::size_t n, void* data) {
            auto& rest = *static_cast<std::string_view*>(data);
            // Hands over what fits; once the view is empty it returns 0, which libcurl takes as
            // the end of the message. A rest of 10 bytes and room for 4 go as 4, 4, 2, then 0.
            const std::size_t taken = std::min(rest.size(), size * n);
            std::memcpy(buffer, rest.data(), taken);
            rest.remove_prefix(taken);
            return taken;
        });
    curl_easy_setopt(c, CURLOPT_READDATA, &left);
    // Keeps libcurl from using signals for its timeouts, which would not suit a process with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.mailTimeoutSeconds));
    // Bounds the whole transfer, connecting included; the hold in sendNext() is reckoned from it.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(s.mailTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    if (stop) {
        // libcurl calls the progress callback only while NOPROGRESS is 0. A non-zero return aborts
        // the transfer, so a set `stop` makes curl_easy_perform end with an error.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop));
        curl_easy_setopt(
            c, CURLOPT_XFERINFOFUNCTION, +[](void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                return static_cast<std::atomic<bool>*>(data)->load() ? 1 : 0;
            });
    }
    const CURLcode result = curl_easy_perform(c);
    if (result == CURLE_OK) return {};
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    std::string why = errorText[0] ? errorText : curl_easy_strerror(result);
    if (code != 0) why += " (the mail server answered " + std::to_string(code) + ")";
    return why;
}

MailSender::MailSender(Storage& storage, const BackendSettings& settings, std::function<std::int64_t()> now)
    : storage_(storage), settings_(settings), now_(std::move(now)) {
    Log::info("Server: mail goes through " + settings_.smtpURL);
    // Started in the body, when the other members are initialised, because run() uses them at
    // once.
    thread_ = std::thread([this] { run(); });
}

MailSender::~MailSender() {
    {
        // Set under the mutex, or run() could test the flag, miss the notice just before it sleeps
        // and wait out the round. The same flag aborts a send under way, so join() need not wait
        // for its full timeout.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wanted_.notify_all();
    }
    thread_.join();
}

void MailSender::wake() {
    std::lock_guard lock(mutex_);
    // The flag outlasts the notice: a wake that comes during a send, when nobody is waiting, makes
    // the next wait return at once.
    woken_ = true;
    wanted_.notify_all();
}

void MailSender::run() {
    pthread_setname_np(pthread_self(), "mail-sender");
    while (!stopping_) {
        bool busy = false;
        try {
            busy = sendNext();
        } catch (const std::exception& e) {
            // A mail claimed before the failure goes again after its hold.
            Log::error(std::string("Server: mail: ") + e.what());
        }
        // A backlog drains without pauses. An exception leaves `busy` false, so a failing storage
        // is tried again after a wait, not in a tight loop.
        if (busy) continue;
        std::unique_lock lock(mutex_);
        wanted_.wait_for(lock, kRound, [&] { return woken_ || stopping_; });
        woken_ = false;
    }
}

bool MailSender::sendNext() {
    // One reading serves the whole attempt. With mailTimeoutSeconds at 30, the claim below holds
    // until now + 2 * 30 + 60, which is now + 120.
    const std::int64_t now = now_();
    // Held longer than a send can take: another sender takes it over only from one that died.
    auto mail = storage_.claimMail(now, now + 2 * std::int64_t{settings_.mailTimeoutSeconds} + 60);
    if (!mail) return false;
    // The age counts from createdAt, not from the last try, so retries cannot stretch it.
    if (now - mail->createdAt > settings_.mailGiveUpSeconds) {
        Log::warning("Server: " + describe(*mail) + " could not be sent for too long; given up");
        storage_.finishMail(mail->id);
        return true;
    }
    const auto account = storage_.accountById(mail->accountId);
    // Nothing to send any more (a confirmation already made), or nowhere to send it.
    if (!account || account->guest || (mail->purpose == MailPurpose::Verify && account->verifiedAt != 0)) {
        storage_.finishMail(mail->id);
        return true;
    }
    // composeMail would refuse this address too; finishing the mail here spares it the retries.
    if (!isMailableAddress(account->email)) {
        Log::warning("Server: " + describe(*mail) + " dropped: its address cannot be mailed as it is");
        storage_.finishMail(mail->id);
        return true;
    }
    // The hash is stored before the mail leaves, so the link is known by the time it can be
    // opened. Each attempt makes its own token.
    const std::string token = security::newToken();
    storage_.storeMailToken(security::tokenHash(token), account->id, mail->purpose, now + linkLifetime(mail->purpose),
                            now);
    const std::string domain = settings_.mailFrom.substr(settings_.mailFrom.find('@') + 1);
    const std::string message = composeMail(
        mailFor(mail->purpose, settings_.mailFrom, account->email, mailLink(settings_.publicURL, mail->purpose, token)),
        now, "<" + security::randomHex(16) + "@" + domain + ">");
    const std::string error =
        message.empty() ? "the message could not be made" : sendMail(settings_, account->email, message, &stopping_);
    if (error.empty()) {
        storage_.finishMail(mail->id);
        Log::info("Server: " + describe(*mail) + " sent");
        return true;
    }
    // An aborted send reports an error as well; catching it here keeps a shutdown from costing the
    // mail the longer wait below.
    if (stopping_) {
        storage_.retryMail(mail->id, now);  // the next start sends it at once
        return true;
    }
    // With mailRetrySeconds at 30, 3 attempts give 30 << 3 = 240 s, and 7 give 3840, cut to 3600.
    // Stopping the shift at 12 changes no result, as even 1 << 12 = 4096 is over the ceiling.
    const std::int64_t wait = std::min<std::int64_t>(
        kLongestRetrySeconds, std::int64_t{settings_.mailRetrySeconds} << std::min(mail->attempts, 12));
    storage_.retryMail(mail->id, now + wait);
    Log::warning("Server: " + describe(*mail) + " not sent (" + error + "); trying again in " + std::to_string(wait) +
                 " s");
    return true;
}

}  // namespace backend
