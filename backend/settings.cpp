#include "backend/settings.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "backend/address_range.h"
#include "backend/mail.h"
#include "backend/web_access.h"
#include "engine/core/files.h"
#include "records/balance.h"
#include "records/spin_draw.h"

namespace backend {

BackendSettings& BackendSettings::withTestHashing() {
    passwordHashOps = static_cast<std::int64_t>(crypto_pwhash_OPSLIMIT_MIN);
    passwordHashMemory = static_cast<std::int64_t>(crypto_pwhash_MEMLIMIT_MIN);
    return *this;
}

std::optional<BackendSettings> BackendSettings::fromFile(const std::filesystem::path& file, std::string& error) {
    auto text = engine::readTextFile(file);
    if (!text) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    // Comments (// and /* */) are allowed: the packaged default file explains its keys.
    auto tree = nlohmann::json::parse(*text, nullptr, false, true);
    if (!tree.is_object()) {
        error = file.string() + " is not a JSON object";
        return std::nullopt;
    }
    BackendSettings s;
    for (const auto& [key, value] : tree.items()) {
        bool known = false, typed = true;
        std::apply(
            [&](const auto&... f) {
                (
                    [&] {
                        if (key != f.name) return;
                        known = true;
                        typed = engine::json::readValue(value, s.*(f.member));
                    }(),
                    ...);
            },
            jsonFields());
        if (!known || !typed) {
            error = (known ? "wrong type for setting \"" : "unknown setting \"") + key + "\"";
            return std::nullopt;
        }
    }
    if (!s.smtpPasswordFile.empty()) {
        std::filesystem::path passwordFile = s.smtpPasswordFile;
        if (passwordFile.is_relative()) passwordFile = file.parent_path() / passwordFile;
        auto password = engine::readTextFile(passwordFile);
        if (!password) {
            error = "cannot read smtpPasswordFile " + passwordFile.string();
            return std::nullopt;
        }
        while (!password->empty() && (password->back() == '\n' || password->back() == '\r')) password->pop_back();
        s.smtpPassword = *password;
    }
    error = s.problem();
    // Only tests may hash cheaper, and they set that in code, never in a file.
    if (error.empty() && (s.passwordHashOps < 2 || s.passwordHashMemory < 19 * 1024 * 1024))
        error = "password hashing needs at least 2 passes and 19 MiB";
    if (!error.empty()) return std::nullopt;
    return s;
}

int BackendSettings::passwordHashThreads() const {
    if (concurrentPasswordHashes > 0) return concurrentPasswordHashes;
    // Beyond a few hashes at once the memory bus, not the cores, sets the pace, while
    // each hash holds its memory: the budget keeps a many-core machine's logins small.
    const std::int64_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::int64_t fit = passwordHashMemoryBudget / std::max<std::int64_t>(1, passwordHashMemory);
    return static_cast<int>(std::clamp<std::int64_t>(fit, 1, cores));
}

LedgerRules BackendSettings::ledgerRules() const {
    LedgerRules r;
    r.graceSeconds = dederGraceSeconds;
    return r;
}

HttpLimits BackendSettings::httpLimits() const {
    HttpLimits l;
    l.threads = workerThreads;
    l.longThreads = passwordHashThreads();
    l.bodyLimit = static_cast<std::size_t>(payloadLimit);
    l.keepAliveMaxCount = keepAliveMaxCount;
    l.keepAliveTimeoutSeconds = keepAliveTimeoutSeconds;
    l.headerTimeoutSeconds = headerTimeoutSeconds;
    l.readTimeoutSeconds = readTimeoutSeconds;
    l.connectionsPerAddress = trustForwardedFor ? 0 : connectionsPerAddress;
    return l;
}

std::string BackendSettings::problem() const {
    if (workerThreads < 1 || workerThreads > 256) return "workerThreads must be 1 to 256";
    if (keepAliveMaxCount < 1 || keepAliveTimeoutSeconds < 1 || headerTimeoutSeconds < 1 || readTimeoutSeconds < 1)
        return "keep-alive and time-out settings must be positive";
    if (connectionsPerAddress < 0) return "connectionsPerAddress must not be negative";
    if (payloadLimit < 1024) return "payloadLimit must be at least 1024";
    if (saveDataLimit < 1 || saveDataLimit > payloadLimit) return "saveDataLimit must be 1 to payloadLimit";
    if (walLimitBytes < 1024 * 1024) return "walLimitBytes must be at least 1048576 (1 MiB)";
    if (sessionIdleSeconds < 60) return "sessionIdleSeconds must be at least 60";
    if (sessionsPerAccount < 1 || sessionsPerAccount > 1000) return "sessionsPerAccount must be 1 to 1000";
    for (const auto& proxy : trustedProxies)
        if (!isAddressRange(proxy))
            return "trustedProxies holds \"" + proxy + "\", not an address or a range like 10.0.0.0/8";
    for (const auto& reader : metricsFrom)
        if (!isAddressRange(reader))
            return "metricsFrom holds \"" + reader + "\", not an address or a range like 10.0.0.0/8";
    if (trustForwardedFor && trustedProxies.empty())
        return "behind a proxy (--behind-tls-proxy, trustForwardedFor) the settings must name trustedProxies: the "
               "addresses or ranges (10.0.0.0/8) of the proxies whose X-Forwarded-For names the client";
    for (const auto& origin : pageOrigins)
        if (!isPageOrigin(origin))
            return "pageOrigins holds \"" + origin + "\", not an origin like https://host[:port]";
    if (passwordHashOps < static_cast<std::int64_t>(crypto_pwhash_OPSLIMIT_MIN) ||
        passwordHashMemory < static_cast<std::int64_t>(crypto_pwhash_MEMLIMIT_MIN))
        return "password hashing cost is below what libsodium allows";
    if (concurrentPasswordHashes < 0 || concurrentPasswordHashes > 1024)
        return "concurrentPasswordHashes must be 0 (one per core) to 1024";
    if (passwordHashMemoryBudget < passwordHashMemory)
        return "passwordHashMemoryBudget must hold at least one hash (passwordHashMemory)";
    if (rateWindowSeconds < 1) return "rateWindowSeconds must be positive";
    if (failedLoginDelayMillis < 0 || failedLoginDelayMaxMillis < 0 || failedLoginDelayMaxMillis > 60000)
        return "failed-login delays must be 0 to 60000 ms";
    if (!(vipGiftProbability >= 0 && vipGiftProbability <= 1)) return "vipGiftProbability must be 0 to 1";
    if (vipLevelWeights.size() != 10) return "vipLevelWeights needs ten weights (levels 31 to 40)";
    std::int64_t sum = 0;
    for (auto w : vipLevelWeights) {
        if (w < 0) return "vipLevelWeights must not be negative";
        sum += w;
    }
    if (sum <= 0) return "vipLevelWeights must not all be zero";
    if (!std::isfinite(minTransfer) || minTransfer < 0) return "minTransfer must be a non-negative number";
    if (!std::isfinite(referralBonusTier1) || !std::isfinite(referralBonusTier2) || referralBonusTier1 < 0 ||
        referralBonusTier2 < 0)
        return "referral bonuses must be non-negative numbers";
    if (saveHistory < 1) return "saveHistory must be at least 1";
    if (dederGraceSeconds < 0 || dederGraceSeconds > 86400) return "dederGraceSeconds must be 0 to 86400";
    if (dailyFreeSpins < 0 || dailyDEderSpins < 0 || dailyFreeGold < 0) return "daily counters must not be negative";
    // The server draws the wheel from these: whole weights, none negative, their sum within 32 bits.
    if (!spinPercent.empty()) {
        const auto weights = spindraw::withSpinPercent(balance::defaultSpinRate, spinPercent);
        std::int64_t total = 0;
        for (auto w : weights) {
            if (w < 0) return "spinPercent must not hold a negative weight";
            total += w;
        }
        if (total <= 0 || total > 0xFFFFFFFFLL) return "spinPercent's weights must sum to 1 to 4294967295";
    }
    return mailProblem(*this);
}

}  // namespace backend
