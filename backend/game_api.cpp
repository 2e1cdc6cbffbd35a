/*
 * Answers the game's HTTP requests: it finds the handler for a method and path, checks the
 * caller's session, validates the JSON body and turns the storage's verdict into the JSON the game
 * reads. A request enters through handle(), passes answerAny() and, when it has a route,
 * answerOnce(), which gives the first answer again for a repeated idempotency key. longQueue() is
 * asked earlier, on the thread that reads requests, and decides whether a request has to wait for
 * a hashing thread. Slow or random work, such as hashing and draws, comes before the storage call
 * that uses it. A handler's refusal is an ordinary 200 answer with the reason in its body; an
 * exception becomes a 500.
 */
#include "backend/game_api.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "backend/address_range.h"
#include "backend/mail_pages.h"
#include "backend/security.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "records/balance.h"
#include "records/deder_amount.h"
#include "records/player_data.h"
#include "records/server_records.h"
#include "records/spin_draw.h"
#include "records/tick_stamp.h"

namespace backend {
namespace {

using engine::Log;
using nlohmann::json;

// The clock now() falls back on when the settings bring none. Everything here that compares times
// goes through now(), so a clock in the settings governs sessions, limits and days alike.
const engine::SystemClock kSystemClock;

constexpr std::string_view kSessionExpired = "Session expired. Please log in again.";
constexpr std::string_view kBadRequest = "The request is not valid.";
constexpr std::string_view kNoMailForReset =
    "Mail is not available on this server, so no password reset link can be sent. Please contact the server's "
    "operator.";
constexpr std::string_view kNoMailForConfirmation =
    "Mail is not available on this server, so no link to confirm your email address can be sent. Please contact the "
    "server's operator.";

// The replace handler swaps bytes that are not UTF-8 for the replacement character. The library's
// default is to throw on them, which would turn an answer holding such text into a 500.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The body as a JSON object; anything else (not JSON, an array, bad UTF-8) is an empty object.
json bodyObject(const std::string& body) {
    json j = engine::json::parse(body);
    // With an empty object in place of a bad body, handlers need no check of their own: each later
    // member() call finds nothing and the handler's normal refusal follows.
    return j.is_object() ? j : json::object();
}

// Reads one field with its type. An absent key and a value of the wrong type both give nothing, so
// a caller with an optional field asks contains() first: registerAccount() takes an absent
// invite_code as empty text but refuses one that is a number.
template <class T>
std::optional<T> member(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return std::nullopt;
    T value{};
    if (!engine::json::readValue(*it, value)) return std::nullopt;
    // No client sends a NUL, and PostgreSQL could not keep one: such a text counts as a bad value.
    if constexpr (std::is_same_v<T, std::string>) {
        if (value.find('\0') != std::string::npos) return std::nullopt;
    }
    return value;
}

// The key depends on the path: saveGame() and loadGame() put the reason under "msg", the other
// handlers that use this put it under "error".
std::string refusal(std::string_view key, std::string_view reason) { return dump(json{{key, reason}}); }

// Zero stands for a moment that has not come, such as an address not yet confirmed, and gives
// empty text. Other values are written in UTC: 86400 gives 1970-01-02T00:00:00Z. gmtime_r fills
// the caller's own struct, so threads do not share a result.
std::string isoTime(std::int64_t unixSeconds) {
    if (unixSeconds == 0) return {};
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Code points of valid UTF-8, or -1 when the bytes are not UTF-8 (or hold a
// control character, unless those are allowed).
long utf8Length(std::string_view s, bool allowControl = false) {
    long count = 0;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length of the sequence. 0xC3 shifted right by five is 6, so it
        // opens two bytes, and the pair 0xC3 0xA9 counts as one code point. A continuation byte
        // standing alone matches no pattern and gives 0, which is refused below.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // This bound has to come before the loop over the continuation bytes: a sequence cut off
        // by the end of the text would otherwise be read past its end.
        if (n == 0 || i + n > s.size()) return -1;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return -1;
        if (n == 1 && !allowControl && (c < 0x20 || c == 0x7F)) return -1;
        i += n;
        ++count;
    }
    return count;
}

// Returns the message to show, or empty text when the address will do. The test is one of shape:
// something on both sides of the first @, no space, no control character, valid UTF-8. So "a@b"
// passes, and whether a mailbox exists is left to the confirmation mail. The upper limit counts
// bytes, not letters.
std::string validEmailProblem(const std::string& email) {
    auto at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == email.size() || email.find(' ') != std::string::npos ||
        utf8Length(email) < 0)
        return "The email must be a valid email address.";
    if (email.size() > 254) return "The email must not be greater than 254 characters.";
    return {};
}

// The rules of every new password, with its confirmation.
std::string newPasswordProblem(const std::string& password, const std::string& confirm) {
    // The minimum counts code points and the maximum below counts bytes: six two-byte letters are
    // long enough at 12 bytes. Bytes that are not UTF-8 count as -1 and so fall under this same
    // refusal. Control characters are let through in a password.
    if (utf8Length(password, true) < 6) return "The password must be at least 6 characters.";
    if (password.size() > 1024) return "The password must not be greater than 1024 characters.";
    if (password != confirm) return "The password confirmation does not match.";
    return {};
}

// What the sign-up and guest-binding forms have in common.
std::string accountFormProblem(const std::string& email, const std::string& password, const std::string& confirm,
                               const std::string& name) {
    // The first problem found is the one reported, in the order email, password, name. An empty
    // name passes here, which is why both callers fill it from the email beforehand.
    if (auto p = validEmailProblem(email); !p.empty()) return p;
    if (auto p = newPasswordProblem(password, confirm); !p.empty()) return p;
    if (utf8Length(name) < 0 || name.size() > 254) return "The name is not valid.";
    return {};
}

// Without an @ the whole text comes back, because substr takes npos as "to the end". Both callers
// check the email right after, so such a name gets no further.
std::string nameFromEmail(const std::string& email) { return email.substr(0, email.find('@')); }

// Referred players' addresses are shown to others: keep only enough to recognise them.
std::string maskedEmail(const std::string& email) {
    auto at = email.find('@');
    if (at == std::string::npos) return "***";
    // Keeps two bytes at the most, then steps back while the cut would fall inside a multi-byte
    // letter. "jane@host" becomes "ja***@host"; in "aé@host" the second byte kept would split the
    // é, so the result is "a***@host".
    std::size_t keep = std::min<std::size_t>(2, at);
    while (keep > 0 && (static_cast<unsigned char>(email[keep]) & 0xC0) == 0x80) --keep;
    return email.substr(0, keep) + "***" + email.substr(at);
}

// A saved game must carry every field of the record with its type.
bool isSavedGame(const std::string& text, PlayerData& out) {
    json j = engine::json::parse(text);
    if (!j.is_object()) return false;
    // Once a field is absent or has the wrong type, ok stays false and the short circuit stops
    // further reads into out. After a false result out may therefore be partly filled, and callers
    // must not use it.
    bool ok = true;
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    auto it = j.find(f.name);
                    ok = ok && it != j.end() && engine::json::readValue(*it, out.*(f.member));
                }(),
                ...);
        },
        PlayerData::jsonFields());
    return ok;
}

// What the ledger weighs of a save: its experience and its VIP cars by level.
SaveClaims claimsOf(const PlayerData& game) {
    // Negative experience weighs as zero. Car levels 31 to 40 fall into slots 0 to 9, so a car of
    // level 33 adds one to slot 2; cars of other levels are not claims and are passed over.
    SaveClaims claims;
    claims.experience = std::max(0, game.totalExp);
    for (const auto& car : game.listVIPCar)
        if (car.carID >= 31 && car.carID <= 40) ++claims.vipCars[static_cast<std::size_t>(car.carID - 31)];
    return claims;
}

// Drops the saved cars beyond what the server granted, level by level, the first ones kept.
bool dropUngranted(PlayerData& game, std::array<std::int32_t, 10> granted) {
    // The grants arrive by value because they are used up as a budget. With one grant for level 31
    // and none for level 35, the saved cars 31, 31, 35 come down to the first 31. Cars outside 31
    // to 40 need no grant and stay. The result tells the caller whether the save has to be written
    // out again.
    const auto before = game.listVIPCar.size();
    std::erase_if(game.listVIPCar, [&](const VipCarAttribute& car) {
        if (car.carID < 31 || car.carID > 40) return false;
        auto& left = granted[static_cast<std::size_t>(car.carID - 31)];
        if (left == 0) return true;
        --left;
        return false;
    });
    return game.listVIPCar.size() != before;
}

// Whether the query (as sent, "a=1&b=2") has key=value.
bool hasParameter(std::string_view query, std::string_view key, std::string_view value) {
    // Compares the text as sent, without decoding percent signs. For "a=1&b=2" the first round
    // looks at "a=1", the second at "b=2"; the last pair has no & after it, and that ends the
    // loop. A piece without = is skipped.
    while (!query.empty()) {
        auto amp = query.find('&');
        auto pair = query.substr(0, amp);
        auto eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == key && pair.substr(eq + 1) == value) return true;
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return false;
}

