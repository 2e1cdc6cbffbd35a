#pragma once
// What the game server keeps, behind one interface so that another database
// can take SQLite's place. Every operation is atomic and durable when it
// returns (writes waiting together may share one commit); the server processes
// keep nothing else, so several may share one database (PostgreSQL).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/book_journal.h"
#include "backend/deder_ledger.h"

namespace backend {

struct Account {
    std::int64_t id = 0;
    std::string email;
    std::string name;
    std::string passwordHash;
    bool guest = false;
    std::int64_t verifiedAt = 0;  // Unix seconds; 0 while the e-mail is not confirmed
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    double deder = 0;
    std::string refCode;
    std::string address;
    std::int32_t freeSpinCount = 0;
    std::int32_t xcoinSpinCount = 0;
    std::int32_t freeGoldCount = 0;
    bool frozen = false;  // by the operator: no DEder to or from other accounts
};

struct NewAccount {
    std::string email;
    std::string name;
    std::string passwordHash;
    bool guest = false;
    bool verified = true;
    std::string refCode;
    std::string address;
    std::string inviteCode;  // empty, or the ref_code of the referring account
};

enum class CreateResult { Created, EmailTaken, UnknownInvite, CodeTaken };

enum class SessionKind { Login = 0, Resend = 1 };

struct SavedGame {
    std::string data;
    std::string msg;
    std::int32_t version = 0;
};

struct TopRow {
    std::string name;
    double deder = 0;
};

struct ReferredAccount {
    std::int64_t id = 0;
    std::string name;
    std::string email;
    std::int64_t referrerId = 0;
    double credited = 0;  // DEder credited to the asking account through this one
};

// What a save asks of the ledger, and what the ledger made of it.
struct SaveLedger {
    SaveClaims claims;
    LedgerRules rules;
    SaveSettlement settled;
};

enum class TransferResult { Done, UnknownAddress, OwnAddress, NotEnough, SenderFrozen, RecipientFrozen };
// What an account was sent and has not been told of yet: the notices' sum, and the
// key that acknowledges them (0: there are none).
struct ReceiptNotice {
    double amount = 0;
    std::int64_t key = 0;
};
// A request that carried an "Idempotency-Key", as the storage keeps it: digests
// only, so the table shows neither the key nor the request.
struct RequestTicket {
    std::string id;     // of the key and the request's scope (path and caller): the row's identity
    std::string owner;  // whose rows these are, for their bound: "account:ID" or "address:ADDRESS"
    std::string body;   // of the whole request: the same key with another request is refused
};
// Who answers a request that carries a key: this caller, the one before it
// (done, or still running), or nobody (the key came with another request).
enum class RequestClaim { Mine, Answered, Running, OtherRequest };
enum class GuestUpdateResult { Done, NotGuest, EmailTaken };

// What a mailed link is for.
enum class MailPurpose { Reset = 0, Verify = 1 };
// A mail waiting in the queue: only whom and what for; its text and its link's
// token are made when it is sent, so no table holds a usable link.
struct QueuedMail {
    std::int64_t id = 0;
    std::int64_t accountId = 0;
    MailPurpose purpose = MailPurpose::Reset;
    std::int64_t createdAt = 0;
    std::int32_t attempts = 0;  // sends tried before this one
};

// How the writes of a storage that commits them in batches went so far.
struct WriteStats {
    std::uint64_t writes = 0;   // write operations finished (done or failed)
    std::uint64_t commits = 0;  // transactions they took
    std::size_t waiting = 0;    // writes queued behind the batch being written now
    bool writing = false;       // a batch is being written
    // Batches of at most 1, 2, 4 … 256 writes (each counted once, in the first that holds it).
    std::array<std::uint64_t, 9> batchSizes{};
    std::uint64_t walRestarts = 0;  // checkpoints that started the WAL over from its beginning
    std::uint64_t walRestartMicros = 0, longestWalRestartMicros = 0;  // the writes waited that long for them
    std::int64_t walBytes = 0;                                        // the WAL's length after the last commit
};

class Storage {
public:
    virtual ~Storage() = default;

