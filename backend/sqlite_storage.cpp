#include "backend/sqlite_storage.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "backend/book_columns.h"

namespace backend {
namespace {

// Each entry brings the schema from the version before it to its own number.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    name TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    guest INTEGER NOT NULL,
    verified_at INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deder REAL NOT NULL DEFAULT 0,
    ref_code TEXT NOT NULL UNIQUE,
    address TEXT NOT NULL UNIQUE,
    referrer_id INTEGER REFERENCES accounts(id),
    free_spin INTEGER NOT NULL DEFAULT 5,
    xcoin_spin INTEGER NOT NULL DEFAULT 5,
    free_gold INTEGER NOT NULL DEFAULT 10,
    counters_day INTEGER NOT NULL DEFAULT 0,
    received REAL NOT NULL DEFAULT 0,
    level_reported INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX accounts_referrer ON accounts(referrer_id);
CREATE INDEX accounts_rank ON accounts(deder DESC, id);
CREATE TABLE sessions (
    token_hash BLOB PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    kind INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    last_used INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX sessions_last_used ON sessions(last_used);
CREATE TABLE saves (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    data TEXT NOT NULL,
    msg TEXT NOT NULL,
    version INTEGER NOT NULL,
    saved_at INTEGER NOT NULL
);
CREATE INDEX saves_account ON saves(account_id, id);
CREATE TABLE vip_cars (
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    level INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE INDEX vip_cars_account ON vip_cars(account_id);
CREATE TABLE credits (
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    source_id INTEGER NOT NULL REFERENCES accounts(id),
    tier INTEGER NOT NULL,
    amount REAL NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX credits_account ON credits(account_id, source_id);
CREATE TABLE transfers (
    id INTEGER PRIMARY KEY,
    from_id INTEGER NOT NULL REFERENCES accounts(id),
    to_id INTEGER NOT NULL REFERENCES accounts(id),
    amount REAL NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE rate_events (
    key TEXT PRIMARY KEY,
    window_start INTEGER NOT NULL,
    count INTEGER NOT NULL
) WITHOUT ROWID;
)sql",
    // Rowids alone number the saves: the AUTOINCREMENT sequence cost a page write per save.
    R"sql(
CREATE TABLE saves_new (
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    data TEXT NOT NULL,
    msg TEXT NOT NULL,
    version INTEGER NOT NULL,
    saved_at INTEGER NOT NULL
);
INSERT INTO saves_new (id, account_id, data, msg, version, saved_at)
    SELECT id, account_id, data, msg, version, saved_at FROM saves;
DROP TABLE saves;
ALTER TABLE saves_new RENAME TO saves;
CREATE INDEX saves_account ON saves(account_id, id);
)sql",
    // The answers of requests sent again live here, so that every process sharing the database knows them.
    R"sql(
CREATE TABLE request_answers (
    id INTEGER PRIMARY KEY,
    scope TEXT NOT NULL,
    key TEXT NOT NULL,
    at INTEGER NOT NULL,
    done INTEGER NOT NULL DEFAULT 0,
    answer TEXT NOT NULL DEFAULT '',
    UNIQUE (scope, key)
);
CREATE INDEX request_answers_scope ON request_answers(scope, id);
CREATE INDEX request_answers_at ON request_answers(at);
)sql",
    // The DEder ledger: what each account has earned and not yet reported.
    R"sql(
ALTER TABLE accounts ADD COLUMN deder_credit REAL NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN deder_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN deder_cars INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN deder_bonus INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN spins_credited INTEGER NOT NULL DEFAULT 0;
UPDATE accounts SET deder_at = updated_at;
)sql",
    // Answers were kept in the clear (passwords, tokens among them) under the key itself: they go,
    // and rows keep only digests, the answer sealed with a key drawn from the request's own key.
    R"sql(
DROP TABLE request_answers;
CREATE TABLE request_answers (
    id INTEGER PRIMARY KEY,
    request BLOB NOT NULL UNIQUE,
    owner TEXT NOT NULL,
    body BLOB NOT NULL,
    instance INTEGER NOT NULL,
    at INTEGER NOT NULL,
    done INTEGER NOT NULL DEFAULT 0,
    answer BLOB NOT NULL DEFAULT x''
);
CREATE INDEX request_answers_owner ON request_answers(owner, id);
CREATE INDEX request_answers_at ON request_answers(at);
)sql",
    // The VIP cars the server granted, and the rest of each account's book: its ledger's sums, the experience
    // it believes, its spins not yet claimed and its merges. Accounts from before keep the cars of their
    // newest save once, for no longer than their level's lifetime from now, and the experience of that save.
    R"sql(
CREATE TABLE vip_gifts (
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    level INTEGER NOT NULL,
    granted_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE INDEX vip_gifts_account ON vip_gifts(account_id, expires_at);
CREATE INDEX vip_gifts_expires ON vip_gifts(expires_at);
INSERT INTO vip_gifts (account_id, level, granted_at, expires_at)
    SELECT account_id, level, 0, MIN(expires_at, CAST(strftime('%s', 'now') AS INTEGER) + CASE level WHEN 31 THEN 3600 WHEN 32 THEN 7200 WHEN 33 THEN 10800 WHEN 34 THEN 14400 WHEN 35 THEN 21600 WHEN 36 THEN 86400 WHEN 37 THEN 604800 WHEN 38 THEN 2592000 WHEN 39 THEN 31536000 ELSE 3153600000 END)
    FROM vip_cars WHERE level BETWEEN 31 AND 40 AND expires_at > CAST(strftime('%s', 'now') AS INTEGER);
ALTER TABLE accounts ADD COLUMN deder_earned REAL NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN deder_spent REAL NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN deder_in REAL NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN deder_out REAL NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN deder_wanted REAL NOT NULL DEFAULT -1;
ALTER TABLE accounts ADD COLUMN exp_believed INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN exp_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN spin_tickets INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN merge_budget REAL NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN merge_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN vip_logged INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN exp_claimed INTEGER NOT NULL DEFAULT 0;
UPDATE accounts SET deder_earned = deder + deder_credit, deder_bonus = 1,
    exp_believed = MAX(0, IFNULL((SELECT CASE WHEN json_valid(data) THEN CAST(json_extract(data, '$.totalExp') AS INTEGER)
        END FROM saves WHERE saves.account_id = accounts.id ORDER BY id DESC LIMIT 1), 0));
UPDATE accounts SET exp_claimed = exp_believed;
)sql",
    // An account the operator froze can neither send DEder nor receive it.
    R"sql(
ALTER TABLE accounts ADD COLUMN frozen INTEGER NOT NULL DEFAULT 0;
)sql",
    // Mail waiting to be sent (one per account and purpose), and the tokens of mailed links, hashed.
    R"sql(
CREATE TABLE IF NOT EXISTS mail_queue (
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    purpose INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    next_attempt INTEGER NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    UNIQUE (account_id, purpose)
);
CREATE INDEX IF NOT EXISTS mail_queue_due ON mail_queue(next_attempt, id);
CREATE TABLE IF NOT EXISTS mail_tokens (
    token_hash BLOB PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    purpose INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS mail_tokens_account ON mail_tokens(account_id, purpose);
CREATE INDEX IF NOT EXISTS mail_tokens_expires ON mail_tokens(expires_at);
)sql",
    // The notices of DEder received stay until the game acknowledges them, so that a lost answer
    // is told again; what an account had received and not yet been told of becomes one notice.
    R"sql(
