#pragma once
// The rules of the game server that an operator may change. A settings file is
// one JSON object whose keys are the field names below; absent keys keep the
// defaults.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "backend/deder_ledger.h"
#include "backend/http_server.h"
#include "engine/core/json_record.h"

namespace engine {
class DeviceClock;
}

namespace backend {

struct BackendSettings {
    // ---- serving ----
    // The threads that read requests and answer those that hash no password; an idle
    // connection holds none. Requests that hash run on concurrentPasswordHashes threads of their own.
    // Each thread waits for the commits of its requests, and its other connections wait
    // with it: more threads than cores keep the writes of many players flowing.
    std::int32_t workerThreads = 32;
    std::int32_t keepAliveMaxCount = 100;
    std::int32_t keepAliveTimeoutSeconds = 5;
    // A request's headers must arrive within this (after the keep-alive wait), its body within readTimeoutSeconds.
    std::int32_t headerTimeoutSeconds = 5;
    std::int32_t readTimeoutSeconds = 10;
    // Open connections from one address; 0: no bound. Generous, as many players may share one address
    // behind a carrier's NAT, and an idle connection costs little. Not applied behind a trusted proxy,
    // where every connection comes from the proxy.
    std::int32_t connectionsPerAddress = 64;
    std::int32_t payloadLimit = 64 * 1024;
    std::int32_t saveDataLimit = 32 * 1024;
    // A proxy stands in front (--behind-tls-proxy): every connection may come from it.
    // Needs trustedProxies.
    bool trustForwardedFor = false;
    // The proxies ("10.0.0.5", "10.0.0.0/8", "2001:db8::/32") whose X-Forwarded-For names the
    // client; from anyone else the header is ignored.
    std::vector<std::string> trustedProxies;
    // Who may read GET /metrics (addresses or ranges, as trustedProxies): this machine by default.
    std::vector<std::string> metricsFrom = {"127.0.0.1", "::1"};
    // An SQLite database's write-ahead log is started over once it passes this length, so it
    // stays within about this much plus one batch of writes however long the server runs.
    std::int64_t walLimitBytes = 64LL * 1024 * 1024;
    // Origins of game pages served elsewhere that may call the API from a
    // browser ("https://play.example.org", no path); none: only this server's own.
    std::vector<std::string> pageOrigins;

    // ---- accounts and sessions ----
    std::int64_t sessionIdleSeconds = 30 * 24 * 3600;
    // Sessions one account keeps at once (of each kind); a new login ends the oldest beyond.
    std::int32_t sessionsPerAccount = 10;
    bool requireEmailVerification = false;
    // argon2id cost; never below 19 MiB and 2 passes outside tests.
    std::int64_t passwordHashOps = 2;
    std::int64_t passwordHashMemory = 19 * 1024 * 1024;
    // At most this many hashes at once (each holds passwordHashMemory); the rest wait.
    // 0: one per core, but no more than passwordHashMemoryBudget holds.
    std::int32_t concurrentPasswordHashes = 0;
    std::int64_t passwordHashMemoryBudget = 160 * 1024 * 1024;
    int passwordHashThreads() const;
    std::int32_t rateWindowSeconds = 15 * 60;
    std::int32_t failedLoginsPerAddress = 30;
    std::int32_t failedLoginsPerAccount = 10;   // per address and account; over all addresses it slows only
    std::int32_t failedLoginDelayMillis = 500;  // added for each failure beyond that
    std::int32_t failedLoginDelayMaxMillis = 5000;
    std::int32_t registrationsPerAddress = 20;
    std::int32_t guestRegistrationsPerAddress = 20;
    std::int32_t passwordMailsPerAddress = 10;

    // ---- mail: password resets and e-mail confirmations ----
    // "smtps://host:465", or "smtp://host:587" with STARTTLS (required unless the host is this
    // machine); empty: this server sends no mail, and says so.
    std::string smtpURL;
    std::string mailFrom;                    // the sender's address, "noreply@example.org"
    std::string smtpUser;                    // empty: the mail server takes mail without a login
    std::string smtpPasswordFile;            // the file that holds smtpUser's password (relative: to the settings file)
    std::string smtpCAFile;                  // PEM certificates that sign the mail server's, when the system's do not
    std::string publicURL;                   // where the links in mails point: this server as players reach it
    std::int32_t mailRetrySeconds = 30;      // the wait after a failed send, doubled after each (up to an hour)
    std::int64_t mailGiveUpSeconds = 86400;  // a mail still not sent by then is dropped
    std::int32_t mailTimeoutSeconds = 30;    // for one send, connection included
    // smtpUser's password, read from smtpPasswordFile; never from the settings file itself.
    std::string smtpPassword;
    bool mailEnabled() const { return !smtpURL.empty(); }