    // While the object returned lives, the reads of this thread share one view of the
    // database, up to its next write (which sees, and is seen by, what follows as before):
    // a request's few quick reads then cost one read transaction. Never held over a wait.
    // Nothing where every read stands alone anyway.
    class ReadTogether {
    public:
        virtual ~ReadTogether() = default;
    };
    virtual std::unique_ptr<ReadTogether> readTogether() { return nullptr; }

    // ---- accounts ----
    virtual CreateResult createAccount(const NewAccount& account, std::int64_t now, std::int64_t& id) = 0;
    virtual std::optional<Account> accountByEmail(const std::string& email) = 0;
    // For the operator's look-ups: as stored, the daily counters untouched.
    virtual std::optional<Account> accountById(std::int64_t id) = 0;
    virtual std::optional<Account> accountByAddress(const std::string& address) = 0;
    // The account with its daily counters brought to `day` (days since 1970, UTC).
    virtual std::optional<Account> accountForDay(std::int64_t id, std::int64_t day, const DailyCounters& fresh) = 0;
    virtual GuestUpdateResult bindGuest(std::int64_t id, const std::string& email, const std::string& name,
                                        const std::string& passwordHash, bool verified, std::int64_t now) = 0;
    virtual void setPasswordHash(std::int64_t id, const std::string& passwordHash, std::int64_t now) = 0;

    // ---- the DEder ledger: one account's book (deder_ledger.h) ----
    // The book, with the gifts that may still earn or stand for a saved car at `now`.
    virtual std::optional<AccountBook> book(std::int64_t id, std::int64_t now, const LedgerRules& rules) = 0;
    // Runs `change` on the book in one write, the account's row locked, and stores the
    // book (and its new gifts) when `change` returns true. False when there is no such
    // account. `change` may run more than once: it must depend on the book alone. A change
    // that moves money leaves a row of the account's journal with `reason`, in the same write.
    virtual bool changeBook(std::int64_t id, std::int64_t now, const LedgerRules& rules, BookReason reason,
                            const std::function<bool(AccountBook&)>& change) = 0;
    // The ledger's operations, each one change of the book; nothing when the account does not exist.
    std::optional<LedgerOutcome> reportDeder(std::int64_t id, double reported, const LedgerRules& rules,
                                             std::int64_t now);
    // Whether the counters were taken (see applyCounters).
    std::optional<bool> setCounters(std::int64_t id, const DailyCounters& counters, std::int64_t day,
                                    const DailyCounters& fresh, const LedgerRules& rules, std::int64_t now);
    // One spin of the lucky wheel with the draw made before (see drawSpin in deder_ledger.h).
    std::optional<SpinOutcome> drawSpin(std::int64_t id, SpinKind kind, std::int64_t key, const SpinDraw& drawn,
                                        std::int64_t day, const DailyCounters& fresh, const LedgerRules& rules,
                                        std::int64_t now);
    // Counts one merge; when honest play could have merged this often, `gift` (a level
    // drawn before, or 0: none) is granted. The level granted, or 0.
    std::optional<std::int32_t> recordMerge(std::int64_t id, std::int64_t now, const LedgerRules& rules,
                                            std::int32_t gift);
    std::optional<SaveSettlement> settleSave(std::int64_t id, const SaveClaims& claims, std::int64_t now,
                                             const LedgerRules& rules);

    // ---- sessions (only the SHA-256 of a token is ever stored) ----
    // Also drops every session last used before `staleBefore`, the session of the account
    // whose token hash is `replaces` (when not empty), and the account's oldest sessions of
    // this kind beyond its newest `keep` (0: no bound), the new one among them.
    virtual void createSession(const std::string& tokenHash, std::int64_t accountId, SessionKind kind, std::int64_t now,
                               std::int64_t staleBefore, const std::string& replaces = {}, int keep = 0) = 0;
    // The session's account when it exists, has this kind and was used within
    // `idleSeconds`; the use is recorded. An idle one is removed.
    virtual std::optional<std::int64_t> useSession(const std::string& tokenHash, SessionKind kind, std::int64_t now,
                                                   std::int64_t idleSeconds) = 0;
    virtual void deleteSession(const std::string& tokenHash) = 0;
    // Ends every session of the account but the one of `keepTokenHash` (none when empty).
    virtual void endOtherSessions(std::int64_t accountId, const std::string& keepTokenHash) = 0;