CREATE TABLE receipt_notices (
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    amount REAL NOT NULL,
    offered INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX receipt_notices_account ON receipt_notices(account_id, id);
INSERT INTO receipt_notices (account_id, amount) SELECT id, received FROM accounts WHERE received > 0 ORDER BY id;
)sql",
    // Every change of a book leaves a row in its journal; the books of accounts from before start it
    // with one opening row. A referral bonus due to a frozen account waits in credits, held.
    R"sql(
CREATE TABLE book_journal (
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    at INTEGER NOT NULL,
    reason INTEGER NOT NULL,
    other_id INTEGER,
    deder REAL, deder_credit REAL, deder_earned REAL, deder_spent REAL, deder_in REAL, deder_out REAL
);
CREATE INDEX book_journal_account ON book_journal(account_id, id);
INSERT INTO book_journal (account_id, at, reason, deder, deder_credit, deder_earned, deder_spent, deder_in, deder_out)
    SELECT id, CAST(strftime('%s', 'now') AS INTEGER), 0, NULLIF(deder, 0), NULLIF(deder_credit, 0),
        NULLIF(deder_earned, 0), NULLIF(deder_spent, 0), NULLIF(deder_in, 0), NULLIF(deder_out, 0)
    FROM accounts ORDER BY id;
ALTER TABLE credits ADD COLUMN held INTEGER NOT NULL DEFAULT 0;
)sql",
    // The session cap and the end of an account's sessions find them by account.
    R"sql(
CREATE INDEX sessions_account ON sessions(account_id, kind, created_at);
)sql",
    // The server draws the lucky spin: the day's DEder draws and the last spin's key and prize. The spins
    // the game drew itself today count as drawn, and the cars they may still have granted from a save are
    // no longer waiting. Saves' own lists of VIP cars are no longer kept: only granted cars count.
    R"sql(
ALTER TABLE accounts ADD COLUMN deder_draws INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN spin_key INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN spin_segment INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN spin_prize REAL NOT NULL DEFAULT 0;
UPDATE accounts SET spins_credited = MAX(0, 5 - free_spin), deder_draws = MAX(0, 5 - xcoin_spin), spin_tickets = 0;
DROP TABLE vip_cars;
)sql",
};
static_assert(std::size(kMigrations) == SqliteStorage::kSchemaVersion);

// What an account received, told to its game until the game acknowledges it.
constexpr const char* kAddReceiptNotice = "INSERT INTO receipt_notices (account_id, amount) VALUES (?1, ?2)";

// Makes an existing file readable and writable by its owner only; throws, naming it, when it cannot.
void makePrivate(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
    } else if ((st.st_mode & 07777) == 0600 || ::chmod(path.c_str(), 0600) == 0) {
        return;
    }
    throw std::runtime_error("cannot make " + path +
                             " readable by this user only (mode 0600): " + std::strerror(errno));
}

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

const char* SqliteStorage::migrationTo(int version) {
    return version >= 1 && version <= kSchemaVersion ? kMigrations[version - 1] : nullptr;
}

class SqliteStorage::Connection {
public:
    Connection(const std::filesystem::path& file, std::int64_t walLimitBytes) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + file.string() + ": " + message);
        }
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
        // When the WAL starts over, its file is cut back to the limit rather than kept at its longest.
        exec(("PRAGMA journal_size_limit=" + std::to_string(walLimitBytes)).c_str());
    }
    ~Connection() {
        for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Only for fixed texts of this file (pragmas and the schema), never for values.
    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error(std::string("database setup failed: ") + message);
        }
    }

    sqlite3_stmt* prepared(const char* sql) {
        auto it = cache_.find(sql);
        if (it != cache_.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail(db_, "prepare");
        cache_.emplace(sql, stmt);
        return stmt;
    }
    sqlite3* db() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache_;  // keyed by the address of a literal
};

