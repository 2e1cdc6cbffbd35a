#pragma once
// The game server's paths and the time service behind one HTTP server.
// Every answer the game reads comes with HTTP 200: the game counts any error
// status as a network failure, so refusals travel in the JSON shapes it reads.
// Two answers about an "Idempotency-Key" are meant as such: 409 (the first is
// still running: send it again, as the game does after a failure) and 422 (the
// key came with another request, which the game never does).
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/http_server.h"
#include "backend/mail.h"
#include "backend/metrics.h"
#include "backend/request_memory.h"
#include "backend/security.h"
#include "backend/settings.h"
#include "backend/storage.h"

namespace backend {

class GameApi {
public:
    // Neither is copied: both must outlive the api.
    GameApi(Storage& storage, const BackendSettings& settings);
    ~GameApi();

    // The answer to one request on any path.
    HttpResponse handle(const HttpRequest& request);
    // Whether answering it hashes a password (tens of milliseconds of one core).
    static bool hashesPassword(const HttpRequest& request);
    // Where it waits for the hashing threads; nothing when it needs none: it hashes no password,
    // or it is a login that its failed-login limits refuse anyway. Only the threads that read
    // requests ask, and those never hash.
    std::optional<LongQueue> longQueue(const HttpRequest& request);
    // How many requests wait for a hashing thread, for the metrics (the HTTP server knows).
    void watchHashQueue(std::function<int()> waiting) { hashQueue_ = std::move(waiting); }
    // From now on a request that would hash a password is answered 503 (the game sends it again
    // later): a stopping server does not wait for the logins queued for the hashing threads.
    void stopHashing() { hashingStopped_ = true; }

private:
    struct Route;
    static const std::unordered_map<std::string_view, Route>& routes();
    static const Route* routeOf(const HttpRequest& request);
    static std::vector<std::string> countedPaths();
    HttpResponse answerAny(const HttpRequest& request);
    std::string metricsText();

    struct Request {
        std::string body;
        std::string authorization;  // the whole header value
        std::string clientAddress;
        std::string idempotencyKey;  // as sent; empty: none
        // The login session of `authorization` once looked up, so that one request looks once.
        mutable std::optional<std::optional<std::int64_t>> loginSession;
        mutable std::chrono::milliseconds answerDelay{0};  // how long the answer waits before it is sent
    };

    // ---- the paths (each returns the JSON answer) ----
    std::string registerAccount(const Request& r);
    std::string registerGuest(const Request& r);
    std::string login(const Request& r);
    std::string logout(const Request& r);
    std::string forgotPassword(const Request& r);
    std::string resetPassword(const Request& r);
    std::string resendEmail(const Request& r);
    std::string updateGuestInfo(const Request& r);
    std::string saveGame(const Request& r);
    std::string loadGame(const Request& r);
    std::string mergeCar(const Request& r);
    std::string updateDEder(const Request& r);
    std::string updateFreeCount(const Request& r);
    std::string checkTime(const Request& r);
    std::string top200(const Request& r);
    std::string totalCar(const Request& r);
    std::string takeTransferred(const Request& r);
    std::string acknowledgeTransferred(const Request& r);
    std::string userDetail(const Request& r);
    std::string referralLevel(const Request& r);
    std::string transfer(const Request& r);
    std::string spin(const Request& r);

    // Who a request is remembered for when it carries an "Idempotency-Key"; nothing
    // when it is not remembered at all.
    struct KeyOwner {
        std::string owner;
        std::string scope;
    };
    std::optional<KeyOwner> keyOwner(const HttpRequest& http, const Request& r);
    HttpResponse answerOnce(const HttpRequest& http, const Request& r, const Route& route);

    std::int64_t now() const;
    std::optional<std::int64_t> authorise(const Request& r, SessionKind kind = SessionKind::Login);
    std::string startSession(std::int64_t accountId, SessionKind kind, const std::string& replaces = {});
    std::string userRecord(std::int64_t accountId);
    // The ledger's balance of the account, and an answer object with it added as kDEderBalanceMember.
    std::optional<double> ledgerBalance(std::int64_t accountId);
    std::string withBalance(std::string answer, std::int64_t accountId);
    DailyCounters freshCounters() const;
    // The level of the experience the server believes (deder_ledger.h), 0 without an account.
    std::int32_t believedLevel(std::int64_t id);
    bool rateLimited(const std::string& key, int limit);
    bool countAndCheck(const std::string& key, int limit);
    std::optional<std::string> hash(const std::string& password);
    bool verify(const std::string& hash, const std::string& password);
    const std::string& dummyHash();
    CreateResult createAccount(NewAccount account, std::int64_t& id);
    // Checks an e-mail and password under the failed-login limits.
    enum class PasswordCheck { Ok, Wrong, Limited };
    PasswordCheck checkPassword(const Request& r, const std::string& email, const std::string& password,
                                std::optional<Account>& account);
    struct LoginKeys {
        std::string address, pair, account;  // the failed-login counters a login meets
    };
    static LoginKeys loginKeys(const Request& r, const std::string& email);
    // Whether the failed-login limits refuse this login (never the owner's own session).
    bool loginLimited(const Request& r, const LoginKeys& keys, const std::optional<Account>& account);
    // The client's address: the peer's, or the one a trusted proxy forwarded.
    std::string clientOf(const HttpRequest& http) const;

    // ---- mail and the pages of mailed links (HTML: the player's browser opens them) ----
    std::optional<HttpResponse> mailPage(const HttpRequest& http);
    HttpResponse resetPage(const HttpRequest& http);
    HttpResponse setNewPassword(const HttpRequest& http);
    HttpResponse verifyPage(const HttpRequest& http);
    // Queues the mail and has the sender look at once.
    void queueMail(std::int64_t accountId, MailPurpose purpose);
    // Queues the confirmation mail of a new address; what the player is told about it.
    std::string askConfirmation(std::int64_t accountId);

    Storage& storage_;
    const BackendSettings& settings_;
    security::Gate hashing_;
    std::function<int()> hashQueue_;
    std::once_flag dummyMade_;
    std::string dummyHash_;  // verified against when an e-mail is unknown, so both cases cost the same
    std::string spinPercent_;
    std::array<std::int32_t, 13> spinWeights_{};  // the wheel the server draws from: the game's, with spinPercent
    // A number below `bound` from the settings' draw (tests) or the system's random source.
    std::uint32_t drawBelow(std::uint32_t bound) const;
    RequestMemory requests_;  // answers to requests that may come again
    Metrics metrics_;
    std::atomic<bool> hashingStopped_{false};
    std::unique_ptr<MailSender> mail_;  // last, so it stops first; none without smtpURL
};

}  // namespace backend
