#include <algorithm>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

#include "backend/postgres_connection.h"

// The pool: connections opened as requests need them, up to the capacity, and
// every write a transaction of its own that a deadlock runs again.
namespace backend {

using namespace pg;

PostgresStorage::Lease PostgresStorage::lease() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty() || open_ < capacity_; });
    std::unique_ptr<Connection> c;
    if (!idle_.empty()) {
        c = std::move(idle_.back());
        idle_.pop_back();
    } else {
        ++open_;
        lock.unlock();
        try {
            c = std::make_unique<Connection>(address_, passwordOf(address_));
        } catch (...) {
            lock.lock();
            --open_;
            available_.notify_one();
            throw;
        }
        return Lease(*this, std::move(c));
    }
    lock.unlock();
    if (c->broken()) c->reset();
    return Lease(*this, std::move(c));
}

void PostgresStorage::transaction(const std::function<void(Connection&)>& work) {
    for (int attempt = 0;; ++attempt) {
        auto c = lease();
        try {
            c->exec("BEGIN");
            work(*c);
            c->exec("COMMIT");
            return;
        } catch (const PgError& e) {
            try {
                c->exec("ROLLBACK");
            } catch (...) {
                // The connection is gone; the next lease connects again.
            }
            if (!e.retryable() || attempt >= 4) throw;
        } catch (...) {
            try {
                c->exec("ROLLBACK");
            } catch (...) {
            }
            throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1 << attempt));
    }
}

PostgresStorage::PostgresStorage(const std::string& address, int connections)
    : address_(address), capacity_(std::max(connections, 1)) {
    // The first connection is made here: a bad address fails at start.
    transaction([&](Connection& t) { upgradeSchema(t); });
    holdInstanceLock();
}

void PostgresStorage::holdInstanceLock() {
    std::lock_guard lock(instanceMutex_);
    if (instanceHolder_ && instanceHolder_->stillOpen()) return;
    if (instanceHolder_)
        instanceHolder_->reset();
    else
        instanceHolder_ = std::make_unique<Connection>(address_, passwordOf(address_));
    // The number stays when it can: claims made before a lost connection keep their owner.
    std::random_device random;
    auto candidate = instance_.load();
    for (int attempt = 0;; ++attempt) {
        if (candidate == 0) candidate = 1 + static_cast<std::int64_t>(random() % 0x7fff'fffe);
        auto rows = instanceHolder_->run("SELECT pg_try_advisory_lock($1, $2::integer)", kInstanceLocks, candidate);
        if (rows.text(0, 0) == "t") break;
        if (attempt == 64) throw std::runtime_error("PostgreSQL: no free instance lock");
        candidate = 0;
    }
    instance_ = candidate;
}

PostgresStorage::~PostgresStorage() = default;

}  // namespace backend