std::string bearerToken(const std::string& header) {
    // The prefix has to match in case and with its one space. A header that is absent, of another
    // scheme or without a token gives empty text, which fails the length check of 64 that callers
    // make before they look anything up.
    constexpr std::string_view kPrefix = "Bearer ";
    if (header.size() <= kPrefix.size() || header.compare(0, kPrefix.size(), kPrefix) != 0) return {};
    return header.substr(kPrefix.size());
}

// Each proxy appends the peer it saw: from the right, the first entry that is not one of
// the trusted proxies is the client; what stands before it is the client's own claim.
std::string forwardedClient(std::string_view chain, const std::vector<std::string>& proxies) {
    // Take the chain "a, b, p" where p is a trusted proxy: p is passed over, b is returned, and a
    // is not looked at. When each entry is a proxy, the leftmost one is returned, so the function
    // ends with an answer in that case too.
    std::string entry;
    while (true) {
        auto comma = chain.rfind(',');
        auto piece = chain.substr(comma == std::string_view::npos ? 0 : comma + 1);
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
        entry = std::string(piece);
        if (comma == std::string_view::npos || !inAddressRanges(entry, proxies)) return entry;
        chain = chain.substr(0, comma);
    }
}

}  // namespace

GameApi::GameApi(Storage& storage, const BackendSettings& settings)
    : storage_(storage),
      settings_(settings),
      hashing_(settings.passwordHashThreads()),
      requests_(storage),
      metrics_(countedPaths()) {
    // The security library is set up before anything in this object hashes or draws, so this comes
    // first in the body.
    security::init();
    // Without mail settings mail_ stays null, and queueMail() tests for that. The sender is handed
    // now(), so it goes by the same clock as the handlers.
    if (settings_.mailEnabled()) mail_ = std::make_unique<MailSender>(storage_, settings_, [this] { return now(); });
    // The default weights are joined into text, for example 5, 10 and 20 into "5,10,20". The same
    // text is sent to the game as spin_percent and gives the weights that spin() draws with, so
    // the odds shown and the odds used have one source.
    if (settings_.spinPercent.empty()) {
        for (auto w : balance::defaultSpinRate) {
            if (!spinPercent_.empty()) spinPercent_ += ',';
            spinPercent_ += std::to_string(w);
        }
    } else {
        spinPercent_ = settings_.spinPercent;
    }
    spinWeights_ = spindraw::withSpinPercent(balance::defaultSpinRate, spinPercent_);
}

std::uint32_t GameApi::drawBelow(std::uint32_t bound) const {
    // A draw function in the settings takes the place of the random source. The remainder keeps
    // its result in range: 7 with a bound of 5 gives 2. The bound must be above zero, so the
    // weights summed by the callers may not all be zero.
    return settings_.drawBelow ? settings_.drawBelow(bound) % bound : security::randomBelow(bound);
}

GameApi::~GameApi() = default;

std::int64_t GameApi::now() const { return (settings_.clock ? *settings_.clock : kSystemClock).nowUnixSeconds(); }

// Goes through hashing_, which is built with passwordHashThreads() and whose counts metricsText()
// reports. No value means that hashing failed; callers about to store a hash then throw, so the
// request ends as a 500 and no account is left with an empty hash.
std::optional<std::string> GameApi::hash(const std::string& password) {
    return hashing_.pass(
        [&] { return security::hashPassword(password, settings_.passwordHashOps, settings_.passwordHashMemory); });
}

// Passes the same gate as hash(), since checking a password costs as much as making its hash. The
// stored hash comes first; both arguments are strings, so the compiler would not notice them
// swapped.
bool GameApi::verify(const std::string& hash, const std::string& password) {
    return hashing_.pass([&] { return security::verifyPassword(hash, password); });
}

// Made on first use, so a server that never meets an unknown e-mail never pays for it.
const std::string& GameApi::dummyHash() {
    // call_once makes simultaneous first callers wait for a single hash. The password behind it is
    // random and kept nowhere; what counts is the time that verifying against it takes.
    std::call_once(dummyMade_, [&] { dummyHash_ = hash(security::randomHex(16)).value_or(""); });
    return dummyHash_;
}

// Gives the account behind the bearer token, or nothing. A Login session found once is kept in the
// request, because one login asks several times. A failed lookup is not reused, and Resend
// sessions are not kept. A token whose length is not 64 is refused without touching the storage,
// which is given the token's hash and not the token.
std::optional<std::int64_t> GameApi::authorise(const Request& r, SessionKind kind) {
    if (kind == SessionKind::Login && r.loginSession) return *r.loginSession;
    std::string token = bearerToken(r.authorization);
    std::optional<std::int64_t> id;
    if (token.size() == 64)
        id = storage_.useSession(security::tokenHash(token), kind, now(), settings_.sessionIdleSeconds);
    if (kind == SessionKind::Login) r.loginSession = id;
    return id;
}

std::string GameApi::startSession(std::int64_t accountId, SessionKind kind, const std::string& replaces) {
    // The plain token goes back to the caller while the storage gets its hash, so the token cannot
    // be read out of the database later. One reading of the clock serves both times: with 3600
    // idle seconds and t at 10000, the cut-off passed for idle sessions is 6400.
    std::string token = security::newToken();
    auto t = now();
    storage_.createSession(security::tokenHash(token), accountId, kind, t, t - settings_.sessionIdleSeconds, replaces,
                           settings_.sessionsPerAccount);
    return token;
}

// True means the limit is reached and the request should be refused. countAndCheck() has the
// opposite sense: there true means the request may go on. Mixing up the two turns a limit upside
// down.
bool GameApi::rateLimited(const std::string& key, int limit) {
    return storage_.limitReached(key, now(), settings_.rateWindowSeconds, limit);
}

// Adds one event under the key and judges it in the same call. Callers that guard a request refuse
// on false; checkPassword() ignores the result, since it wants the failure recorded and does its
// refusing through loginLimited().
bool GameApi::countAndCheck(const std::string& key, int limit) {
    return storage_.countEvent(key, now(), settings_.rateWindowSeconds, limit);
}

namespace {
// Set on the threads that read requests (they ask takesLong of each): those never hash.
thread_local bool tReadsRequests = false;
}  // namespace

