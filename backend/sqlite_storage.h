#pragma once
// The SQLite form of the server's storage: one database file in WAL mode, a
// small pool of reading connections (one per concurrent request), one writing
// connection, every statement prepared once per connection and bound with
// parameters.
//
// Writes are group-committed: one writer thread writes every write queued
// while it wrote the last batch in one transaction, each in its own savepoint
// (so one failing write fails alone), and every caller returns only after that
// commit. The queue is first come, first written, so one account's saves keep
// their order. WAL checkpoints run on a background thread, and once the WAL
// passes its size limit the writer restarts it between two batches.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backend/storage.h"

namespace backend {

class SqliteStorage final : public Storage {
public:
    // Opens (creating when needed) the database and brings its schema to the
    // current version. Throws std::runtime_error when the file cannot be used.
    SqliteStorage(const std::filesystem::path& file, int connections,
                  std::int64_t walLimitBytes = kDefaultWalLimitBytes);
    ~SqliteStorage() override;

    static constexpr int kSchemaVersion = 12;
    // The SQL that brings the schema from `version` - 1 to `version` (tests of the upgrades); nullptr outside 1…kSchemaVersion.
    static const char* migrationTo(int version);
    // Saves beyond the kept history that may wait for the next pruning.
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
    using Storage::storeSessionSave;
    std::optional<std::int64_t> storeSessionSave(const std::string& tokenHash, SessionKind kind, std::int64_t now,
                                                 std::int64_t idleSeconds, const SavedGame& save, int keep,
                                                 SaveLedger* ledger) override;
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

    std::int64_t rankOf(std::int64_t accountId) override;

    // How the writes of this object went so far.
    WriteStats writeStats() const;
    std::optional<WriteStats> batchedWrites() const override { return writeStats(); }
    std::int64_t liveSessions(std::int64_t usedSince) override;
    bool setFrozen(std::int64_t id, bool frozen, std::int64_t now) override;
    AccountJournal journal(std::int64_t id) override;

    class Connection;
    std::unique_ptr<ReadTogether> readTogether() override;

private:
    // Borrows a reading connection for one operation: this thread's reads together's, if any.
    class Lease;
    Lease lease();
    std::unique_ptr<Connection> takeReader();
    void giveBack(std::unique_ptr<Connection> c);
    class Together;
    static thread_local Together* together_;  // this thread's reads together, of whichever storage

    // Runs `work` inside the next group commit; rethrows what it threw, or
    // what the commit threw.
    void write(const std::function<void(Connection&)>& work);
    struct PendingWrite;
    void writerLoop();
    void insertSave(Connection& c, std::int64_t accountId, const SavedGame& save, std::int64_t now, int keep);
    void writeBatch(const std::vector<std::shared_ptr<PendingWrite>>& batch);
    void checkpointLoop(std::unique_ptr<Connection> c);
    // The writer's: copies what the WAL still holds into the database and lets the next
    // write start the WAL over, once the WAL is past its limit.
    void restartWalIfLong();
    // Whether the storage object that took `instance` still lives, in any process.
    bool instanceAlive(std::int64_t instance) const;

    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;

    mutable std::mutex writeMutex_;
    std::deque<std::shared_ptr<PendingWrite>> pending_;
    std::condition_variable writeWanted_;  // the writer thread waits for work on it
    bool writing_ = false;
    bool writerStopping_ = false;
    std::unique_ptr<Connection> writer_;
    std::thread writerThread_;
    // Saves per account as the writer last counted them (its thread only); forgotten
    // when a write fails, as a rolled-back write may have counted.
    std::unordered_map<std::int64_t, std::int64_t> historyLength_;
    WriteStats stats_;

    std::mutex checkpointMutex_;
    std::condition_variable checkpointWanted_;
    bool walFull_ = false;
    int nextCheckpointPages_ = 0;  // the WAL length that wakes the checkpointer next (the writer's)
    int walPages_ = 0;             // the WAL's length in pages after the writer's last commit (the writer's)
    std::int64_t pageSize_ = 4096;
    std::int64_t walLimitBytes_;
    bool stopping_ = false;
    std::thread checkpointer_;
    std::mutex copyingWal_;  // one checkpoint at a time: the checkpointer's or the writer's

    // Each storage object locks one byte of the file beside the database, at its
    // instance number, for its whole life; the system drops the lock with the
    // process, so the claims of a process that is gone are known as such at once.
    struct OwnedFile {
        int fd = -1;
        OwnedFile() = default;
        OwnedFile(const OwnedFile&) = delete;
        OwnedFile& operator=(const OwnedFile&) = delete;
        ~OwnedFile();
    };
    OwnedFile processesFile_;
    std::int64_t instance_ = 0;
};

}  // namespace backend