namespace {

// One use of a cached statement: bound on creation, reset when done.
class Query {
public:
    template <class... Args>
    Query(SqliteStorage::Connection& c, const char* sql, const Args&... args) : db_(c.db()), stmt_(c.prepared(sql)) {
        int index = 1;
        (bind(index++, args), ...);
    }
    ~Query() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // True while a row is there.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, "query");
    }
    void run() {
        while (step()) {
        }
    }
    std::int64_t i64(int col) const { return sqlite3_column_int64(stmt_, col); }
    double real(int col) const { return sqlite3_column_double(stmt_, col); }
    std::string text(int col) const {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    int changes() const { return sqlite3_changes(db_); }

private:
    void bind(int i, std::int64_t v) { check(sqlite3_bind_int64(stmt_, i, v)); }
    void bind(int i, int v) { check(sqlite3_bind_int64(stmt_, i, v)); }
    void bind(int i, double v) { check(sqlite3_bind_double(stmt_, i, v)); }
    void bind(int i, const std::string& v) {
        check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    // Token hashes are bytes, not text.
    struct Blob {
        const std::string& bytes;
    };
    void bind(int i, Blob v) {
        check(sqlite3_bind_blob(stmt_, i, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT));
    }
    void check(int rc) {
        if (rc != SQLITE_OK) fail(db_, "bind");
    }

public:
    static Blob blob(const std::string& bytes) { return Blob{bytes}; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// The byte of the processes file that stands for one storage object.
struct flock instanceLock(std::int64_t instance) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(instance);
    lock.l_len = 1;
    return lock;
}

// The most writes one transaction carries, so a long queue still commits often.
constexpr std::size_t kMaxBatch = 256;
// Accounts whose history length the writer remembers before it starts counting afresh.
constexpr std::size_t kCountedAccounts = 100000;
// WAL pages after which the checkpointer is woken (SQLite's own default point).
constexpr int kCheckpointPages = 1000;

constexpr const char* kAccountColumns =
    "id, email, name, password_hash, guest, verified_at, created_at, updated_at, deder, ref_code, address, "
    "free_spin, xcoin_spin, free_gold, frozen";

Account readAccount(const Query& q) {
    Account a;
    a.id = q.i64(0);
    a.email = q.text(1);
    a.name = q.text(2);
    a.passwordHash = q.text(3);
    a.guest = q.i64(4) != 0;
    a.verifiedAt = q.i64(5);
    a.createdAt = q.i64(6);
    a.updatedAt = q.i64(7);
    a.deder = q.real(8);
    a.refCode = q.text(9);
    a.address = q.text(10);
    a.freeSpinCount = static_cast<std::int32_t>(q.i64(11));
    a.xcoinSpinCount = static_cast<std::int32_t>(q.i64(12));
    a.freeGoldCount = static_cast<std::int32_t>(q.i64(13));
    a.frozen = q.i64(14) != 0;
    return a;
}

// Texts of statements that need the column list.
const std::string kSelectById = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = ?1";
const std::string kSelectByEmail = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE email = ?1";
const std::string kSelectByAddress = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE address = ?1";

// A session's account, and what its use at `now` asks of the storage.
struct SessionFound {
    std::int64_t account = 0;
    bool idle = false;    // unused for too long: it ends
    bool record = false;  // the use is to be recorded
};

std::optional<SessionFound> findSession(SqliteStorage::Connection& c, const std::string& tokenHash, SessionKind kind,
                                        std::int64_t now, std::int64_t idleSeconds) {
    Query q(c, "SELECT account_id, last_used FROM sessions WHERE token_hash = ?1 AND kind = ?2", Query::blob(tokenHash),
            static_cast<int>(kind));
    if (!q.step()) return std::nullopt;
    const std::int64_t unused = now - q.i64(1);
    // Recording every use would make each request a write; a minute's precision is enough.
    return SessionFound{q.i64(0), unused > idleSeconds, unused >= 60};
}

void endSession(SqliteStorage::Connection& c, const std::string& tokenHash) {
    Query(c, "DELETE FROM sessions WHERE token_hash = ?1", Query::blob(tokenHash)).run();
}

void recordUse(SqliteStorage::Connection& c, const std::string& tokenHash, std::int64_t now) {
    Query(c, "UPDATE sessions SET last_used = ?2 WHERE token_hash = ?1", Query::blob(tokenHash), now).run();
}

}  // namespace

class SqliteStorage::Lease {
public:
    Lease(SqliteStorage& owner, std::unique_ptr<Connection> c) : owner_(owner), own_(std::move(c)), c_(own_.get()) {}
    // The connection of this thread's reads together stays theirs.
    Lease(SqliteStorage& owner, Connection& shared) : owner_(owner), c_(&shared) {}
    ~Lease() {
        if (own_) owner_.giveBack(std::move(own_));
    }
    Connection& operator*() { return *c_; }

private:
    SqliteStorage& owner_;
    std::unique_ptr<Connection> own_;
    Connection* c_;
};

// One reading connection kept for a thread's reads, in one read transaction begun at the
// first of them: each transaction takes and drops locks in the WAL's shared memory, which
// every thread of the process contends for.
class SqliteStorage::Together final : public ReadTogether {
public:
    explicit Together(SqliteStorage& owner) : owner_(owner) { together_ = this; }
    ~Together() override {
        finish();
        if (c_) owner_.giveBack(std::move(c_));
        together_ = nullptr;
    }
    Together(const Together&) = delete;
    Together& operator=(const Together&) = delete;

    bool of(const SqliteStorage& storage) const { return &owner_ == &storage; }
    Connection& connection() {
        if (!c_) c_ = owner_.takeReader();
        if (!open_) {
            Query(*c_, "BEGIN").run();
            open_ = true;
        }
        return *c_;
    }
    // Before a write: the reads after it must see it, and the write may wait for the WAL
    // to start over, which waits for every reader.
    void finish() noexcept {
        if (!std::exchange(open_, false)) return;
        try {
            Query(*c_, "COMMIT").run();
        } catch (...) {
            sqlite3_exec(c_->db(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }

private:
    SqliteStorage& owner_;
    std::unique_ptr<Connection> c_;
    bool open_ = false;
};

thread_local SqliteStorage::Together* SqliteStorage::together_ = nullptr;

std::unique_ptr<Storage::ReadTogether> SqliteStorage::readTogether() {
    if (together_) return nullptr;  // one at a time on a thread: the first one holds
    return std::make_unique<Together>(*this);
}

std::unique_ptr<SqliteStorage::Connection> SqliteStorage::takeReader() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty(); });
    auto c = std::move(idle_.back());
    idle_.pop_back();
    return c;
}

void SqliteStorage::giveBack(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
    available_.notify_one();
}

SqliteStorage::Lease SqliteStorage::lease() {
    if (together_ && together_->of(*this)) return Lease(*this, together_->connection());
    return Lease(*this, takeReader());
}

namespace {

// A mark one thread waits on until another sets it: a bare futex, woken only when its
// waiter went to sleep. The standard library's waits spin with sched_yield first, which
// under load hands the core to another thread several times per wait.
class DoneMark {
public:
    void set() {
        if (word_.exchange(kSet, std::memory_order_acq_rel) == kSleeping)
            syscall(SYS_futex, address(), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
    void wait() {
        int seen = kUnset;
        if (!word_.compare_exchange_strong(seen, kSleeping, std::memory_order_acquire)) return;
        while (word_.load(std::memory_order_acquire) != kSet)
            syscall(SYS_futex, address(), FUTEX_WAIT_PRIVATE, kSleeping, nullptr, nullptr, 0);
    }

private:
    static constexpr int kUnset = 0, kSet = 1, kSleeping = 2;
    int* address() { return reinterpret_cast<int*>(&word_); }
    std::atomic<int> word_{kUnset};
};
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

}  // namespace

struct SqliteStorage::PendingWrite {
    explicit PendingWrite(const std::function<void(Connection&)>& w) : work(w) {}
    const std::function<void(Connection&)>& work;
    std::exception_ptr error;
    // Its caller sleeps on this mark alone, so no caller takes the queue's lock again.
    // Shared, because it is set after its caller may have gone.
    DoneMark done;
    // Callers of the same batch whose marks this caller sets once it is awake (see writerLoop).
    std::shared_ptr<PendingWrite> wakes[2];
};

void SqliteStorage::write(const std::function<void(Connection&)>& work) {
    if (together_ && together_->of(*this)) together_->finish();
    auto mine = std::make_shared<PendingWrite>(work);
    {
        std::lock_guard lock(writeMutex_);
        pending_.push_back(mine);
        if (pending_.size() == 1) writeWanted_.notify_one();
    }
    mine->done.wait();
    for (auto& next : mine->wakes)
        if (next) next->done.set();
    if (mine->error) std::rethrow_exception(mine->error);
}

// One thread owns the writing connection and never waits between batches: what
// queued while it wrote is the next batch, so the batches grow with the load.
void SqliteStorage::writerLoop() {
    pthread_setname_np(pthread_self(), "db-writer");
    std::unique_lock lock(writeMutex_);
    std::vector<std::shared_ptr<PendingWrite>> batch;
    while (true) {
        writeWanted_.wait(lock, [&] { return !pending_.empty() || writerStopping_; });
        if (pending_.empty()) return;
        batch.clear();
        while (!pending_.empty() && batch.size() < kMaxBatch) {
            batch.push_back(std::move(pending_.front()));
            pending_.pop_front();
        }
        writing_ = true;
        lock.unlock();
        writeBatch(batch);
        lock.lock();
        writing_ = false;
        stats_.writes += batch.size();
        stats_.commits += 1;
        std::size_t bucket = 0;
        while (bucket + 1 < stats_.batchSizes.size() && (std::size_t{1} << bucket) < batch.size()) ++bucket;
        stats_.batchSizes[bucket] += 1;
        stats_.walBytes = walPages_ * pageSize_;
        lock.unlock();
        // A wake costs the waker several microseconds here, so the writer sets only one
        // caller's mark and each caller, once awake, sets two more: a tree, log2(n) deep.
        const std::size_t n = batch.size();
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t k = 0; k < 2; ++k)
                if (2 * i + 1 + k < n) batch[i]->wakes[k] = batch[2 * i + 1 + k];
        batch[0]->done.set();
        restartWalIfLong();
        lock.lock();
    }
}

void SqliteStorage::restartWalIfLong() {
    if (walPages_ * pageSize_ < walLimitBytes_) return;
    // The checkpointer has copied all but the last few commits already, so the writes queued
    // meanwhile wait only for those and for the readers still on the WAL. SQLite would refuse a
    // second checkpoint at once, not wait: the writer waits for the checkpointer's end itself.
    const auto start = std::chrono::steady_clock::now();
    int rc = SQLITE_OK;
    {
        std::lock_guard copying(copyingWal_);
        rc = sqlite3_wal_checkpoint_v2(writer_->db(), nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) return;  // readers held on past the busy time-out: the next batch tries again
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    walPages_ = 0;
    std::lock_guard lock(writeMutex_);
    stats_.walRestarts += 1;
    stats_.walRestartMicros += static_cast<std::uint64_t>(took);
    stats_.longestWalRestartMicros = std::max<std::uint64_t>(stats_.longestWalRestartMicros, took);
    stats_.walBytes = 0;
}

void SqliteStorage::writeBatch(const std::vector<std::shared_ptr<PendingWrite>>& batch) {
    Connection& c = *writer_;
    auto failAll = [&](std::exception_ptr e) {
        for (auto& w : batch)
            if (!w->error) w->error = e;
    };
    // It takes the write lock at the start, so a batch never deadlocks upgrading a read.
    try {
        Query(c, "BEGIN IMMEDIATE").run();
    } catch (...) {
        failAll(std::current_exception());
        return;
    }
    for (auto& w : batch) {
        try {
            Query(c, "SAVEPOINT request").run();
            w->work(c);
            Query(c, "RELEASE request").run();
        } catch (...) {
            w->error = std::current_exception();
            historyLength_.clear();  // a rolled-back write may have counted
            try {
                Query(c, "ROLLBACK TO request").run();
                Query(c, "RELEASE request").run();
            } catch (...) {
                // The transaction is unusable; the commit below fails and tells everyone.
            }
        }
    }
    try {
        Query(c, "COMMIT").run();
    } catch (...) {
        failAll(std::current_exception());
        historyLength_.clear();
        try {
            Query(c, "ROLLBACK").run();
        } catch (...) {
        }
    }
}

WriteStats SqliteStorage::writeStats() const {
    std::lock_guard lock(writeMutex_);
    WriteStats s = stats_;
    s.waiting = pending_.size();
    s.writing = writing_;
    return s;
}

void SqliteStorage::checkpointLoop(std::unique_ptr<Connection> c) {
    pthread_setname_np(pthread_self(), "db-checkpoint");
    std::unique_lock lock(checkpointMutex_);
    while (true) {
        checkpointWanted_.wait(lock, [&] { return walFull_ || stopping_; });
        if (stopping_) return;
        walFull_ = false;
        lock.unlock();
        // Passive: it copies what no reader still needs and never blocks the writer.
        {
            std::lock_guard copying(copyingWal_);
            sqlite3_wal_checkpoint_v2(c->db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        lock.lock();
    }
}

SqliteStorage::SqliteStorage(const std::filesystem::path& file, int connections, std::int64_t walLimitBytes)
    : walLimitBytes_(walLimitBytes) {
    // Memory statistics put one process-wide mutex on every allocation of every connection.
    // Only possible before SQLite's first use; later calls are refused, harmlessly.
    static const bool configured [[maybe_unused]] = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    // It holds password hashes and e-mails: only the server's user may read it. SQLite gives
    // the WAL and shared-memory files the database file's mode; a restored copy may come with
    // another, and so may its -wal and -shm.
    if (int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
    const std::string wal = file.string() + "-wal", shm = file.string() + "-shm";
    for (const std::string& f : {file.string(), wal, shm, file.string() + "-processes"}) makePrivate(f);
    processesFile_.fd = ::open((file.string() + "-processes").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (processesFile_.fd < 0) throw std::runtime_error("cannot open the database's processes file");
    {
        std::random_device random;
        for (int attempt = 0; instance_ == 0; ++attempt) {
            if (attempt == 64) throw std::runtime_error("cannot lock the database's processes file");
            const std::int64_t candidate = 1 + static_cast<std::int64_t>(random() % 0x7fff'fffe);
            struct flock lock = instanceLock(candidate);
            // A file system without such locks leaves the number unmarked: its claims then
            // pass on only with their age, as instanceAlive cannot tell.
            if (::fcntl(processesFile_.fd, F_OFD_SETLK, &lock) == 0 || (errno != EAGAIN && errno != EACCES))
                instance_ = candidate;
        }
    }
    writer_ = std::make_unique<Connection>(file, walLimitBytes_);
    for (const std::string& f : {wal, shm}) makePrivate(f);
    {
        Connection& c = *writer_;
        c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        c.exec("BEGIN IMMEDIATE");
        try {
            std::int64_t version = 0;
            {
                Query q(c, "SELECT version FROM schema_version");
                if (q.step()) version = q.i64(0);
            }
            if (version > kSchemaVersion)
                throw std::runtime_error("the database was made by a newer server (schema " + std::to_string(version) +
                                         ")");
            for (auto v = version; v < kSchemaVersion; ++v) c.exec(kMigrations[v]);
            Query(c, "DELETE FROM schema_version").run();
            Query(c, "INSERT INTO schema_version (version) VALUES (?1)", std::int64_t{kSchemaVersion}).run();
            c.exec("COMMIT");
        } catch (...) {
            sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    // Replaces SQLite's own checkpoint after commits, which would run inside a request.
    sqlite3_wal_hook(
        writer_->db(),
        [](void* self, sqlite3*, const char*, int pages) {
            auto* s = static_cast<SqliteStorage*>(self);
            s->walPages_ = pages;
            // While readers keep the WAL from starting over it stays long: the checkpointer is
            // woken again only after another quarter of the pages, not after every commit.
            if (pages < kCheckpointPages) {
                s->nextCheckpointPages_ = kCheckpointPages;
            } else if (pages >= s->nextCheckpointPages_) {
                s->nextCheckpointPages_ = pages + kCheckpointPages / 4;
                std::lock_guard lock(s->checkpointMutex_);
                s->walFull_ = true;
                s->checkpointWanted_.notify_one();
            }
            return SQLITE_OK;
        },
        this);
    {
        Query q(*writer_, "PRAGMA page_size");
        if (q.step()) pageSize_ = q.i64(0);
    }
    for (int i = 0; i < connections; ++i) idle_.push_back(std::make_unique<Connection>(file, walLimitBytes_));
    checkpointer_ =
        std::thread(&SqliteStorage::checkpointLoop, this, std::make_unique<Connection>(file, walLimitBytes_));
    writerThread_ = std::thread(&SqliteStorage::writerLoop, this);
}

SqliteStorage::~SqliteStorage() {
    {
        std::lock_guard lock(writeMutex_);
        writerStopping_ = true;
        writeWanted_.notify_one();
    }
    writerThread_.join();
    {
        std::lock_guard lock(checkpointMutex_);
        stopping_ = true;
        checkpointWanted_.notify_one();
    }
    checkpointer_.join();
}

SqliteStorage::OwnedFile::~OwnedFile() {
    if (fd >= 0) ::close(fd);
}

CreateResult SqliteStorage::createAccount(const NewAccount& a, std::int64_t now, std::int64_t& id) {
    CreateResult result = CreateResult::Created;
    write([&](Connection& c) {
        result = [&] {
            {
                Query q(c, "SELECT 1 FROM accounts WHERE email = ?1", a.email);
                if (q.step()) return CreateResult::EmailTaken;
            }
            std::int64_t referrer = 0;
            if (!a.inviteCode.empty()) {
                Query q(c, "SELECT id FROM accounts WHERE ref_code = ?1", a.inviteCode);
                if (!q.step()) return CreateResult::UnknownInvite;
                referrer = q.i64(0);
            }
            {
                Query q(c, "SELECT 1 FROM accounts WHERE ref_code = ?1 OR address = ?2", a.refCode, a.address);
                if (q.step()) return CreateResult::CodeTaken;
            }
            Query(c,
                  "INSERT INTO accounts (email, name, password_hash, guest, verified_at, created_at, updated_at, "
                  "ref_code, address, referrer_id, counters_day, deder_at) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7, ?8, NULLIF(?9, 0), ?10, ?6)",
                  a.email, a.name, a.passwordHash, a.guest ? 1 : 0, a.verified ? now : std::int64_t{0}, now, a.refCode,
                  a.address, referrer, now / 86400)
                .run();
            id = sqlite3_last_insert_rowid(c.db());
            return CreateResult::Created;
        }();
    });
    return result;
}

std::optional<Account> SqliteStorage::accountByEmail(const std::string& email) {
    auto lc = lease();
    Query q(*lc, kSelectByEmail.c_str(), email);
    if (!q.step()) return std::nullopt;
    return readAccount(q);
}

std::optional<Account> SqliteStorage::accountById(std::int64_t id) {
    auto lc = lease();
    Query q(*lc, kSelectById.c_str(), id);
    if (!q.step()) return std::nullopt;
    return readAccount(q);
}

std::optional<Account> SqliteStorage::accountByAddress(const std::string& address) {
    auto lc = lease();
    Query q(*lc, kSelectByAddress.c_str(), address);
    if (!q.step()) return std::nullopt;
    return readAccount(q);
}

std::optional<Account> SqliteStorage::accountForDay(std::int64_t id, std::int64_t day, const DailyCounters& fresh) {
    bool stale = false;
    {
        auto lc = lease();
        Query q(*lc, "SELECT counters_day FROM accounts WHERE id = ?1", id);
        if (!q.step()) return std::nullopt;
        stale = q.i64(0) < day;
    }
    // One statement, so a racing reset of the same day happens only once.
    if (stale) {
        write([&](Connection& c) {
            Query(c,
                  "UPDATE accounts SET free_spin = ?2, xcoin_spin = ?3, free_gold = ?4, counters_day = ?5, "
                  "spins_credited = 0, deder_draws = 0 WHERE id = ?1 AND counters_day < ?5",
                  id, fresh.freeSpin, fresh.xcoinSpin, fresh.freeGold, day)
                .run();
        });
    }
    auto lc = lease();
    Query q(*lc, kSelectById.c_str(), id);
    if (!q.step()) return std::nullopt;
    return readAccount(q);
}

GuestUpdateResult SqliteStorage::bindGuest(std::int64_t id, const std::string& email, const std::string& name,
                                           const std::string& passwordHash, bool verified, std::int64_t now) {
    GuestUpdateResult result = GuestUpdateResult::Done;
    write([&](Connection& c) {
        result = [&] {
            {
                Query q(c, "SELECT guest FROM accounts WHERE id = ?1", id);
                if (!q.step() || q.i64(0) == 0) return GuestUpdateResult::NotGuest;
            }
            {
                Query q(c, "SELECT 1 FROM accounts WHERE email = ?1 AND id <> ?2", email, id);
                if (q.step()) return GuestUpdateResult::EmailTaken;
            }
            Query(c,
                  "UPDATE accounts SET email = ?2, name = ?3, password_hash = ?4, guest = 0, verified_at = ?5, "
                  "updated_at = ?6 WHERE id = ?1",
                  id, email, name, passwordHash, verified ? now : std::int64_t{0}, now)
                .run();
            return GuestUpdateResult::Done;
        }();
    });
    return result;
}

void SqliteStorage::setPasswordHash(std::int64_t id, const std::string& passwordHash, std::int64_t now) {
    write([&](Connection& c) {
        Query(c, "UPDATE accounts SET password_hash = ?2, updated_at = ?3 WHERE id = ?1", id, passwordHash, now).run();
    });
}

namespace {
// The account's book with its gifts, as the connection sees it inside a write or a read.
std::optional<AccountBook> readBook(SqliteStorage::Connection& c, std::int64_t id, std::int64_t now,
                                    const LedgerRules& rules) {
    static const std::string kSelect = "SELECT " + book_columns::list() + " FROM accounts WHERE id = ?1";
    std::optional<AccountBook> book;
    {
        Query q(c, kSelect.c_str(), id);
        if (!q.step()) return std::nullopt;
        book = book_columns::read([&](int i) { return q.real(i); }, [&](int i) { return q.i64(i); });
    }
    Query q(c,
            "SELECT level, granted_at, expires_at FROM vip_gifts WHERE account_id = ?1 AND expires_at > ?2 ORDER BY id",
            id, book_columns::spentBefore(*book, now, rules));
    while (q.step()) book->gifts.push_back({static_cast<std::int32_t>(q.i64(0)), q.i64(1), q.i64(2)});
    return book;
}
}  // namespace

std::optional<AccountBook> SqliteStorage::book(std::int64_t id, std::int64_t now, const LedgerRules& rules) {
    auto lc = lease();
    return readBook(*lc, id, now, rules);
}

namespace {
// One row of the account's journal, unless the change moved nothing.
void addToJournal(SqliteStorage::Connection& c, std::int64_t account, std::int64_t now, BookReason reason,
                  std::int64_t other, const BookMoney& change) {
    static const std::string kInsert = journalInsert('?');
    if (change.empty()) return;
    withMoney(change, [&](const auto&... m) {
        Query(c, kInsert.c_str(), account, now, static_cast<int>(reason), other, m...).run();
    });
}

// One change of a book inside the writer's transaction: false when there is no such account.
bool changeBookIn(SqliteStorage::Connection& c, std::int64_t id, std::int64_t now, const LedgerRules& rules,
                  BookReason reason, const std::function<bool(AccountBook&)>& change) {
    static const std::string kUpdate = book_columns::update('?');
    auto book = readBook(c, id, now, rules);
    if (!book) return false;
    const BookMoney before = moneyOf(*book);
    const bool bonusBefore = book->bonusGiven;
    if (!change(*book)) return true;
    book_columns::withValues(id, *book, [&](const auto&... values) { Query(c, kUpdate.c_str(), values...).run(); });
    addToJournal(c, id, now, journalReason(reason, bonusBefore, book->bonusGiven), 0, moneyOf(*book) - before);
    for (const auto& g : book->newGifts)
        Query(c, "INSERT INTO vip_gifts (account_id, level, granted_at, expires_at) VALUES (?1, ?2, ?3, ?4)", id,
              g.level, g.grantedAt, g.expiresAt)
            .run();
    const std::int64_t spent = book_columns::spentBefore(*book, now, rules);
    if (std::any_of(book->gifts.begin(), book->gifts.end(), [&](const VipGift& g) { return g.expiresAt <= spent; }))
        Query(c, "DELETE FROM vip_gifts WHERE account_id = ?1 AND expires_at <= ?2", id, spent).run();
    return true;
}
}  // namespace

bool SqliteStorage::changeBook(std::int64_t id, std::int64_t now, const LedgerRules& rules, BookReason reason,
                               const std::function<bool(AccountBook&)>& change) {
    bool found = false;
    write([&](Connection& c) { found = changeBookIn(c, id, now, rules, reason, change); });
    return found;
}

void SqliteStorage::createSession(const std::string& tokenHash, std::int64_t accountId, SessionKind kind,
                                  std::int64_t now, std::int64_t staleBefore, const std::string& replaces, int keep) {
    write([&](Connection& c) {
        Query(c, "DELETE FROM sessions WHERE last_used < ?1", staleBefore).run();
        if (!replaces.empty())
            Query(c, "DELETE FROM sessions WHERE token_hash = ?1 AND account_id = ?2", Query::blob(replaces), accountId)
                .run();
        if (keep > 0)
            Query(c,
                  "DELETE FROM sessions WHERE account_id = ?1 AND kind = ?2 AND token_hash NOT IN "
                  "(SELECT token_hash FROM sessions WHERE account_id = ?1 AND kind = ?2 "
                  "ORDER BY created_at DESC, last_used DESC LIMIT ?3)",
                  accountId, static_cast<int>(kind), keep - 1)
                .run();
        Query(c,
              "INSERT INTO sessions (token_hash, account_id, kind, created_at, last_used) VALUES (?1, ?2, ?3, ?4, ?4)",
              Query::blob(tokenHash), accountId, static_cast<int>(kind), now)
            .run();
    });
}

std::optional<std::int64_t> SqliteStorage::useSession(const std::string& tokenHash, SessionKind kind, std::int64_t now,
                                                      std::int64_t idleSeconds) {
    std::optional<SessionFound> found;
    {
        auto lc = lease();
        found = findSession(*lc, tokenHash, kind, now, idleSeconds);
    }
    if (!found) return std::nullopt;
    if (found->idle) {
        deleteSession(tokenHash);
        return std::nullopt;
    }
    if (found->record) write([&](Connection& c) { recordUse(c, tokenHash, now); });
    return found->account;
}

void SqliteStorage::deleteSession(const std::string& tokenHash) {
    write([&](Connection& c) { endSession(c, tokenHash); });
}

void SqliteStorage::endOtherSessions(std::int64_t accountId, const std::string& keepTokenHash) {
    write([&](Connection& c) {
        Query(c, "DELETE FROM sessions WHERE account_id = ?1 AND token_hash <> ?2", accountId,
              Query::blob(keepTokenHash))
            .run();
    });
}

void SqliteStorage::storeSave(std::int64_t accountId, const SavedGame& save, std::int64_t now, int keep) {
    write([&](Connection& c) { insertSave(c, accountId, save, now, keep); });
}

// A save needs no read of its own: its session is looked up by the writer, which also
// records the use, so a save is one write and touches no reading connection.
std::optional<std::int64_t> SqliteStorage::storeSessionSave(const std::string& tokenHash, SessionKind kind,
                                                            std::int64_t now, std::int64_t idleSeconds,
                                                            const SavedGame& save, int keep, SaveLedger* ledger) {
    std::optional<std::int64_t> account;
    write([&](Connection& c) {
        auto found = findSession(c, tokenHash, kind, now, idleSeconds);
        if (!found) return;
        if (found->idle) return endSession(c, tokenHash);
        if (found->record) recordUse(c, tokenHash, now);
        account = found->account;
        insertSave(c, *account, save, now, keep);
        // The ledger weighs the save in the same write: a save stays one write.
        if (ledger)
            changeBookIn(c, *account, now, ledger->rules, BookReason::Save, [&](AccountBook& b) {
                ledger->settled = backend::settleSave(b, ledger->claims, now, ledger->rules);
                return true;
            });
    });
    return account;
}

void SqliteStorage::insertSave(Connection& c, std::int64_t accountId, const SavedGame& save, std::int64_t now,
                               int keep) {
    Query(c, "INSERT INTO saves (account_id, data, msg, version, saved_at) VALUES (?1, ?2, ?3, ?4, ?5)", accountId,
          save.data, save.msg, save.version, now)
        .run();
    // The writer counts each account's saves, so the history is measured once per
    // account and cut back to `keep` only once the slack is used up.
    auto known = historyLength_.find(accountId);
    if (known == historyLength_.end()) {
        if (historyLength_.size() >= kCountedAccounts) historyLength_.clear();
        Query q(c, "SELECT COUNT(*) FROM saves WHERE account_id = ?1", accountId);
        q.step();
        known = historyLength_.emplace(accountId, q.i64(0)).first;
    } else {
        ++known->second;
    }
    if (known->second > keep + kHistorySlack) {
        Query(c,
              "DELETE FROM saves WHERE account_id = ?1 AND id <= "
              "(SELECT id FROM saves WHERE account_id = ?1 ORDER BY id DESC LIMIT 1 OFFSET ?2)",
              accountId, keep)
            .run();
        known->second = keep;
    }
}

std::optional<SavedGame> SqliteStorage::latestSave(std::int64_t accountId) {
    auto lc = lease();
    Query q(*lc, "SELECT data, msg, version FROM saves WHERE account_id = ?1 ORDER BY id DESC LIMIT 1", accountId);
    if (!q.step()) return std::nullopt;
    return SavedGame{q.text(0), q.text(1), static_cast<std::int32_t>(q.i64(2))};
}

std::vector<SavedGame> SqliteStorage::saveHistory(std::int64_t accountId, int limit) {
    auto lc = lease();
    Query q(*lc, "SELECT data, msg, version FROM saves WHERE account_id = ?1 ORDER BY id DESC LIMIT ?2", accountId,
            limit);
    std::vector<SavedGame> out;
    while (q.step()) out.push_back({q.text(0), q.text(1), static_cast<std::int32_t>(q.i64(2))});
    return out;
}

std::vector<std::int64_t> SqliteStorage::liveVipCars(std::int64_t now) {
    auto lc = lease();
    Query q(
        *lc,
        "SELECT level, COUNT(*) FROM vip_gifts WHERE expires_at > ?1 AND granted_at <= ?1 AND level BETWEEN 31 AND 40 "
        "GROUP BY level",
        now);
    std::vector<std::int64_t> counts(10, 0);
    while (q.step()) counts[static_cast<std::size_t>(q.i64(0) - 31)] = q.i64(1);
    return counts;
}

std::vector<TopRow> SqliteStorage::top(int limit) {
    auto lc = lease();
    Query q(*lc, "SELECT name, deder FROM accounts ORDER BY deder DESC, id LIMIT ?1", limit);
    std::vector<TopRow> out;
    while (q.step()) out.push_back({q.text(0), q.real(1)});
    return out;
}

TransferResult SqliteStorage::transfer(std::int64_t fromId, const std::string& toAddress, double amount,
                                       std::int64_t now) {
    TransferResult result = TransferResult::Done;
    write([&](Connection& c) {
        result = [&] {
            std::int64_t toId = 0;
            {
                Query q(c, "SELECT id FROM accounts WHERE address = ?1", toAddress);
                if (!q.step()) return TransferResult::UnknownAddress;
                toId = q.i64(0);
            }
            if (toId == fromId) return TransferResult::OwnAddress;
            {
                Query q(c, "SELECT frozen FROM accounts WHERE id = ?1", toId);
                if (q.step() && q.i64(0) != 0) return TransferResult::RecipientFrozen;
            }
            {
                Query q(c, "SELECT deder, frozen FROM accounts WHERE id = ?1", fromId);
                if (q.step() && q.i64(1) != 0) return TransferResult::SenderFrozen;
                if (q.real(0) < amount) return TransferResult::NotEnough;
            }
            Query(c,
                  "UPDATE accounts SET deder = deder - ?2, deder_out = deder_out + ?2, updated_at = ?3 WHERE id = ?1",
                  fromId, amount, now)
                .run();
            Query(c,
                  "UPDATE accounts SET deder = deder + ?2, received = received + ?2, deder_in = deder_in + ?2, "
                  "updated_at = ?3 WHERE id = ?1",
                  toId, amount, now)
                .run();
            Query(c, "INSERT INTO transfers (from_id, to_id, amount, created_at) VALUES (?1, ?2, ?3, ?4)", fromId, toId,
                  amount, now)
                .run();
            addToJournal(c, fromId, now, BookReason::TransferSent, toId, {-amount, 0, 0, 0, 0, amount});
            addToJournal(c, toId, now, BookReason::TransferReceived, fromId, {amount, 0, 0, 0, amount, 0});
            Query(c, kAddReceiptNotice, toId, amount).run();
            return TransferResult::Done;
        }();
    });
    return result;
}

ReceiptNotice SqliteStorage::takeReceived(std::int64_t accountId) {
    ReceiptNotice notice;
    write([&](Connection& c) {
        notice = {};
        Query(c, "UPDATE accounts SET received = 0 WHERE id = ?1 AND received <> 0", accountId).run();
        Query(c, "UPDATE receipt_notices SET offered = 1 WHERE account_id = ?1 AND offered = 0", accountId).run();
        Query q(c, "SELECT IFNULL(SUM(amount), 0), IFNULL(MAX(id), 0) FROM receipt_notices WHERE account_id = ?1",
                accountId);
        if (q.step()) notice = {q.real(0), q.i64(1)};
    });
    return notice;
}

double SqliteStorage::acknowledgeReceipts(std::int64_t accountId, std::int64_t key) {
    double amount = 0;
    write([&](Connection& c) {
        amount = 0;
        {
            Query q(c, "SELECT 1 FROM receipt_notices WHERE id = ?2 AND account_id = ?1 AND offered = 1", accountId,
                    key);
            if (!q.step()) return;
        }
        {
            Query q(c,
                    "SELECT IFNULL(SUM(amount), 0) FROM receipt_notices WHERE account_id = ?1 AND id <= ?2 AND "
                    "offered = 1",
                    accountId, key);
            if (q.step()) amount = q.real(0);
        }
        Query(c, "DELETE FROM receipt_notices WHERE account_id = ?1 AND id <= ?2 AND offered = 1", accountId, key)
            .run();
    });
    return amount;
}

namespace {
void payReferralBonus(SqliteStorage::Connection& c, std::int64_t to, std::int64_t from, double amount,
                      std::int64_t now) {
    Query(c, "UPDATE accounts SET deder = deder + ?2, received = received + ?2, deder_in = deder_in + ?2 WHERE id = ?1",
          to, amount)
        .run();
    Query(c, kAddReceiptNotice, to, amount).run();
    addToJournal(c, to, now, BookReason::ReferralBonus, from, {amount, 0, 0, 0, amount, 0});
}
}  // namespace

bool SqliteStorage::reportReferralLevel(std::int64_t accountId, double tier1Bonus, double tier2Bonus,
                                        std::int64_t now) {
    bool first = false;
    write([&](Connection& c) {
        std::int64_t tier1 = 0;
        {
            Query q(c, "SELECT level_reported, IFNULL(referrer_id, 0) FROM accounts WHERE id = ?1", accountId);
            if (!q.step() || q.i64(0) != 0) return;
            tier1 = q.i64(1);
        }
        Query(c, "UPDATE accounts SET level_reported = 1 WHERE id = ?1", accountId).run();
        std::int64_t tier2 = 0;
        if (tier1 != 0) {
            Query q(c, "SELECT IFNULL(referrer_id, 0) FROM accounts WHERE id = ?1", tier1);
            if (q.step()) tier2 = q.i64(0);
        }
        auto credit = [&](std::int64_t to, int tier, double amount) {
            if (to == 0 || amount <= 0) return;
            bool frozen = false;
            {
                Query q(c, "SELECT frozen FROM accounts WHERE id = ?1", to);
                frozen = q.step() && q.i64(0) != 0;
            }
            if (!frozen) payReferralBonus(c, to, accountId, amount, now);
            Query(c,
                  "INSERT INTO credits (account_id, source_id, tier, amount, created_at, held) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                  to, accountId, tier, amount, now, frozen ? 1 : 0)
                .run();
        };
        credit(tier1, 1, tier1Bonus);
        credit(tier2, 2, tier2Bonus);
        first = true;
    });
    return first;
}

namespace {
std::vector<ReferredAccount> readReferred(Query& q) {
    std::vector<ReferredAccount> out;
    while (q.step()) out.push_back({q.i64(0), q.text(1), q.text(2), q.i64(3), q.real(4)});
    return out;
}
}  // namespace

std::vector<ReferredAccount> SqliteStorage::referredTier1(std::int64_t accountId) {
    auto lc = lease();
    Query q(*lc,
            "SELECT a.id, a.name, a.email, a.referrer_id, "
            "(SELECT IFNULL(SUM(amount), 0) FROM credits WHERE account_id = ?1 AND source_id = a.id AND held = 0) "
            "FROM accounts a WHERE a.referrer_id = ?1 ORDER BY a.id",
            accountId);
    return readReferred(q);
}

std::vector<ReferredAccount> SqliteStorage::referredTier2(std::int64_t accountId) {
    auto lc = lease();
    Query q(*lc,
            "SELECT a.id, a.name, a.email, a.referrer_id, "
            "(SELECT IFNULL(SUM(amount), 0) FROM credits WHERE account_id = ?1 AND source_id = a.id AND held = 0) "
            "FROM accounts a JOIN accounts p ON a.referrer_id = p.id WHERE p.referrer_id = ?1 ORDER BY a.id",
            accountId);
    return readReferred(q);
}

bool SqliteStorage::countEvent(const std::string& key, std::int64_t now, std::int64_t window, int limit) {
    std::int64_t count = 0;
    write([&](Connection& c) {
        // Old windows of every key go as well, so the table stays small.
        Query(c, "DELETE FROM rate_events WHERE window_start <= ?1", now - std::max<std::int64_t>(window, 86400)).run();
        Query(c,
              "INSERT INTO rate_events (key, window_start, count) VALUES (?1, ?2, 1) ON CONFLICT(key) DO UPDATE SET "
              "count = CASE WHEN window_start <= ?2 - ?3 THEN 1 ELSE count + 1 END, "
              "window_start = CASE WHEN window_start <= ?2 - ?3 THEN ?2 ELSE window_start END",
              key, now, window)
            .run();
        Query q(c, "SELECT count FROM rate_events WHERE key = ?1", key);
        if (q.step()) count = q.i64(0);
    });
    return count <= limit;
}

int SqliteStorage::eventCount(const std::string& key, std::int64_t now, std::int64_t window) {
    auto lc = lease();
    Query q(*lc, "SELECT count FROM rate_events WHERE key = ?1 AND window_start > ?2 - ?3", key, now, window);
    return q.step() ? static_cast<int>(q.i64(0)) : 0;
}

bool SqliteStorage::limitReached(const std::string& key, std::int64_t now, std::int64_t window, int limit) {
    return eventCount(key, now, window) >= limit;
}

void SqliteStorage::clearEvents(const std::string& key) {
    write([&](Connection& c) { Query(c, "DELETE FROM rate_events WHERE key = ?1", key).run(); });
}

bool SqliteStorage::instanceAlive(std::int64_t instance) const {
    if (instance == instance_) return true;
    struct flock lock = instanceLock(instance);
    // Unknown: count it alive, so only the claim's age passes it on.
    if (::fcntl(processesFile_.fd, F_OFD_GETLK, &lock) != 0) return true;
    return lock.l_type != F_UNLCK;
}

RequestClaim SqliteStorage::claimRequest(const RequestTicket& ticket, std::int64_t now, std::int64_t keepSeconds,
                                         int perOwner, std::string& answer) {
    RequestClaim result = RequestClaim::Mine;
    write([&](Connection& c) {
        Query(c, "DELETE FROM request_answers WHERE at < ?1", now - keepSeconds).run();
        Query(c,
              "DELETE FROM request_answers WHERE owner = ?1 AND done = 1 AND id <= "
              "(SELECT id FROM request_answers WHERE owner = ?1 ORDER BY id DESC LIMIT 1 OFFSET ?2)",
              ticket.owner, perOwner)
            .run();
        Query q(c, "SELECT body = ?2, done, answer, instance, at FROM request_answers WHERE request = ?1",
                Query::blob(ticket.id), Query::blob(ticket.body));
        if (!q.step()) {
            Query(c, "INSERT INTO request_answers (request, owner, body, instance, at) VALUES (?1, ?2, ?3, ?4, ?5)",
                  Query::blob(ticket.id), ticket.owner, Query::blob(ticket.body), instance_, now)
                .run();
            result = RequestClaim::Mine;
        } else if (q.i64(0) == 0) {
            result = RequestClaim::OtherRequest;
        } else if (q.i64(1) != 0) {
            answer = q.text(2);
            result = RequestClaim::Answered;
        } else if (instanceAlive(q.i64(3)) && now - q.i64(4) <= kClaimTimeoutSeconds) {
            result = RequestClaim::Running;
        } else {
            Query(c, "UPDATE request_answers SET instance = ?2, at = ?3 WHERE request = ?1", Query::blob(ticket.id),
                  instance_, now)
                .run();
            result = RequestClaim::Mine;
        }
    });
    return result;
}

void SqliteStorage::answerRequest(const std::string& id, const std::string& answer) {
    write([&](Connection& c) {
        Query(c, "UPDATE request_answers SET done = 1, answer = ?2 WHERE request = ?1 AND done = 0", Query::blob(id),
              Query::blob(answer))
            .run();
    });
}

void SqliteStorage::dropRequest(const std::string& id) {
    write([&](Connection& c) {
        Query(c, "DELETE FROM request_answers WHERE request = ?1 AND done = 0 AND instance = ?2", Query::blob(id),
              instance_)
            .run();
    });
}

std::int64_t SqliteStorage::rankOf(std::int64_t accountId) {
    auto lc = lease();
    // Those ahead in top()'s order (more DEder, or as much and older), counted on its index.
    Query q(
        *lc,
        "SELECT 1 + (SELECT COUNT(*) FROM accounts o WHERE o.deder > a.deder OR (o.deder = a.deder AND o.id < a.id)) "
        "FROM accounts a WHERE a.id = ?1",
        accountId);
    return q.step() ? q.i64(0) : 0;
}

std::int64_t SqliteStorage::liveSessions(std::int64_t usedSince) {
    auto c = lease();
    Query q(*c, "SELECT count(*) FROM sessions WHERE kind = 0 AND last_used >= ?1", usedSince);
    return q.step() ? q.i64(0) : 0;
}

AccountJournal SqliteStorage::journal(std::int64_t id) {
    static const std::string kSelect = "SELECT at, reason, IFNULL(other_id, 0), " + journalColumnList() +
                                       " FROM book_journal WHERE account_id = ?1 ORDER BY id";
    auto lc = lease();
    AccountJournal out;
    {
        Query q(*lc, kSelect.c_str(), id);
        while (q.step())
            out.entries.push_back({q.i64(0), static_cast<BookReason>(q.i64(1)), q.i64(2),
                                   readMoney([&](int i) { return q.real(3 + i); })});
    }
    Query q(*lc, "SELECT IFNULL(SUM(amount), 0) FROM credits WHERE account_id = ?1 AND held = 1", id);
    if (q.step()) out.heldBonuses = q.real(0);
    return out;
}

bool SqliteStorage::setFrozen(std::int64_t id, bool frozen, std::int64_t now) {
    bool found = false;
    write([&](Connection& c) {
        {
            Query q(c, "UPDATE accounts SET frozen = ?2 WHERE id = ?1", id, frozen ? 1 : 0);
            q.run();
            found = q.changes() > 0;
        }
        if (!found || frozen) return;
        std::vector<std::pair<std::int64_t, double>> held;
        {
            Query q(c, "SELECT source_id, amount FROM credits WHERE account_id = ?1 AND held = 1 ORDER BY id", id);
            while (q.step()) held.emplace_back(q.i64(0), q.real(1));
        }
        for (const auto& [from, amount] : held) payReferralBonus(c, id, from, amount, now);
        if (!held.empty()) Query(c, "UPDATE credits SET held = 0 WHERE account_id = ?1 AND held = 1", id).run();
    });
    return found;
}

// ---- mail ----

bool SqliteStorage::queueMail(std::int64_t accountId, MailPurpose purpose, std::int64_t now) {
    bool queued = false;
    write([&](Connection& c) {
        Query q(c,
                "INSERT INTO mail_queue (account_id, purpose, created_at, next_attempt) VALUES (?1, ?2, ?3, ?3) "
                "ON CONFLICT (account_id, purpose) DO NOTHING",
                accountId, static_cast<int>(purpose), now);
        q.run();
        queued = q.changes() > 0;
    });
    return queued;
}

std::optional<QueuedMail> SqliteStorage::claimMail(std::int64_t now, std::int64_t holdUntil) {
    {
        // Looked for first on a reading connection: an empty queue costs the writer nothing.
        auto lc = lease();
        Query q(*lc, "SELECT 1 FROM mail_queue WHERE next_attempt <= ?1 LIMIT 1", now);
        if (!q.step()) return std::nullopt;
    }
    std::optional<QueuedMail> mail;
    write([&](Connection& c) {
        mail.reset();
        Query q(c,
                "UPDATE mail_queue SET next_attempt = ?2, attempts = attempts + 1 WHERE id = "
                "(SELECT id FROM mail_queue WHERE next_attempt <= ?1 ORDER BY next_attempt, id LIMIT 1) "
                "RETURNING id, account_id, purpose, created_at, attempts - 1",
                now, holdUntil);
        if (q.step())
            mail = QueuedMail{q.i64(0), q.i64(1), static_cast<MailPurpose>(q.i64(2)), q.i64(3),
                              static_cast<std::int32_t>(q.i64(4))};
        q.run();
    });
    return mail;
}

void SqliteStorage::finishMail(std::int64_t id) {
    write([&](Connection& c) { Query(c, "DELETE FROM mail_queue WHERE id = ?1", id).run(); });
}

void SqliteStorage::retryMail(std::int64_t id, std::int64_t at) {
    write([&](Connection& c) { Query(c, "UPDATE mail_queue SET next_attempt = ?2 WHERE id = ?1", id, at).run(); });
}

void SqliteStorage::storeMailToken(const std::string& tokenHash, std::int64_t accountId, MailPurpose purpose,
                                   std::int64_t expiresAt, std::int64_t now) {
    write([&](Connection& c) {
        Query(c, "DELETE FROM mail_tokens WHERE expires_at <= ?1", now).run();
        Query(c, "INSERT INTO mail_tokens (token_hash, account_id, purpose, expires_at) VALUES (?1, ?2, ?3, ?4)",
              Query::blob(tokenHash), accountId, static_cast<int>(purpose), expiresAt)
            .run();
    });
}

std::optional<std::int64_t> SqliteStorage::mailTokenAccount(const std::string& tokenHash, MailPurpose purpose,
                                                            std::int64_t now) {
    auto lc = lease();
    Query q(*lc, "SELECT account_id FROM mail_tokens WHERE token_hash = ?1 AND purpose = ?2 AND expires_at > ?3",
            Query::blob(tokenHash), static_cast<int>(purpose), now);
    if (!q.step()) return std::nullopt;
    return q.i64(0);
}

std::optional<std::int64_t> SqliteStorage::useMailToken(const std::string& tokenHash, MailPurpose purpose,
                                                        std::int64_t now, const std::string& passwordHash) {
    std::optional<std::int64_t> account;
    write([&](Connection& c) {
        account.reset();
        {
            Query q(c, "SELECT account_id FROM mail_tokens WHERE token_hash = ?1 AND purpose = ?2 AND expires_at > ?3",
                    Query::blob(tokenHash), static_cast<int>(purpose), now);
            if (!q.step()) return;
            account = q.i64(0);
        }
        Query(c, "DELETE FROM mail_tokens WHERE account_id = ?1 AND purpose = ?2", *account, static_cast<int>(purpose))
            .run();
        // Either link proves the mailbox is the player's: the address counts as confirmed.
        Query(c, "UPDATE accounts SET verified_at = ?2, updated_at = ?2 WHERE id = ?1 AND verified_at = 0", *account,
              now)
            .run();
        if (purpose == MailPurpose::Reset) {
            Query(c, "UPDATE accounts SET password_hash = ?2, updated_at = ?3 WHERE id = ?1", *account, passwordHash,
                  now)
                .run();
            Query(c, "DELETE FROM sessions WHERE account_id = ?1", *account).run();
        }
    });
    return account;
}

}  // namespace backend