GameApi::LoginKeys GameApi::loginKeys(const Request& r, const std::string& email) {
    std::string folded = email;  // e-mails compare without case, and so do their limits
    // The cast to unsigned char is needed: tolower() is undefined for the negative values that
    // bytes above 0x7F have where char is signed.
    for (auto& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The digest gives each key a fixed length and keeps the address itself out of the limit
    // records. Because of the folding above, "Jane@Host" and "jane@host" share one count.
    const std::string accountDigest = security::hexDigest(folded);
    // Failures refuse only where they came from: an address, or an address trying one account.
    // Counted over every address, they slow that account's logins but never refuse its owner.
    return {"login-address:" + r.clientAddress, "login-pair:" + r.clientAddress + "|" + accountDigest,
            "login-account:" + accountDigest};
}

bool GameApi::loginLimited(const Request& r, const LoginKeys& keys, const std::optional<Account>& account) {
    // The count for the whole account is not asked here; it feeds the delay in checkPassword()
    // instead. The session is looked up after a limit is found reached, so an ordinary login does
    // not need that step here.
    if (!rateLimited(keys.address, settings_.failedLoginsPerAddress) &&
        !rateLimited(keys.pair, settings_.failedLoginsPerAccount))
        return false;
    // The owner's own valid session is never held up by anyone's failures.
    const auto session = authorise(r);
    return !(session && account && *session == account->id);
}

// Called for a request before handle(). No value means the thread that read it may answer it at
// once; a LongQueue names the flow it takes turns in and the share that bounds how many run
// together.
std::optional<LongQueue> GameApi::longQueue(const HttpRequest& http) {
    // The mark stays on the thread. checkPassword() reads it later, to make sure that a request
    // answered here does not start a hash.
    tReadsRequests = true;
    if (!hashesPassword(http)) return std::nullopt;
    // Each address waits in a flow of its own, so a crowd of addresses holds up a player by
    // one hash each at most; and an address's hashes run one at a time.
    const std::string client = clientOf(http);
    LongQueue queue{"address:" + client, "address:" + client};
    // These two paths name an existing account by its email. The other hashing requests, such as a
    // sign-up, have no account to share and wait under their address alone.
    if (http.path != "/api/login" && http.path != "/api/resetpassword") return queue;
    try {
        auto email = member<std::string>(bodyObject(http.body), "email");
        if (!email || email->empty()) return queue;
        // This Request is separate from the one answerAny() builds. The session kept in it spares
        // loginLimited() and authorise() below a second lookup, but the handler finds its own
        // again.
        Request r{http.body, http.authorization, client, {}, {}};
        const LoginKeys keys = loginKeys(r, *email);
        const auto account = storage_.accountByEmail(*email);
        // A login its limits refuse needs no hash: answered at once here, an attacker's refused
        // logins never queue before everyone else's on the hashing threads.
        if (loginLimited(r, keys, account)) return std::nullopt;
        // The tries on one account run one at a time whatever their addresses, so a brute force
        // from many addresses holds one hashing thread; the owner's own session never waits behind it.
        const auto session = authorise(r);
        // The owner of account 7 waits under "owner:7", everyone else trying that account under
        // the key made from its email. The flow stays the address in both cases; the share alone
        // changes.
        queue.share =
            session && account && *session == account->id ? "owner:" + std::to_string(*session) : keys.account;
        return queue;
    } catch (const std::exception&) {
        return queue;  // the handler meets the same fault and answers it
    }
}

// Shared by login() and resetPassword(), so failures on one path count against the other. The
// order matters: limits first, then the delay, then the costly hash, then the counting. The
// account parameter is filled before any check, so callers may rely on it after Ok and not before.
GameApi::PasswordCheck GameApi::checkPassword(const Request& r, const std::string& email, const std::string& password,
                                              std::optional<Account>& account) {
    const LoginKeys keys = loginKeys(r, email);
    const std::string& addressKey = keys.address;
    const std::string& pairKey = keys.pair;
    const std::string& accountKey = keys.account;
    account = storage_.accountByEmail(email);
    const auto session = authorise(r);
    const bool owner = session && account && *session == account->id;
    if (!owner) {
        if (loginLimited(r, keys, account)) return PasswordCheck::Limited;
        // With 5 failures allowed and a delay of 200 ms, the fifth failure on record gives an
        // excess of 0 and a delay of 200 ms; eight on record give 3 and 800 ms, up to the
        // configured maximum. The product is taken in 64 bits, so a large count does not overflow
        // before the cap applies.
        int excess =
            storage_.eventCount(accountKey, now(), settings_.rateWindowSeconds) - settings_.failedLoginsPerAccount;
        if (excess >= 0) {
            // The answer waits on the event loop, not this thread: the hashing threads are
            // everyone's logins, and an attacker must not hold them.
            r.answerDelay = std::chrono::milliseconds(std::min<std::int64_t>(
                settings_.failedLoginDelayMaxMillis, std::int64_t{settings_.failedLoginDelayMillis} * (excess + 1)));
        }
    }
    // A thread that reads requests has this login only because its limits refused it a moment
    // ago (their window may have just ended): it must not hash, so it refuses.
    if (tReadsRequests) return PasswordCheck::Limited;
    // An unknown email is verified against the dummy hash and the result thrown away by the comma,
    // so it takes about as long as a wrong password and the time does not tell whether the account
    // exists.
    bool ok = account ? verify(account->passwordHash, password) : (verify(dummyHash(), password), false);
    if (!ok) {
        countAndCheck(addressKey, settings_.failedLoginsPerAddress);
        countAndCheck(pairKey, settings_.failedLoginsPerAccount);
        countAndCheck(accountKey, settings_.failedLoginsPerAccount);
        return PasswordCheck::Wrong;
    }
    // A good login clears the count of this address on this account and nothing else. Failures of
    // the address on other accounts, and those of other addresses on this one, stand until their
    // window has passed.
    storage_.clearEvents(pairKey);
    return PasswordCheck::Ok;
}

CreateResult GameApi::createAccount(NewAccount account, std::int64_t& id) {
    // A clash of the random code or address is rare; draw again a few times.
    CreateResult result = CreateResult::CodeTaken;
    // Starting from CodeTaken gets the loop going; any other result ends it, because new random
    // values would not help there. After five clashes CodeTaken goes back to the caller:
    // registerAccount() throws on it, registerGuest() refuses. The account is a copy, since each
    // try rewrites its code and address.
    for (int attempt = 0; attempt < 5 && result == CreateResult::CodeTaken; ++attempt) {
        account.refCode = security::randomCode(8);
        account.address = security::randomAddress();
        result = storage_.createAccount(account, now(), id);
    }
    return result;
}

DailyCounters GameApi::freshCounters() const {
    // The order is that of the DailyCounters fields: free spins, DEder spins, free gold. All are
    // integers, so a swap would compile and hand out the wrong allowance.
    return {settings_.dailyFreeSpins, settings_.dailyDEderSpins, settings_.dailyFreeGold};
}

std::string GameApi::userRecord(std::int64_t accountId) {
    // The day is a count of UTC days since 1970: second 172805 belongs to day 2. It goes along
    // with a full day's allowances, so the storage has both at hand for an account last seen on an
    // earlier day. An account that does not exist gives empty text, which userDetail() treats as
    // an expired session.
    auto account = storage_.accountForDay(accountId, engine::DeviceClock::floorDiv(now(), 86400), freshCounters());
    if (!account) return {};
    UserInfo u;
    u.id = static_cast<std::int32_t>(account->id);
    u.name = account->name;
    u.email = account->email;
    u.email_verified_at = isoTime(account->verifiedAt);
    u.created_at = isoTime(account->createdAt);
    u.updated_at = isoTime(account->updatedAt);
    u.gold = account->freeGoldCount;
    u.deder = static_cast<float>(account->deder);
    u.ref_code = account->refCode;
    u.spin_percent = spinPercent_;
    u.address = account->address;
    u.freegoldcount = account->freeGoldCount;
    u.freespincount = account->freeSpinCount;
    u.xcoinspincount = account->xcoinSpinCount;
    // Fills one tier of the referral list and adds up its credits. The email is masked here,
    // before it enters the record, so both tiers get the same treatment.
    auto fill = [](const std::vector<ReferredAccount>& from, std::vector<RefferalUserInfo>& to, float& total) {
        for (const auto& r : from) {
            to.push_back({r.name, maskedEmail(r.email), static_cast<float>(r.credited),
                          static_cast<std::int32_t>(r.referrerId)});
            total += static_cast<float>(r.credited);
        }
    };
    fill(storage_.referredTier1(accountId), u.totalref_deder.level1, u.totalref_deder.totalCoin_l1);
    fill(storage_.referredTier2(accountId), u.totalref_deder.level2, u.totalref_deder.totalCoin_l2);
    // "deder" is single precision, as the game has always read it; the ledger's own
    // figure goes along whole, for the game to show.
    std::string out = engine::json::write(u);
    // Takes off the closing brace so one more member can follow as text: {"id":1} becomes
    // {"id":1,"x":2.5}. The comma is right because the record has members before it.
    out.pop_back();
    out += ",\"" + std::string(kDEderBalanceMember) + "\":" + json(account->deder).dump();
    return out + "}";
}

// Reads through accountForDay() with the same day and allowances as userRecord(), so both take the
// balance from the same view of the account.
std::optional<double> GameApi::ledgerBalance(std::int64_t accountId) {
    auto account = storage_.accountForDay(accountId, engine::DeviceClock::floorDiv(now(), 86400), freshCounters());
    if (!account) return std::nullopt;
    return account->deder;
}

std::string GameApi::withBalance(std::string answer, std::int64_t accountId) {
    // Every answer about DEder says what the ledger holds now, so the game never shows more.
    const auto balance = ledgerBalance(accountId);
    // An answer that does not end in a brace goes out as it is, and so does one whose account was
    // not found. The object passed in needs at least one member, because the text added starts
    // with a comma; both callers pass one with "success".
    if (!balance || answer.empty() || answer.back() != '}') return answer;
    answer.pop_back();
    answer += ",\"" + std::string(kDEderBalanceMember) + "\":" + json(*balance).dump();
    return answer + "}";
}

// ---- accounts ----

std::string GameApi::registerAccount(const Request& r) {
    json body = bodyObject(r.body);
    auto email = member<std::string>(body, "email");
    auto password = member<std::string>(body, "password");
    auto confirm = member<std::string>(body, "c_password");
    // An invite code left out is the same as an empty one, while a code of the wrong type makes
    // the request not valid. The name below is read in the same way.
    auto invite = body.contains("invite_code") ? member<std::string>(body, "invite_code") : std::string();
    if (!email || !password || !confirm || !invite) return refusal("error", kBadRequest);
    auto name = body.contains("name") ? member<std::string>(body, "name") : std::string();
    if (!name) return refusal("error", kBadRequest);
    if (name->empty()) name = nameFromEmail(*email);
    if (auto problem = accountFormProblem(*email, *password, *confirm, *name); !problem.empty())
        return refusal("error", problem);
    // Counted after the form is checked and before the hash is made: a typing mistake does not use
    // up the address's allowance, and a refused address does not cost a hash.
    if (!countAndCheck("register:" + r.clientAddress, settings_.registrationsPerAddress))
        return refusal("error", "Too many accounts from this address. Please try again later.");
    auto passwordHash = hash(*password);
    if (!passwordHash) throw std::runtime_error("password hashing failed");

    // The two flags are guest and verified: an ordinary account counts as confirmed at once when
    // the server asks for no confirmation. The two empty texts are the referral code and the
    // wallet address, which createAccount() fills in.
    NewAccount account{*email, *name, *passwordHash, false, !settings_.requireEmailVerification, {}, {}, *invite};
    std::int64_t id = 0;
    // Whether the email is free is learnt from the insert itself. A lookup beforehand would let
    // two sign-ups arriving together both pass it.
    switch (createAccount(account, id)) {
        case CreateResult::EmailTaken:
            return refusal("error", "The email has already been taken.");
        case CreateResult::UnknownInvite:
            return refusal("error", "The invite code is not valid.");
        case CreateResult::CodeTaken:
            throw std::runtime_error("no free referral code or wallet address");
        case CreateResult::Created:
            break;
    }
    Log::info("Server: account " + std::to_string(id) + " registered");
    if (!settings_.requireEmailVerification) return R"({"success":{"error":0}})";
    // The resend credential only lets the player ask for another confirmation mail.
    const std::string message = askConfirmation(id);
    return dump(json{{"success", {{"token", startSession(id, SessionKind::Resend)}, {"message", message}}}});
}

std::string GameApi::registerGuest(const Request& r) {
    if (!countAndCheck("guest:" + r.clientAddress, settings_.guestRegistrationsPerAddress))
        return refusal("error", "Too many guest accounts from this address. Please try again later.");
    // The server makes up the password, so this answer has to carry it in plain text: the game
    // needs it to log in again. The account itself is stored with the hash.
    std::string password = security::randomHex(12);
    auto passwordHash = hash(password);
    if (!passwordHash) throw std::runtime_error("password hashing failed");
    // Both flags are true: the account is a guest and counts as confirmed, because nobody could
    // open a mail sent to its made-up address.
    NewAccount account{"guest_" + security::randomHex(8) + "@guest.mergeroad",
                       "Guest" + security::randomCode(5),
                       *passwordHash,
                       true,
                       true,
                       {},
                       {},
                       {}};
    std::int64_t id = 0;
    // Each result other than Created ends in a plain refusal here, clashes of the random values
    // included, so the player can simply try again.
    if (createAccount(account, id) != CreateResult::Created)
        return refusal("error", "The guest account could not be created. Please try again.");
    Log::info("Server: guest account " + std::to_string(id) + " registered");
    return dump(json{{"success", {{"user", {{"email", account.email}, {"pass", password}}}}}});
}

std::string GameApi::login(const Request& r) {
    // This path reports failures inside "success", with error 1 and a message, where other
    // handlers use a top-level "error". The game has to look at the inner number.
    auto refuse = [](std::string_view msg) { return dump(json{{"success", {{"error", 1}, {"msg", msg}}}}); };
    json body = bodyObject(r.body);
    auto email = member<std::string>(body, "email");
    auto password = member<std::string>(body, "password");
    // Sign-up takes no address over 254 bytes, so a longer one is turned away before the lookup
    // and the hash.
    if (!email || !password || email->empty() || email->size() > 254)
        return refuse("Please enter your email and password.");
    std::optional<Account> account;
    switch (checkPassword(r, *email, *password, account)) {
        case PasswordCheck::Limited:
            return refuse("Too many failed logins. Please try again later.");
        case PasswordCheck::Wrong:
            return refuse("These credentials do not match our records.");
        case PasswordCheck::Ok:
            break;
    }
    // The password was right, but the address still waits to be confirmed. The token given here is
    // a Resend session, with which resendEmail() can send the mail again; it is not a Login
    // session. Guests are exempt, as their addresses cannot receive mail.
    if (settings_.requireEmailVerification && account->verifiedAt == 0 && !account->guest)
        return dump(json{{"success",
                          {{"error", 1},
                           {"msg", "Please verify your email address first."},
                           {"token", startSession(account->id, SessionKind::Resend)}}}});
    // The game's automatic login sends the token it holds: that session is the one this login replaces.
    std::string replaces;
    if (auto session = authorise(r); session && *session == account->id)
        replaces = security::tokenHash(bearerToken(r.authorization));
    // Put together as text because userRecord() already returns finished JSON. The two braces at
    // the end close "success" and the whole answer.
    std::string out = R"({"success":{"error":0,"token":)";
    engine::json::appendString(out, startSession(account->id, SessionKind::Login, replaces));
    out += R"(,"user":)" + userRecord(account->id) + "}}";
    return out;
}

std::string GameApi::logout(const Request& r) {
    // Needs no valid session: a token already ended, or none at all, gets the same success, so a
    // logout sent twice is no error for the game.
    std::string token = bearerToken(r.authorization);
    if (token.size() == 64) storage_.deleteSession(security::tokenHash(token));
    return R"({"success":true})";
}

std::string GameApi::forgotPassword(const Request& r) {
    // Guest accounts are passed over when the mail is queued below, because registerGuest() made
    // up their addresses and no mailbox stands behind them.
    auto email = member<std::string>(bodyObject(r.body), "email");
    if (!email || !validEmailProblem(*email).empty())
        return dump(json{{"error", 1}, {"message", "Please enter a valid email address."}});
    // Counted before the account is looked up, so known and unknown emails use up the allowance
    // alike and the limit gives nothing away either.
    if (!countAndCheck("forgot:" + r.clientAddress, settings_.passwordMailsPerAddress))
        return dump(json{{"error", 1}, {"message", "Too many requests. Please try again later."}});
    if (!settings_.mailEnabled()) return dump(json{{"error", 1}, {"message", kNoMailForReset}});
    // The same answer whether or not the account exists, so the path tells no one who plays.
    if (auto account = storage_.accountByEmail(*email); account && !account->guest)
        queueMail(account->id, MailPurpose::Reset);
    return dump(json{{"error", 0},
                     {"message",
                      "If an account exists for this email, a link to reset its password will be sent to "
                      "it. Please check your email."}});
}

std::string GameApi::resetPassword(const Request& r) {
    auto answer = [](int error, std::string_view message) {
        return dump(json{{"error", error}, {"message", message}});
    };
    json body = bodyObject(r.body);
    auto email = member<std::string>(body, "email");
    auto current = member<std::string>(body, "password");
    auto next = member<std::string>(body, "n_password");
    if (!email || !current || !next) return answer(1, kBadRequest);
    // Checked before the current password, so a new one that will not do costs neither a hash nor
    // a counted failure. Bytes that are not UTF-8 give -1 and land in this refusal as well.
    if (utf8Length(*next, true) < 6 || next->size() > 1024)
        return answer(1, "The new password must be at least 6 characters.");
    std::optional<Account> account;
    switch (checkPassword(r, *email, *current, account)) {
        case PasswordCheck::Limited:
            return answer(1, "Too many failed attempts. Please try again later.");
        case PasswordCheck::Wrong:
            return answer(1, "The current password is not correct.");
        case PasswordCheck::Ok:
            break;
    }
    auto passwordHash = hash(*next);
    if (!passwordHash) throw std::runtime_error("password hashing failed");
    // The new hash is stored before the sessions end. The other way round, a login with the old
    // password could slip in between and leave a session that outlives the change.
    storage_.setPasswordHash(account->id, *passwordHash, now());
    // Whoever knew the old password loses its sessions; a change sent with this
    // account's own token keeps that one session.
    std::string keep;
    if (auto session = authorise(r); session && *session == account->id)
        keep = security::tokenHash(bearerToken(r.authorization));
    // An empty keep names no session to spare. That is the case when the request came without a
    // token, or with the token of another account.
    storage_.endOtherSessions(account->id, keep);
    Log::info("Server: password changed for account " + std::to_string(account->id));
    return answer(0, "Your password has been changed.");
}

std::string GameApi::resendEmail(const Request& r) {
    // Asks for the Resend kind, which registerAccount() and an unconfirmed login() hand out. The
    // game's normal Login session is not what this path looks for.
    auto id = authorise(r, SessionKind::Resend);
    if (!id) return refusal("error", "The verification email could not be sent.");
    // A resend credential comes with any registration: bounded like the reset mails, so
    // nobody can flood someone else's mailbox with it.
    if (settings_.mailEnabled() && !countAndCheck("resend:" + r.clientAddress, settings_.passwordMailsPerAddress))
        return dump(json{{"message", "Too many requests. Please try again later."}});
    // With mail switched off the limit above is not counted, since nothing goes out, and the text
    // from askConfirmation() says that mail is not available.
    return dump(json{{"message", askConfirmation(*id)}});
}

std::string GameApi::updateGuestInfo(const Request& r) {
    auto id = authorise(r);
    if (!id) return refusal("error", kSessionExpired);
    json body = bodyObject(r.body);
    auto email = member<std::string>(body, "email");
    auto password = member<std::string>(body, "password");
    auto confirm = member<std::string>(body, "c_password");
    auto name = member<std::string>(body, "name");
    if (!email || !password || !confirm || !name) return refusal("error", kBadRequest);
    if (name->empty()) name = nameFromEmail(*email);
    if (auto problem = accountFormProblem(*email, *password, *confirm, *name); !problem.empty())
        return refusal("error", problem);
    // Hashed before bindGuest(), so the slow step does not run inside a write. Whether the account
    // is still a guest and the email still free is settled by the write, at the price of a hash
    // spent when it refuses.
    auto passwordHash = hash(*password);
    if (!passwordHash) throw std::runtime_error("password hashing failed");
    switch (storage_.bindGuest(*id, *email, *name, *passwordHash, !settings_.requireEmailVerification, now())) {
        case GuestUpdateResult::NotGuest:
            return refusal("error", "Only a guest account can be bound to an email.");
        case GuestUpdateResult::EmailTaken:
            return refusal("error", "The email has already been taken.");
        case GuestUpdateResult::Done:
            break;
    }
    // Sessions opened with the generated guest password end here, except the one that sent this
    // request, so the player goes on without a new login.
    storage_.endOtherSessions(*id, security::tokenHash(bearerToken(r.authorization)));
    // The message that askConfirmation() returns is not used, because this answer has no place for
    // it; the call is made for the mail it queues.
    if (settings_.requireEmailVerification) askConfirmation(*id);
    Log::info("Server: guest account " + std::to_string(*id) + " bound to an email");
    return R"({"success":{"error":0}})";
}

// ---- game data ----

std::string GameApi::saveGame(const Request& r) {
    const std::string token = bearerToken(r.authorization);
    // A token of the wrong length cannot belong to a session, so it is answered before the body,
    // which may be large, is parsed.
    if (token.size() != 64) return refusal("msg", kSessionExpired);
    // The session is checked in the save's own write; a save refused before it still
    // answers a caller without a session that the session expired, as every request does.
    auto refuse = [&](std::string_view why) { return refusal("msg", authorise(r) ? why : kSessionExpired); };
    json body = bodyObject(r.body);
    // A version left out counts as 0 and is refused as soon as the server sets a minimum above
    // that.
    auto version = member<std::int32_t>(body, "version").value_or(0);
    if (version < settings_.minClientVersion) return refuse("Please update the game to continue.");
    auto data = member<std::string>(body, "data");
    auto msg = body.contains("msg") ? member<std::string>(body, "msg") : std::string();
    // Measured in bytes, before isSavedGame() parses the text a second time as a record of its
    // own, so an oversized save is spared that work.
    if (data && data->size() > static_cast<std::size_t>(settings_.saveDataLimit))
        return refuse("The saved game is too large.");
    PlayerData game;
    if (!data || !msg || msg->size() > 200 || utf8Length(*msg) < 0 || !isSavedGame(*data, game))
        return refuse("The saved game is not valid.");
    // Goes both ways: the claims and the rules are handed to the storage, and the part left empty
    // here comes back as the settlement. It is read below after the save was accepted, since a
    // refused session settles nothing.
    SaveLedger ledger{claimsOf(game), settings_.ledgerRules(), {}};
    auto id =
        storage_.storeSessionSave(security::tokenHash(token), SessionKind::Login, now(), settings_.sessionIdleSeconds,
                                  SavedGame{*data, *msg, version}, settings_.saveHistory, &ledger);
    if (!id) return refusal("msg", kSessionExpired);
    const SaveSettlement& settled = ledger.settled;
    // Cars without a grant do not refuse the save. The text is stored as the game sent it, and
    // loadGame() does the filtering, so the stored save may list more cars than the game will see.
    if (settled.firstUngranted)
        Log::warning("Server: account " + std::to_string(*id) + " saved " + std::to_string(settled.ungranted) +
                     " VIP cars the server never granted; they earn nothing and the next load drops them");
    if (settled.tookCutReport)
        Log::info("Server: DEder report of account " + std::to_string(*id) + " taken whole after its save");
    return R"({"success":true})";
}

std::string GameApi::loadGame(const Request& r) {
    // Held until the handler returns, so that it spans the reads of the session, the save and the
    // ledger's book below.
    const auto together = storage_.readTogether();
    auto id = authorise(r);
    if (!id) return refusal("msg", kSessionExpired);
    auto version = member<std::int32_t>(bodyObject(r.body), "version").value_or(0);
    if (version < settings_.minClientVersion) return refusal("msg", "Please update the game to continue.");
    auto save = storage_.latestSave(*id);
    // Having no save is not an error: the game gets an empty list, and otherwise a list with one
    // entry.
    if (!save) return R"({"success":[]})";
    // The game shows only the VIP cars the server granted; the others are dropped. Saves are
    // kept as the game sent them, so only their parse tells which list of cars they hold.
    PlayerData game;
    // A save without VIP cars skips the ledger altogether, and one that does not parse as a full
    // record is sent back untouched.
    if (isSavedGame(save->data, game) && !game.listVIPCar.empty()) {
        const auto rules = settings_.ledgerRules();
        auto book = storage_.book(*id, now(), rules);
        // Without a book nothing counts as granted, so cars of levels 31 to 40 all go. The text is
        // written anew when something was dropped; otherwise the player gets back exactly the text
        // that was saved.
        if (dropUngranted(game, book ? grantedCars(*book, now(), rules) : std::array<std::int32_t, 10>{}))
            save->data = game.toJson();
    }
    return R"({"success":[)" + engine::json::write(APISaveData{save->data, save->msg, save->version}) + "]}";
}

std::string GameApi::mergeCar(const Request& r) {
    auto id = authorise(r);
    if (!id) return refusal("error", kSessionExpired);
    auto level = member<std::int32_t>(bodyObject(r.body), "currentlevelcar");
    // Merges cover the ordinary cars of levels 1 to 30. Levels from 31 on are the VIP cars, which
    // come as gifts further down.
    if (!level || *level < 1 || *level > 30) return refusal("error", "The merged car level is not valid.");
    constexpr std::uint32_t kScale = 1'000'000;
    auto draw = [&](std::uint32_t bound) { return drawBelow(bound); };
    // Drawn before the write, so that no draw holds the database; only a merge honest play
    // could have made this soon may take its gift, which is recorded with the merge.
    std::int32_t drawn = 0;
    // The probability is measured in millionths: 0.25 becomes 250000, and the draws 0 to 249999
    // win. A probability of 0 gives no gift and 1 gives one each time.
    if (draw(kScale) < static_cast<std::uint32_t>(settings_.vipGiftProbability * kScale)) {
        std::uint32_t total = 0;
        for (auto w : settings_.vipLevelWeights) total += static_cast<std::uint32_t>(w);
        std::uint32_t pick = draw(total);
        int index = 0;
        // Walks the weights until the pick falls inside one. With weights 70, 20 and 10 a pick of
        // 75 loses 70, leaves 5 at index 1 and gives level 32. The pick is below the total, so the
        // walk ends before the list does.
        while (pick >= static_cast<std::uint32_t>(settings_.vipLevelWeights[index])) {
            pick -= static_cast<std::uint32_t>(settings_.vipLevelWeights[index]);
            ++index;
        }
        drawn = 31 + index;
    }
    // A drawn value of 0 tells the storage that chance gave nothing. The value that comes back is
    // the gift granted, and it can be 0 even after a lucky draw, so the answer is built from it
    // and not from drawn.
    auto gift = storage_.recordMerge(*id, now(), settings_.ledgerRules(), drawn);
    if (!gift) return refusal("error", kSessionExpired);
    if (*gift == 0) return engine::json::write(MergeCarResponse{false, 0, "No VIP car this time."});
    return engine::json::write(MergeCarResponse{true, *gift, "Congratulations! You got a VIP car."});
}

std::string GameApi::updateDEder(const Request& r) {
    auto id = authorise(r);
    if (!id) return refusal("error", kSessionExpired);
    auto coin = member<double>(bodyObject(r.body), "coin");
    // The upper bound is the largest float because the balance is also sent in single precision;
    // converting a larger double would be out of range. The finite test rejects NaN, which would
    // pass the two comparisons after it.
    if (!coin || !std::isfinite(*coin) || *coin < 0 || *coin > FLT_MAX)
        return refusal("error", "The DEder balance is not valid.");
    auto outcome = storage_.reportDeder(*id, *coin, settings_.ledgerRules(), now());
    if (!outcome) return refusal("error", kSessionExpired);
    // A report above what the ledger allows is cut, not refused. The game still gets a success and
    // learns the balance that holds, while the metrics and the log note the cut.
    if (outcome->clamped) {
        metrics_.countClamp();
        Log::warning("Server: DEder report of account " + std::to_string(*id) + " cut to " +
                     std::to_string(outcome->balance));
    }
    // The game shows the server's balance, whether or not the report was cut.
    return R"({"success":true,")" + std::string(kDEderBalanceMember) + "\":" + json(outcome->balance).dump() + "}";
}