    std::int32_t minClientVersion = 0;
    std::int32_t saveHistory = 20;
    double vipGiftProbability = 0.02;
    std::vector<std::int32_t> vipLevelWeights = {40, 25, 12, 8, 5, 4, 3, 1, 1, 1};  // levels 31..40
    std::string spinPercent;  // empty: the game's built-in spin table; the server draws the spin from it too
    double minTransfer = 50;
    double referralBonusTier1 = 5;
    double referralBonusTier2 = 2;
    std::int32_t referralLevel = 8;
    std::int32_t transferLevel = 15;  // the level, as the server believes it, that may send DEder
    std::int32_t dailyFreeSpins = 5;
    std::int32_t dailyDEderSpins = 5;
    std::int32_t dailyFreeGold = 10;
    // How far ahead of the server's clock a DEder report may run (see deder_ledger.h).
    std::int64_t dederGraceSeconds = 120;
    LedgerRules ledgerRules() const;

    // The server's clock; none means the system clock. Not read from files.
    const engine::DeviceClock* clock = nullptr;
    // Draws a number below its bound for the VIP gifts and the lucky spin; none means the
    // system's random source. Not read from files: tests draw a known sequence.
    std::function<std::uint32_t(std::uint32_t)> drawBelow;

    // The cheapest argon2id that libsodium allows, so that tests which create
    // many accounts stay quick. Never for a real server.
    BackendSettings& withTestHashing();

    // Reads a settings file; nothing (and `error` set) when it cannot be read,
    // is not a JSON object, has a value of the wrong type or a value out of range.
    static std::optional<BackendSettings> fromFile(const std::filesystem::path& file, std::string& error);
    // Why the settings cannot be used, or empty.
    std::string problem() const;
    HttpLimits httpLimits() const;

    static constexpr auto jsonFields() {
        using engine::json::field;
        using S = BackendSettings;
        return std::make_tuple(
            field("workerThreads", &S::workerThreads), field("keepAliveMaxCount", &S::keepAliveMaxCount),
            field("keepAliveTimeoutSeconds", &S::keepAliveTimeoutSeconds),
            field("headerTimeoutSeconds", &S::headerTimeoutSeconds),
            field("readTimeoutSeconds", &S::readTimeoutSeconds),
            field("connectionsPerAddress", &S::connectionsPerAddress), field("payloadLimit", &S::payloadLimit),
            field("saveDataLimit", &S::saveDataLimit), field("trustForwardedFor", &S::trustForwardedFor),
            field("trustedProxies", &S::trustedProxies), field("metricsFrom", &S::metricsFrom),
            field("walLimitBytes", &S::walLimitBytes), field("pageOrigins", &S::pageOrigins),
            field("sessionIdleSeconds", &S::sessionIdleSeconds), field("sessionsPerAccount", &S::sessionsPerAccount),
            field("requireEmailVerification", &S::requireEmailVerification),
            field("passwordHashOps", &S::passwordHashOps), field("passwordHashMemory", &S::passwordHashMemory),
            field("concurrentPasswordHashes", &S::concurrentPasswordHashes),
            field("passwordHashMemoryBudget", &S::passwordHashMemoryBudget),
            field("rateWindowSeconds", &S::rateWindowSeconds),
            field("failedLoginsPerAddress", &S::failedLoginsPerAddress),
            field("failedLoginsPerAccount", &S::failedLoginsPerAccount),
            field("failedLoginDelayMillis", &S::failedLoginDelayMillis),
            field("failedLoginDelayMaxMillis", &S::failedLoginDelayMaxMillis),
            field("registrationsPerAddress", &S::registrationsPerAddress),
            field("guestRegistrationsPerAddress", &S::guestRegistrationsPerAddress),
            field("passwordMailsPerAddress", &S::passwordMailsPerAddress),
            field("minClientVersion", &S::minClientVersion), field("saveHistory", &S::saveHistory),
            field("vipGiftProbability", &S::vipGiftProbability), field("vipLevelWeights", &S::vipLevelWeights),
            field("spinPercent", &S::spinPercent), field("minTransfer", &S::minTransfer),
            field("referralBonusTier1", &S::referralBonusTier1), field("referralBonusTier2", &S::referralBonusTier2),
            field("referralLevel", &S::referralLevel), field("transferLevel", &S::transferLevel),
            field("dailyFreeSpins", &S::dailyFreeSpins), field("dailyDEderSpins", &S::dailyDEderSpins),
            field("dailyFreeGold", &S::dailyFreeGold), field("dederGraceSeconds", &S::dederGraceSeconds),
            field("smtpURL", &S::smtpURL), field("mailFrom", &S::mailFrom), field("smtpUser", &S::smtpUser),
            field("smtpPasswordFile", &S::smtpPasswordFile), field("smtpCAFile", &S::smtpCAFile),
            field("publicURL", &S::publicURL), field("mailRetrySeconds", &S::mailRetrySeconds),
            field("mailGiveUpSeconds", &S::mailGiveUpSeconds), field("mailTimeoutSeconds", &S::mailTimeoutSeconds));
    }
};

}  // namespace backend
