#pragma once
// The PostgreSQL form of the server's storage, for several server processes on
// one database. A pool of connections (opened as requests need them), every
// statement prepared once per connection and bound with parameters, every
// write its own transaction. Rows that decide a write are locked first (an
// account's saves, a transfer's two balances, a receipt), so processes racing
// on one account take turns and each effect happens once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/storage.h"

namespace backend {

class PostgresStorage final : public Storage {
public:
    // Connects to `address` ("postgresql://user:password@host:port/database")
    // and brings the schema to the current version. Throws std::runtime_error,
    // with the password left out, when the address cannot be used.
    PostgresStorage(const std::string& address, int connections);
    ~PostgresStorage() override;

    // The same numbering as the SQLite schema: one version means the same tables.
    static constexpr int kSchemaVersion = 12;
    // The SQL that brings the schema from `version` - 1 to `version` (tests of the upgrades); nullptr outside
    // 1…kSchemaVersion.
    static const char* migrationTo(int version);
    static constexpr int kHistorySlack = 8;

    CreateResult createAccount(const NewAccount& account, std::int64_t now, std::int64_t& id) override;
    std::optional<Account> accountByEmail(const std::string& email) override;
    std::optional<Account> accountById(std::int64_t id) override;
    std::optional<Account> accountByAddress(const std::string& address) override;
    std::optional<Account> accountForDay(std::int64_t id, std::int64_t day, const DailyCounters& fresh) override;
    GuestUpdateResult bindGuest(std::int64_t id, const std::string& email, const std::string& name,
                                const std::string& passwordHash, bool verified, std::int64_t now) override;
    void setPasswordHash(std::int64_t id, const std::string& passwordHash, std::int64_t now) override;
    std::optional<AccountBook> book(std::int64_t id, std::int64_t now, const LedgerRules& rules) override;
    bool changeBook(std::int64_t id, std::int64_t now, const LedgerRules& rules, BookReason reason,
                    const std::function<bool(AccountBook&)>& change) override;

    void createSession(const std::string& tokenHash, std::int64_t accountId, SessionKind kind, std::int64_t now,
                       std::int64_t staleBefore, const std::string& replaces = {}, int keep = 0) override;
    std::optional<std::int64_t> useSession(const std::string& tokenHash, SessionKind kind, std::int64_t now,
                                           std::int64_t idleSeconds) override;
    void deleteSession(const std::string& tokenHash) override;
    void endOtherSessions(std::int64_t accountId, const std::string& keepTokenHash) override;

    void storeSave(std::int64_t accountId, const SavedGame& save, std::int64_t now, int keep) override;
    std::optional<SavedGame> latestSave(std::int64_t accountId) override;
    std::vector<SavedGame> saveHistory(std::int64_t accountId, int limit) override;
    std::vector<std::int64_t> liveVipCars(std::int64_t now) override;

    std::vector<TopRow> top(int limit) override;
    TransferResult transfer(std::int64_t fromId, const std::string& toAddress, double amount,
                            std::int64_t now) override;
    ReceiptNotice takeReceived(std::int64_t accountId) override;
    double acknowledgeReceipts(std::int64_t accountId, std::int64_t key) override;
    bool reportReferralLevel(std::int64_t accountId, double tier1Bonus, double tier2Bonus, std::int64_t now) override;
    std::vector<ReferredAccount> referredTier1(std::int64_t accountId) override;
    std::vector<ReferredAccount> referredTier2(std::int64_t accountId) override;

    bool countEvent(const std::string& key, std::int64_t now, std::int64_t window, int limit) override;
    bool limitReached(const std::string& key, std::int64_t now, std::int64_t window, int limit) override;
    void clearEvents(const std::string& key) override;
    int eventCount(const std::string& key, std::int64_t now, std::int64_t window) override;

    RequestClaim claimRequest(const RequestTicket& ticket, std::int64_t now, std::int64_t keepSeconds, int perOwner,
                              std::string& answer) override;
    void answerRequest(const std::string& id, const std::string& answer) override;
    void dropRequest(const std::string& id) override;

    bool queueMail(std::int64_t accountId, MailPurpose purpose, std::int64_t now) override;
    std::optional<QueuedMail> claimMail(std::int64_t now, std::int64_t holdUntil) override;
    void finishMail(std::int64_t id) override;
    void retryMail(std::int64_t id, std::int64_t at) override;
    void storeMailToken(const std::string& tokenHash, std::int64_t accountId, MailPurpose purpose,
                        std::int64_t expiresAt, std::int64_t now) override;
    std::optional<std::int64_t> mailTokenAccount(const std::string& tokenHash, MailPurpose purpose,
                                                 std::int64_t now) override;
    std::optional<std::int64_t> useMailToken(const std::string& tokenHash, MailPurpose purpose, std::int64_t now,
                                             const std::string& passwordHash) override;

    std::int64_t liveSessions(std::int64_t usedSince) override;
    bool setFrozen(std::int64_t id, bool frozen, std::int64_t now) override;
    AccountJournal journal(std::int64_t id) override;
    std::int64_t rankOf(std::int64_t accountId) override;

    class Connection;

private:
    class Lease;
    Lease lease();
    // Brings the schema of the database `t` is in to kSchemaVersion, inside t's transaction.
    static void upgradeSchema(Connection& t);
    // Runs `work` in a transaction of its own; a deadlock between processes runs it again.
    void transaction(const std::function<void(Connection&)>& work);

    std::string address_;
    int capacity_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;  // connections made, idle or leased

    // The process's mark on the database: a connection of its own holds an advisory
    // lock on the storage object's instance number for its whole life. PostgreSQL
    // drops the lock as soon as the process (or its connection) is gone, so another
    // process knows at once that a claim of this one will not be answered.
    void holdInstanceLock();
    std::mutex instanceMutex_;
    std::unique_ptr<Connection> instanceHolder_;
    std::atomic<std::int64_t> instance_{0};
};

}  // namespace backend