std::string GameApi::updateFreeCount(const Request& r) {
    auto id = authorise(r);
    if (!id) return refusal("error", kSessionExpired);
    json body = bodyObject(r.body);
    auto spin = member<std::int32_t>(body, "freespincount");
    auto xcoin = member<std::int32_t>(body, "xcoinspincount");
    auto gold = member<std::int32_t>(body, "freegoldcount");
    // All three counters have to be present and not negative; one bad value refuses the whole
    // report, so the stored counters do not change in part.
    if (!spin || !xcoin || !gold || *spin < 0 || *xcoin < 0 || *gold < 0)
        return refusal("error", "The counters are not valid.");
    // The server's counters only go down: one above the day's allowance or the last value is refused.
    auto taken = storage_.setCounters(*id, {*spin, *xcoin, *gold}, engine::DeviceClock::floorDiv(now(), 86400),
                                      freshCounters(), settings_.ledgerRules(), now());
    // The result has two layers: no value at all means there is no account to answer for, while a
    // value of false means the storage would not take these counters.
    if (!taken) return refusal("error", kSessionExpired);
    if (!*taken) return refusal("error", "The counters are not valid.");
    return R"({"success":true})";
}

std::string GameApi::spin(const Request& r) {
    auto id = authorise(r);
    if (!id) return refusal("error", kSessionExpired);
    // A kind that is absent or not text becomes empty and falls through to the refusal below, so
    // the game has to name its kind of spin.
    const auto kind = member<std::string>(bodyObject(r.body), "kind").value_or("");
    SpinKind spinKind = SpinKind::Advert;
    if (kind == "deder")
        spinKind = SpinKind::DEder;
    else if (kind == "again")
        spinKind = SpinKind::OneMore;
    else if (kind != "advert")
        return refusal("error", "The spin is not valid.");
    // Drawn before the write, so that no draw holds the database; the write decides whether it counts.
    std::uint32_t total = 0;
    // pickWeighted() counts from 0 and the game's segments count from 1, hence the added one
    // below. A DEder prize is drawn on each spin whichever segment comes up, so the draw handed to
    // the storage is complete.
    for (auto w : spinWeights_) total += static_cast<std::uint32_t>(w);
    SpinDraw drawn;
    drawn.segment = static_cast<std::int32_t>(spindraw::pickWeighted(spinWeights_, drawBelow(total))) + 1;
    std::uint32_t dederTotal = 0;
    for (auto w : balance::dederRate) dederTotal += static_cast<std::uint32_t>(w);
    drawn.deder = balance::dederSpinReward[spindraw::pickWeighted(balance::dederRate, drawBelow(dederTotal))];
    // The key sent again is the same spin: its draw is kept with the book, so even a spin
    // whose answer was never stored (the process ended) is not drawn twice.
    std::int64_t key = 0;
    // Turns the key into a number the book can keep. Fifteen hex digits are 60 bits, which fit a
    // positive 64-bit integer. Setting the lowest bit keeps the result from being 0, which stands
    // for "no key": a digest part of hex 10 is 16 and becomes 17.
    if (RequestMemory::validKey(r.idempotencyKey))
        key = static_cast<std::int64_t>(std::stoull(security::hexDigest(r.idempotencyKey).substr(0, 15), nullptr, 16)) |
              1;
    // Taken once and used for both calls below, so a spin made around midnight is drawn and
    // reported against the same day.
    const std::int64_t day = engine::DeviceClock::floorDiv(now(), 86400);
    auto outcome = storage_.drawSpin(*id, spinKind, key, drawn, day, freshCounters(), settings_.ledgerRules(), now());
    if (!outcome) return refusal("error", kSessionExpired);
    // Read after the draw, so the balance and the spins left already include it.
    auto account = storage_.accountForDay(*id, day, freshCounters());
    auto book = storage_.book(*id, now(), settings_.ledgerRules());
    if (!account || !book) return refusal("error", kSessionExpired);
    // What the game may still show: its reports, and no more than the server's draws leave.
    const DailyCounters left = countersLeft(*book, freshCounters());
    json answer;
    switch (outcome->verdict) {
        // A repeated spin answers like a new one, from outcome->draw. That may differ from the
        // values drawn above, which are then thrown away.
        case SpinVerdict::Drawn:
        case SpinVerdict::Repeated:
            answer = json{{"success",
                           {{"resultIndex", outcome->draw.segment},
                            {"deder", static_cast<float>(outcome->draw.deder)},
                            {"freespincount", left.freeSpin},
                            {"xcoinspincount", left.xcoinSpin}}}};
            break;
        case SpinVerdict::NoSpinsLeft:
            answer = json{{"error", "No spins left today."}};
            break;
        case SpinVerdict::NotEnoughDEder:
            answer = json{{"error", "You don't have enough DEder!"}};
            break;
        case SpinVerdict::NoFreeDraw:
            answer = json{{"error", "There is no free spin to take."}};
            break;
    }
    // A refusal carries the counters beside the error, where a success has them inside its object.
    // Either way the game can set its display right from the answer.
    if (!answer.contains("success")) {
        answer["freespincount"] = left.freeSpin;
        answer["xcoinspincount"] = left.xcoinSpin;
    }
    answer[std::string(kDEderBalanceMember)] = account->deder;
    return dump(answer);
}