    // ---- saved games ----
    // Stores the save as the latest. At least the newest `keep` of the account's
    // saves stay; older ones are dropped in batches, so a few more may remain.
    virtual void storeSave(std::int64_t accountId, const SavedGame& save, std::int64_t now, int keep) = 0;
    // The save of the account of a live session (as useSession finds it), the session
    // checked in the same write where the storage can; nothing stored and no account
    // without one. With `ledger`, the ledger weighs the save's claims too (settleSave),
    // in the same write where the storage can.
    virtual std::optional<std::int64_t> storeSessionSave(const std::string& tokenHash, SessionKind kind,
                                                         std::int64_t now, std::int64_t idleSeconds,
                                                         const SavedGame& save, int keep, SaveLedger* ledger) {
        auto id = useSession(tokenHash, kind, now, idleSeconds);
        if (!id) return id;
        storeSave(*id, save, now, keep);
        if (ledger)
            if (auto settled = settleSave(*id, ledger->claims, now, ledger->rules)) ledger->settled = *settled;
        return id;
    }
    std::optional<std::int64_t> storeSessionSave(const std::string& tokenHash, SessionKind kind, std::int64_t now,
                                                 std::int64_t idleSeconds, const SavedGame& save, int keep) {
        return storeSessionSave(tokenHash, kind, now, idleSeconds, save, keep, nullptr);
    }
    virtual std::optional<SavedGame> latestSave(std::int64_t accountId) = 0;
    // At most `limit` of the account's saves, newest first.
    virtual std::vector<SavedGame> saveHistory(std::int64_t accountId, int limit) = 0;
    // Live VIP cars per level 31..40 that the server granted, over all accounts.
    virtual std::vector<std::int64_t> liveVipCars(std::int64_t now) = 0;

    // ---- DEder between accounts ----
    virtual std::vector<TopRow> top(int limit) = 0;
    virtual TransferResult transfer(std::int64_t fromId, const std::string& toAddress, double amount,
                                    std::int64_t now) = 0;
    // The notices of DEder received (transfers and referral bonuses) that the game has
    // not acknowledged yet: all of them are offered now, and stay until acknowledged.
    // The receipts themselves count as taken by the game (the ledger's pending is 0).
    virtual ReceiptNotice takeReceived(std::int64_t accountId) = 0;
    // Drops the account's offered notices up to `key`, which must itself be one of its
    // offered notices (a key of another account, or one never offered, drops nothing).
    // The amount of the notices dropped; no balance moves.
    virtual double acknowledgeReceipts(std::int64_t accountId, std::int64_t key) = 0;
    // Credits the referrer (tier 1) and its referrer (tier 2) the first time only;
    // returns whether this was the first time. A frozen referrer's bonus is held for it
    // and paid when it is unfrozen.
    virtual bool reportReferralLevel(std::int64_t accountId, double tier1Bonus, double tier2Bonus,
                                     std::int64_t now) = 0;
    virtual std::vector<ReferredAccount> referredTier1(std::int64_t accountId) = 0;
    virtual std::vector<ReferredAccount> referredTier2(std::int64_t accountId) = 0;

    // ---- rate limits: fixed windows per key ----
    // Counts one event for `key` and returns whether the count in the window is still within `limit`.
    virtual bool countEvent(const std::string& key, std::int64_t now, std::int64_t window, int limit) = 0;
    // Whether `key` has reached `limit` in its current window, without counting.
    virtual bool limitReached(const std::string& key, std::int64_t now, std::int64_t window, int limit) = 0;
    virtual void clearEvents(const std::string& key) = 0;
    // The events counted for `key` in its current window.
    virtual int eventCount(const std::string& key, std::int64_t now, std::int64_t window) = 0;