// The level as the ledger's book supports it, not as the save or the request claims it. Without a
// book it is 0, which fails any requirement above that.
std::int32_t GameApi::believedLevel(std::int64_t id) {
    const auto rules = settings_.ledgerRules();
    auto book = storage_.book(id, now(), rules);
    return book ? levelOf(believedExperience(*book, now(), rules)) : 0;
}

// Asks for no session. The seconds are sent as text in "message", taken from the same clock that
// governs the server's own days and limits.
std::string GameApi::checkTime(const Request&) { return dump(json{{"error", 0}, {"message", std::to_string(now())}}); }

// ---- community and wallet ----

std::string GameApi::top200(const Request& r) {
    auto id = authorise(r);
    if (!id) return refusal("error", kSessionExpired);
    TopInfo info;
    for (const auto& row : storage_.top(200)) info.success.push_back({row.name, static_cast<float>(row.deder)});
    // The caller's rank is looked up separately, because the caller may stand below the 200 rows
    // listed.
    info.my_rank = storage_.rankOf(*id);
    return engine::json::write(info);
}

std::string GameApi::totalCar(const Request& r) {
    if (!authorise(r)) return refusal("error", kSessionExpired);
    // The order ties each field to its count: slot 0 is level 31, slot 9 is level 40, the same
    // layout claimsOf() uses. A new level needs an entry here, a longer count and a new loop bound
    // together.
    static constexpr std::string CarStatistic::*kLevels[] = {
        &CarStatistic::car_31, &CarStatistic::car_32, &CarStatistic::car_33, &CarStatistic::car_34,
        &CarStatistic::car_35, &CarStatistic::car_36, &CarStatistic::car_37, &CarStatistic::car_38,
        &CarStatistic::car_39, &CarStatistic::car_40};
    TotalCarStatistic stats;
    stats.success = "ok";
    auto counts = storage_.liveVipCars(now());
    for (std::size_t i = 0; i < 10; ++i) stats.data.*kLevels[i] = std::to_string(counts[i]);
    return engine::json::write(stats);
}

std::string GameApi::takeTransferred(const Request& r) {
    auto id = authorise(r);
    if (!id) return refusal("error", kSessionExpired);
    // The notice stays until the game acknowledges it with the key: an answer lost on the way is told again.
    const auto notice = storage_.takeReceived(*id);
    std::string out = R"({"success":{"deder_transfer_recieved":)";
    engine::json::appendFloat(out, static_cast<float>(notice.amount));
    // With key 0 there is nothing to acknowledge and the member is left out. Quotes carry the
    // 64-bit key unchanged through JSON readers that hold numbers as doubles, which are exact for
    // integers up to 2^53.
    if (notice.key != 0) out += R"(,"receipt_key":")" + std::to_string(notice.key) + '"';
    return withBalance(out + "}}", *id);
}

std::string GameApi::acknowledgeTransferred(const Request& r) {
    auto id = authorise(r);
    if (!id) return refusal("error", kSessionExpired);
    // A key as the answer gave it (text), or as a number.
    const json body = bodyObject(r.body);
    // 0 marks "no usable key". Text that is not a number, a key of another type and an absent key
    // all leave it there, and the check below refuses them together with negative numbers.
    std::int64_t key = 0;
    if (auto text = member<std::string>(body, "receipt_key")) {
        if (!engine::parseInteger(*text, key)) key = 0;
    } else if (auto number = member<std::int64_t>(body, "receipt_key")) {
        key = *number;
    }
    if (key <= 0) return refusal("error", "The receipt key is not valid.");
    const double acknowledged = storage_.acknowledgeReceipts(*id, key);
    return dump(json{{"success", {{"error", 0}, {"acknowledged", acknowledged}}}});
}

std::string GameApi::userDetail(const Request& r) {
    auto id = authorise(r);
    if (!id) return refusal("error", kSessionExpired);
    auto user = userRecord(*id);
    // The session was good but its account has no record, so the player is sent to log in again
    // and does not get an empty user.
    if (user.empty()) return refusal("error", kSessionExpired);
    return R"({"success":)" + user + "}";
}

std::string GameApi::referralLevel(const Request& r) {
    auto id = authorise(r);
    if (!id) return refusal("error", kSessionExpired);
    auto level = member<std::int32_t>(bodyObject(r.body), "level");
    // The level has to equal the configured one exactly; a higher level is refused too, because
    // the game reports the moment it is reached.
    if (!level || *level != settings_.referralLevel) return refusal("error", "This level earns no referral bonus.");
    // The game's word is not enough: the level the server believes pays the referrers.
    if (believedLevel(*id) < settings_.referralLevel) return refusal("error", "This level earns no referral bonus.");
    // The flag tells whether this call was the one that counted. A report sent again is still a
    // success, with "credited" false.
    bool first = storage_.reportReferralLevel(*id, settings_.referralBonusTier1, settings_.referralBonusTier2, now());
    return dump(json{{"success", {{"error", 0}, {"credited", first}}}});
}