    // ---- answers of requests sent again (the request ids of every process) ----
    // Claims the ticket's request for this caller when nobody holds it; `Answered`
    // fills `answer` with the first answer. Answers older than `keepSeconds`, and
    // an owner's beyond its newest `perOwner`, are forgotten first. A claim whose
    // process is gone, or older than kClaimTimeoutSeconds, is taken over at once.
    virtual RequestClaim claimRequest(const RequestTicket& ticket, std::int64_t now, std::int64_t keepSeconds,
                                      int perOwner, std::string& answer) = 0;
    virtual void answerRequest(const std::string& id, const std::string& answer) = 0;
    // Gives a claim up (its request failed without an answer): the next caller runs it.
    virtual void dropRequest(const std::string& id) = 0;
    // The game gives up on any request after a minute: one still running then is stuck.
    static constexpr std::int64_t kClaimTimeoutSeconds = 60;

    // ---- mail waiting to be sent, and the tokens of mailed links (only their SHA-256 is stored) ----
    // Queues a mail of `purpose` to the account, due now; false when one is waiting already.
    virtual bool queueMail(std::int64_t accountId, MailPurpose purpose, std::int64_t now) = 0;
    // The oldest mail due at `now`, held for this caller until `holdUntil`: a sender that dies
    // while it sends lets the mail go to another one then.
    virtual std::optional<QueuedMail> claimMail(std::int64_t now, std::int64_t holdUntil) = 0;
    // Sent or given up: out of the queue.
    virtual void finishMail(std::int64_t id) = 0;
    // Tried and failed: due again at `at`.
    virtual void retryMail(std::int64_t id, std::int64_t at) = 0;
    // Keeps a mailed link's token until `expiresAt`; tokens expired by `now` go.
    virtual void storeMailToken(const std::string& tokenHash, std::int64_t accountId, MailPurpose purpose,
                                std::int64_t expiresAt, std::int64_t now) = 0;
    // The account of a live token, which stays unspent.
    virtual std::optional<std::int64_t> mailTokenAccount(const std::string& tokenHash, MailPurpose purpose,
                                                         std::int64_t now) = 0;
    // Spends a live token and does what it is for, in one write: a reset sets `passwordHash`
    // and ends every session of the account, a confirmation marks its e-mail confirmed. Every
    // token of the account for that purpose is spent with it. The account, or nothing when the
    // token is unknown, spent or expired.
    virtual std::optional<std::int64_t> useMailToken(const std::string& tokenHash, MailPurpose purpose,
                                                     std::int64_t now, const std::string& passwordHash) = 0;

    // ---- for the operator ----
    // Login sessions used since then; throws when the database does not answer.
    virtual std::int64_t liveSessions(std::int64_t usedSince) = 0;
    // Freezes the account (it can neither send nor receive transfers or referral bonuses) or
    // thaws it, paying the bonuses held for it meanwhile; false when there is no such account.
    virtual bool setFrozen(std::int64_t id, bool frozen, std::int64_t now) = 0;
    // Every change of the account's book (book_journal.h), oldest first.
    virtual AccountJournal journal(std::int64_t id) = 0;
    // The batches' figures, where writes go in batches.
    virtual std::optional<WriteStats> batchedWrites() const { return std::nullopt; }

    // ---- the leaderboard's own row ----
    // The account's place in top()'s order (1 = first); 0 for an unknown account.
    virtual std::int64_t rankOf(std::int64_t accountId) = 0;
};

// Opens the storage named by `database`: a "postgresql://…" or "postgres://…"
// address, or else an SQLite file (its folder made when missing). Throws
// std::runtime_error, never naming the address's password, when it cannot.
// `walLimitBytes` bounds an SQLite file's write-ahead log.
constexpr std::int64_t kDefaultWalLimitBytes = 64LL * 1024 * 1024;
std::unique_ptr<Storage> openStorage(const std::string& database, int connections,
                                     std::int64_t walLimitBytes = kDefaultWalLimitBytes);
bool isPostgresAddress(const std::string& database);
// The address with its password replaced by "***", for logs.
std::string redactedAddress(const std::string& database);

}  // namespace backend