std::string GameApi::transfer(const Request& r) {
    auto id = authorise(r);
    if (!id) return refusal("error", kSessionExpired);
    json body = bodyObject(r.body);
    auto address = member<std::string>(body, "address");
    auto coin = member<std::string>(body, "coin");
    if (!address || !coin) return refusal("error", kBadRequest);
    auto amount = readDEderAmount(*coin);
    // Written as "not greater than" so that a value that is not a number is refused too. The
    // minimum itself is not enough: with 10 configured, 10 is refused and 10.5 goes through.
    if (!amount || !(*amount > settings_.minTransfer))
        return refusal("error", "The amount must be a number greater than " +
                                    engine::json::write(static_cast<float>(settings_.minTransfer)) + ".");
    if (address->empty() || address->size() > 64) return refusal("error", "The wallet address is not valid.");
    if (believedLevel(*id) < settings_.transferLevel)
        return refusal("error", "You need level " + std::to_string(settings_.transferLevel) + " to transfer DEder.");
    // Addresses are written in lower-case hex; one copied in capitals is the same wallet.
    std::string wallet = *address;
    for (auto& c : wallet) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Balance, recipient and freezes are judged by the call that moves the amount. A balance read
    // here beforehand could be out of date by the time of the write.
    switch (storage_.transfer(*id, wallet, *amount, now())) {
        case TransferResult::UnknownAddress:
            return refusal("error", "The wallet address is not valid.");
        case TransferResult::OwnAddress:
            return refusal("error", "You cannot send DEder to your own wallet.");
        case TransferResult::NotEnough:
            return refusal("error", "Your DEder balance is not enough.");
        case TransferResult::SenderFrozen:
            return refusal("error", "Your account is frozen: it cannot send DEder. Please contact support.");
        case TransferResult::RecipientFrozen:
            return refusal("error", "That wallet's account is frozen: it cannot receive DEder.");
        case TransferResult::Done:
            break;
    }
    // The balance is read after the transfer, so the figure sent is what the sender has left.
    return withBalance(R"({"success":{"error":0,"message":"DEder sent."}})", *id);
}

// ---- serving ----

struct GameApi::Route {
    // Handlers share this one signature: they take the request and return the body of a 200
    // answer, and throw when they cannot answer.
    std::string (GameApi::*handler)(const Request&);
    // Must be true for a handler that calls hash() or verify(). It sends the request to the
    // hashing threads through longQueue() and lets answerAny() refuse it once hashing has stopped;
    // left false, the hash would run on a thread meant for quick requests.
    bool hashes;
};

const std::unordered_map<std::string_view, GameApi::Route>& GameApi::routes() {
    // Built on first use, once, and unchanged afterwards, so threads read it without a lock. The
    // method is part of the key, so a known path with the wrong method has no route and ends as a
    // 404. The keys are views of string literals, which outlive the map.
    static const std::unordered_map<std::string_view, Route> kRoutes = {
        {"POST /api/register", {&GameApi::registerAccount, true}},
        {"GET /api/guestregister", {&GameApi::registerGuest, true}},
        {"POST /api/login", {&GameApi::login, true}},
        {"GET /api/logout", {&GameApi::logout, false}},
        {"POST /api/forgotpassword", {&GameApi::forgotPassword, false}},
        {"POST /api/resetpassword", {&GameApi::resetPassword, true}},
        {"GET /api/email/resend", {&GameApi::resendEmail, false}},
        {"POST /api/updateguestinfo", {&GameApi::updateGuestInfo, true}},
        {"POST /api/savegame", {&GameApi::saveGame, false}},
        {"POST /api/loadgame", {&GameApi::loadGame, false}},
        {"POST /api/merge_car", {&GameApi::mergeCar, false}},
        {"POST /api/updatexcoin", {&GameApi::updateDEder, false}},
        {"POST /api/update_free_count", {&GameApi::updateFreeCount, false}},
        {"POST /api/checktime", {&GameApi::checkTime, false}},
        {"GET /api/top200", {&GameApi::top200, false}},
        {"GET /api/total_car", {&GameApi::totalCar, false}},
        {"GET /api/get_transfer_coin", {&GameApi::takeTransferred, false}},
        {"POST /api/transfer_coin_seen", {&GameApi::acknowledgeTransferred, false}},
        {"GET /api/userdetail", {&GameApi::userDetail, false}},
        {"POST /api/ref_level6", {&GameApi::referralLevel, false}},
        {"POST /api/transfer", {&GameApi::transfer, false}},
        {"POST /api/spin", {&GameApi::spin, false}},
    };
    return kRoutes;
}

const GameApi::Route* GameApi::routeOf(const HttpRequest& r) {
    const auto& all = routes();
    auto it = all.find(r.method + " " + r.path);
    // The pointer stays good after the call because the map is static and constant. Null means no
    // route.
    return it == all.end() ? nullptr : &it->second;
}

bool GameApi::hashesPassword(const HttpRequest& request) {
    auto* route = routeOf(request);
    // The posted reset form is named by hand because mailPage() serves it outside the routes, and
    // setNewPassword() hashes the password it brings.
    return (route && route->hashes) || (request.method == "POST" && request.path == "/reset");
}

std::optional<GameApi::KeyOwner> GameApi::keyOwner(const HttpRequest& http, const Request& r) {
    // A key counts within its path and its account: a made-up token stores nothing.
    const SessionKind kind = http.path == "/api/email/resend" ? SessionKind::Resend : SessionKind::Login;
    // No value from here may still become an owner below. The email in a login body serves to find
    // whose remembered answers to search; when the handler runs, it still checks the password.
    auto id = authorise(r, kind);
    // An automatic login ends the session it presents: sent again after a lost answer, it
    // no longer has that session, yet it is still the same account's request.
    if (!id && http.path == "/api/login" && bearerToken(r.authorization).size() == 64)
        if (auto email = member<std::string>(bodyObject(r.body), "email"))
            if (auto account = storage_.accountByEmail(*email)) id = account->id;
    // For account 7 on the transfer path the owner is "account:7" and the scope
    // "/api/transfer|account:7", so two players who happen to send the same key do not meet.
    if (id) {
        const std::string owner = "account:" + std::to_string(*id);
        return KeyOwner{owner, http.path + "|" + owner};
    }
    // Who makes an account has none yet; the key alone tells its requests apart, and
    // the address only bounds the rows.
    if (http.path == "/api/register" || http.path == "/api/guestregister")
        return KeyOwner{"address:" + r.clientAddress, http.path};
    // Without an owner answerOnce() simply runs the handler and remembers nothing.
    return std::nullopt;
}

HttpResponse GameApi::answerOnce(const HttpRequest& http, const Request& r, const Route& route) {
    // Wrapped in a function so that requests_.once() can decide whether the handler runs at all.
    // On a repeated key it must not, or a transfer would be made twice.
    auto run = [&] { return (this->*(route.handler))(r); };
    std::optional<KeyOwner> owner;
    // A key that is not in a valid form is treated like no key: the request is served, but sending
    // it again runs it again.
    if (!http.idempotencyKey.empty() && RequestMemory::validKey(http.idempotencyKey)) owner = keyOwner(http, r);
    if (!owner) {
        HttpResponse answer{200, "application/json", run()};
        // Read after run(), because checkPassword() sets the delay while the handler is at work.
        answer.delay = r.answerDelay;
        return answer;
    }
    // The whole request: the same key with anything else is another request.
    std::string request = http.method + ' ' + http.path + '?' + http.query + '\n' + http.body;
    auto reply = requests_.once(owner->owner, owner->scope, http.idempotencyKey, request, now(), run);
    // Ran and Repeated leave the switch and send the answer; the other two outcomes return at
    // once, since they have no answer to send.
    switch (reply.outcome) {
        case RequestMemory::Outcome::Ran:
            break;
        case RequestMemory::Outcome::Repeated:
            Log::info("Server: " + http.path + " sent again; answered with the first answer");
            break;
        case RequestMemory::Outcome::Running:
            // Waiting here would hold every connection of this thread; the game sends it again.
            return {409,
                    "application/json",
                    R"({"error":"This request is still being answered. Please try again in a moment."})",
                    {{"Retry-After", "1"}}};
        case RequestMemory::Outcome::OtherRequest:
            return {422, "application/json",
                    R"({"error":"This Idempotency-Key was already used for another request. Please send a new one."})"};
    }
    // The status is 200 for first and repeated answers alike, as handlers put their refusals in
    // the body. What is remembered is therefore the body alone.
    return {200, "application/json", std::move(reply.answer)};
}

std::vector<std::string> GameApi::countedPaths() {
    // These are the paths answered outside routes(), by answerAny() itself or by mailPage(); a new
    // one of that kind has to be added here to be counted under its name. For the routes the
    // method is cut off: "GET /api/top200" gives "/api/top200".
    std::vector<std::string> paths = {"/UnixTime/tounix", "/metrics", "/healthz", "/reset", "/verify"};
    for (const auto& [name, route] : routes()) paths.emplace_back(name.substr(name.find(' ') + 1));
    return paths;
}

std::string GameApi::metricsText() {
    Metrics::Gauges g;
    g.writes = storage_.batchedWrites();
    // Sessions used after this moment count as live. It is the same idle span that authorise()
    // passes to the storage, so the gauge agrees with what would be let in.
    g.liveSessions = storage_.liveSessions(now() - settings_.sessionIdleSeconds);
    // Hashes wait in two places: at the gate in hashing_ and, earlier, as whole requests in the
    // HTTP server's long queue. The second is counted once a callback has been set, and is 0 until
    // then.
    g.hashesWaiting = hashing_.waiting() + (hashQueue_ ? hashQueue_() : 0);
    g.hashesRunning = hashing_.inside();
    return metrics_.text(g);
}

HttpResponse GameApi::handle(const HttpRequest& http) {
    // The steady clock does not jump when the system time is set. The span covers the making of
    // the answer; time spent queued before this call, or in a delay asked for afterwards, is not
    // in it.
    const auto start = std::chrono::steady_clock::now();
    HttpResponse answer = answerAny(http);
    metrics_.count(http.path, answer.status, std::chrono::steady_clock::now() - start);
    // Handlers' refusals go out as 200 and so do not show up here; what is logged are unknown
    // paths, busy answers, key conflicts and failures.
    if (answer.status >= 400)
        Log::warning("Server: " + http.method + " " + http.path + " -> " + std::to_string(answer.status));
    return answer;
}

std::string GameApi::clientOf(const HttpRequest& http) const {
    // The forwarded chain counts when the peer on the connection is itself a trusted proxy. From
    // any other peer the header is just something the client wrote, and believing it would let
    // each request choose its own address for the limits.
    if (!http.forwardedFor.empty() && inAddressRanges(http.peerAddress, settings_.trustedProxies))
        return forwardedClient(http.forwardedFor, settings_.trustedProxies);
    return http.peerAddress;
}

HttpResponse GameApi::answerAny(const HttpRequest& http) {
    // The order of the checks matters. Time, health and metrics need no hash and are answered even
    // when the hashing threads are full or stopped; then come the busy answer, the mail pages and
    // the routes. An exception from any of them is caught at the end and becomes an answer.
    try {
        const std::string client = clientOf(http);
        // Asks for no session, like checkTime(), and reads the same clock; the answer is the bare
        // number of seconds as plain text.
        if (http.method == "GET" && http.path == "/UnixTime/tounix") {
            if (!hasParameter(http.query, "date", "now")) return {400, "text/plain", "only date=now is served"};
            return {200, "text/plain", std::to_string(now())};
        }
        if (http.method == "GET" && http.path == "/healthz") {
            storage_.liveSessions(now());  // throws when the database does not answer
            return {200, "text/plain", "ok\n"};
        }
        // Others are not told the path exists.
        if (http.method == "GET" && http.path == "/metrics" && inAddressRanges(client, settings_.metricsFrom))
            return {200, "text/plain; version=0.0.4", metricsText()};
        if (http.longQueueFull) {
            // Its address has as many requests waiting for a hash as it may: it comes again later.
            const std::string busy = "The server is busy. Please try again in a moment.";
            // The posted reset form comes from a browser, so it gets a page; the game's own paths
            // get JSON it can read.
            HttpResponse answer = http.path == "/reset"
                                      ? resultPage(503, "Please try again", busy)
                                      : HttpResponse{503, "application/json", R"({"error":")" + busy + R"("})"};
            answer.headers.emplace_back("Retry-After", "1");
            return answer;
        }
        // Has to come before the route lookup, because the pages of mailed links are not in
        // routes() and would end as 404.
        if (auto page = mailPage(http)) return *page;
        auto* route = routeOf(http);
        if (!route) return {404, "text/plain", "not found"};
        // The paths that hash nothing go on being served while the hashing is stopped, so a
        // restart holds up logins and sign-ups but not saves.
        if (route->hashes && hashingStopped_)
            return {503,
                    "application/json",
                    R"({"error":"The server is restarting. Please try again in a moment."})",
                    {{"Retry-After", "5"}}};
        // Made fresh for each request. The last two members start empty and are filled on the way:
        // the session found by authorise() and the delay asked for by checkPassword().
        Request r{http.body, http.authorization, client, http.idempotencyKey, {}, {}};
        return answerOnce(http, r, *route);
    } catch (const std::exception& e) {
        // Only the path: bodies and headers may hold passwords or tokens.
        Log::error("Server: " + http.path + " failed: " + e.what());
        // A failure on the health path is reported as 503 in plain text, so whoever watches the
        // server can tell that the database is the trouble.
        if (http.path == "/healthz") return {503, "text/plain", "the database does not answer\n"};
        return {500, "application/json", R"({"error":"The server could not answer."})"};
    }
}

// ---- mail and the pages of mailed links ----

namespace {

// What a mailed link carries: a token as newToken() makes them.
std::optional<std::string> linkToken(std::string_view encoded) {
    auto token = formValue(encoded, "token");
    // Anything but 64 lower-case hex digits is refused before the storage is asked, and a token
    // that passes can be written into the form's page as it stands.
    if (!token || token->size() != 64 || !std::all_of(token->begin(), token->end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
        return std::nullopt;
    return token;
}

// One page serves links that are unknown, used or too old, since the lookup does not tell them
// apart. The ages are plain words here while the storage judges the expiry, so a change there
// needs this text changed as well.
HttpResponse spentLink(MailPurpose purpose) {
    if (purpose == MailPurpose::Reset)
        return resultPage(400, "Link not valid",
                          "This link cannot be used any more: it was used already, or it is more than an hour old. "
                          "Ask for a new one with \"Forgot password\" in the game.");
    return resultPage(400, "Link not valid",
                      "This link cannot be used any more: it was used already, or it is more than a day old. Log in "
                      "from the game to ask for a new one.");
}

}  // namespace

void GameApi::queueMail(std::int64_t accountId, MailPurpose purpose) {
    // The mail is put in the storage's queue and the sender is woken if something was added. The
    // request does not wait for the sending, and without a sender there is nobody to wake.
    if (storage_.queueMail(accountId, purpose, now()) && mail_) mail_->wake();
}

// Returns the sentence to show the player and queues the mail when one is due. A server without
// mail and an address already confirmed each get their own text, with nothing queued.
std::string GameApi::askConfirmation(std::int64_t accountId) {
    if (!settings_.mailEnabled()) return std::string(kNoMailForConfirmation);
    auto account = storage_.accountById(accountId);
    if (account && account->verifiedAt != 0) return "Your email address is confirmed already. Please log in.";
    queueMail(accountId, MailPurpose::Verify);
    return "Please check your email: a link to confirm your address will be sent to it.";
}

// No value means the request is not for these pages, and answerAny() goes on to the routes. A POST
// to /verify is such a case and ends there as a 404.
std::optional<HttpResponse> GameApi::mailPage(const HttpRequest& http) {
    if (http.path == "/reset" && http.method == "GET") return resetPage(http);
    if (http.path == "/reset" && http.method == "POST") return setNewPassword(http);
    if (http.path == "/verify" && http.method == "GET") return verifyPage(http);
    return std::nullopt;
}

// Only shows the form: a mail scanner that opens the link spends nothing.
HttpResponse GameApi::resetPage(const HttpRequest& http) {
    auto token = linkToken(http.query);
    if (!token || !storage_.mailTokenAccount(security::tokenHash(*token), MailPurpose::Reset, now()))
        return spentLink(MailPurpose::Reset);
    // The form carries the token along, and setNewPassword() reads it back from the posted body,
    // where resetPage() had it from the query.
    return resetForm(*token);
}

HttpResponse GameApi::setNewPassword(const HttpRequest& http) {
    auto token = linkToken(http.body);
    // An unknown token costs no hash.
    if (!token || !storage_.mailTokenAccount(security::tokenHash(*token), MailPurpose::Reset, now()))
        return spentLink(MailPurpose::Reset);
    auto password = formValue(http.body, "password"), confirm = formValue(http.body, "c_password");
    // Here and on the next line the form comes back with the reason and the same token. Nothing
    // has been spent yet, so the player can correct the password and send it again.
    if (!password || !confirm) return resetForm(*token, "Please type the new password twice.");
    if (auto problem = newPasswordProblem(*password, *confirm); !problem.empty()) return resetForm(*token, problem);
    auto passwordHash = hash(*password);
    if (!passwordHash) throw std::runtime_error("password hashing failed");
    // The check above can be out of date by now, because the hash took time and the link may have
    // been used or have expired meanwhile. This call decides: it takes the token and the new hash
    // together, and without an account from it the password is not reported as changed.
    auto id = storage_.useMailToken(security::tokenHash(*token), MailPurpose::Reset, now(), *passwordHash);
    if (!id) return spentLink(MailPurpose::Reset);
    Log::info("Server: password of account " + std::to_string(*id) + " reset through its mailed link");
    return resultPage(200, "Password changed",
                      "Your password has been changed. Log in from the game with the new one: every device that "
                      "was logged in has to log in again.");
}

HttpResponse GameApi::verifyPage(const HttpRequest& http) {
    auto token = linkToken(http.query);
    // Opening this link is the whole confirmation, so the token is spent at once, unlike in
    // resetPage(). The empty last argument stands for no new password, as the same storage call
    // also serves the reset.
    auto id = token ? storage_.useMailToken(security::tokenHash(*token), MailPurpose::Verify, now(), {}) : std::nullopt;
    if (!id) return spentLink(MailPurpose::Verify);
    Log::info("Server: email address of account " + std::to_string(*id) + " confirmed");
    return resultPage(200, "Address confirmed", "Your email address is confirmed. You can log in from the game now.");
}

}  // namespace backend
