#include "backend/postgres_storage.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "backend/book_columns.h"
#include "backend/postgres_connection.h"

// The PostgreSQL storage's queries; its pool is in postgres_pool.cpp, its schema in postgres_schema.cpp.
namespace backend {

using namespace pg;

namespace {

// What an account received, told to its game until the game acknowledges it.
constexpr const char* kAddReceiptNotice = "INSERT INTO receipt_notices (account_id, amount) VALUES ($1, $2)";

constexpr const char* kSelectById =
    "SELECT id, email, name, password_hash, guest, verified_at, created_at, updated_at, deder, ref_code, address, "
    "free_spin, xcoin_spin, free_gold, frozen FROM accounts WHERE id = $1";
const std::string kSelectAccount =
    "SELECT id, email, name, password_hash, guest, verified_at, created_at, updated_at, deder, ref_code, address, "
    "free_spin, xcoin_spin, free_gold, frozen FROM accounts ";
const std::string kSelectByEmail = kSelectAccount + "WHERE lower(email) = lower($1)";
const std::string kSelectByAddress = kSelectAccount + "WHERE address = $1";

Account readAccount(const Rows& q) {
    Account a;
    a.id = q.i64(0, 0);
    a.email = q.text(0, 1);
    a.name = q.text(0, 2);
    a.passwordHash = q.text(0, 3);
    a.guest = q.i64(0, 4) != 0;
    a.verifiedAt = q.i64(0, 5);
    a.createdAt = q.i64(0, 6);
    a.updatedAt = q.i64(0, 7);
    a.deder = q.real(0, 8);
    a.refCode = q.text(0, 9);
    a.address = q.text(0, 10);
    a.freeSpinCount = static_cast<std::int32_t>(q.i64(0, 11));
    a.xcoinSpinCount = static_cast<std::int32_t>(q.i64(0, 12));
    a.freeGoldCount = static_cast<std::int32_t>(q.i64(0, 13));
    a.frozen = q.i64(0, 14) != 0;
    return a;
}

std::vector<SavedGame> readSaves(const Rows& q) {
    std::vector<SavedGame> out;
    for (int i = 0; i < q.size(); ++i)
        out.push_back({q.text(i, 0), q.text(i, 1), static_cast<std::int32_t>(q.i64(i, 2))});
    return out;
}

std::vector<ReferredAccount> readReferred(const Rows& q) {
    std::vector<ReferredAccount> out;
    for (int i = 0; i < q.size(); ++i)
        out.push_back({q.i64(i, 0), q.text(i, 1), q.text(i, 2), q.i64(i, 3), q.real(i, 4)});
    return out;
}

}  // namespace

CreateResult PostgresStorage::createAccount(const NewAccount& a, std::int64_t now, std::int64_t& id) {
    CreateResult result = CreateResult::Created;
    try {
        transaction([&](Connection& c) {
            result = [&] {
                if (!c.run("SELECT 1 FROM accounts WHERE lower(email) = lower($1)", a.email).empty())
                    return CreateResult::EmailTaken;
                std::int64_t referrer = 0;
                if (!a.inviteCode.empty()) {
                    auto rows = c.run("SELECT id FROM accounts WHERE ref_code = $1", a.inviteCode);
                    if (rows.empty()) return CreateResult::UnknownInvite;
                    referrer = rows.i64(0, 0);
                }
                if (!c.run("SELECT 1 FROM accounts WHERE ref_code = $1 OR address = $2", a.refCode, a.address).empty())
                    return CreateResult::CodeTaken;
                auto rows = c.run(
                    "INSERT INTO accounts (email, name, password_hash, guest, verified_at, created_at, updated_at, "
                    "ref_code, address, referrer_id, counters_day, deder_at) "
                    "VALUES ($1, $2, $3, $4, $5, $6, $6, $7, $8, NULLIF($9::bigint, 0), $10, $6) RETURNING id",
                    a.email, a.name, a.passwordHash, a.guest ? 1 : 0, a.verified ? now : std::int64_t{0}, now,
                    a.refCode, a.address, referrer, now / 86400);
                id = rows.i64(0, 0);
                return CreateResult::Created;
            }();
        });
    } catch (const PgError& e) {
        // Another process took the e-mail or the code between the checks and the insert.
        if (!e.uniqueViolation()) throw;
        return e.constraint == "accounts_email" ? CreateResult::EmailTaken : CreateResult::CodeTaken;
    }
    return result;
}

std::optional<Account> PostgresStorage::accountByEmail(const std::string& email) {
    auto c = lease();
    auto rows = c->run(kSelectByEmail.c_str(), email);
    if (rows.empty()) return std::nullopt;
    return readAccount(rows);
}

std::optional<Account> PostgresStorage::accountById(std::int64_t id) {
    auto c = lease();
    auto rows = c->run(kSelectById, id);
    if (rows.empty()) return std::nullopt;
    return readAccount(rows);
}

std::optional<Account> PostgresStorage::accountByAddress(const std::string& address) {
    auto c = lease();
    auto rows = c->run(kSelectByAddress.c_str(), address);
    if (rows.empty()) return std::nullopt;
    return readAccount(rows);
}

std::optional<Account> PostgresStorage::accountForDay(std::int64_t id, std::int64_t day, const DailyCounters& fresh) {
    auto c = lease();
    // One statement, so a racing reset of the same day happens only once.
    c->run(
        "UPDATE accounts SET free_spin = $2, xcoin_spin = $3, free_gold = $4, counters_day = $5, spins_credited = 0, "
        "deder_draws = 0 WHERE id = $1 AND counters_day < $5",
        id, fresh.freeSpin, fresh.xcoinSpin, fresh.freeGold, day);
    auto rows = c->run(kSelectById, id);
    if (rows.empty()) return std::nullopt;
    return readAccount(rows);
}

GuestUpdateResult PostgresStorage::bindGuest(std::int64_t id, const std::string& email, const std::string& name,
                                             const std::string& passwordHash, bool verified, std::int64_t now) {
    GuestUpdateResult result = GuestUpdateResult::Done;
    try {
        transaction([&](Connection& c) {
            result = [&] {
                auto guest = c.run("SELECT guest FROM accounts WHERE id = $1 FOR UPDATE", id);
                if (guest.empty() || guest.i64(0, 0) == 0) return GuestUpdateResult::NotGuest;
                if (!c.run("SELECT 1 FROM accounts WHERE lower(email) = lower($1) AND id <> $2", email, id).empty())
                    return GuestUpdateResult::EmailTaken;
                c.run(
                    "UPDATE accounts SET email = $2, name = $3, password_hash = $4, guest = 0, verified_at = $5, "
                    "updated_at = $6 WHERE id = $1",
                    id, email, name, passwordHash, verified ? now : std::int64_t{0}, now);
                return GuestUpdateResult::Done;
            }();
        });
    } catch (const PgError& e) {
        if (!e.uniqueViolation()) throw;
        return GuestUpdateResult::EmailTaken;
    }
    return result;
}

void PostgresStorage::setPasswordHash(std::int64_t id, const std::string& passwordHash, std::int64_t now) {
    lease()->run("UPDATE accounts SET password_hash = $2, updated_at = $3 WHERE id = $1", id, passwordHash, now);
}

namespace {
// The account's book with its gifts; `lock` takes the account's row for the write that follows.
std::optional<AccountBook> readBook(PostgresStorage::Connection& c, std::int64_t id, std::int64_t now,
                                    const LedgerRules& rules, bool lock) {
    static const std::string kSelect = "SELECT " + book_columns::list() + " FROM accounts WHERE id = $1";
    static const std::string kLocked = kSelect + " FOR NO KEY UPDATE";
    auto rows = c.run((lock ? kLocked : kSelect).c_str(), id);
    if (rows.empty()) return std::nullopt;
    auto book = book_columns::read([&](int i) { return rows.real(0, i); }, [&](int i) { return rows.i64(0, i); });
    auto gifts = c.run(
        "SELECT level, granted_at, expires_at FROM vip_gifts WHERE account_id = $1 AND expires_at > $2 ORDER BY id", id,
        book_columns::spentBefore(book, now, rules));
    for (int i = 0; i < gifts.size(); ++i)
        book.gifts.push_back({static_cast<std::int32_t>(gifts.i64(i, 0)), gifts.i64(i, 1), gifts.i64(i, 2)});
    return book;
}
}  // namespace

std::optional<AccountBook> PostgresStorage::book(std::int64_t id, std::int64_t now, const LedgerRules& rules) {
    auto c = lease();
    return readBook(*c, id, now, rules, false);
}

namespace {
// One row of the account's journal, unless the change moved nothing.
void addToJournal(PostgresStorage::Connection& c, std::int64_t account, std::int64_t now, BookReason reason,
                  std::int64_t other, const BookMoney& change) {
    static const std::string kInsert = journalInsert('$');
    if (change.empty()) return;
    withMoney(change,
              [&](const auto&... m) { c.run(kInsert.c_str(), account, now, static_cast<int>(reason), other, m...); });
}
}  // namespace

bool PostgresStorage::changeBook(std::int64_t id, std::int64_t now, const LedgerRules& rules, BookReason reason,
                                 const std::function<bool(AccountBook&)>& change) {
    static const std::string kUpdate = book_columns::update('$');
    bool found = false;
    transaction([&](Connection& c) {
        // The account's row is locked: the changes of one account's book, from any process, take turns.
        auto book = readBook(c, id, now, rules, true);
        found = book.has_value();
        if (!book) return;
        const BookMoney before = moneyOf(*book);
        const bool bonusBefore = book->bonusGiven;
        if (!change(*book)) return;
        book_columns::withValues(id, *book, [&](const auto&... values) { c.run(kUpdate.c_str(), values...); });
        addToJournal(c, id, now, journalReason(reason, bonusBefore, book->bonusGiven), 0, moneyOf(*book) - before);
        for (const auto& g : book->newGifts)
            c.run("INSERT INTO vip_gifts (account_id, level, granted_at, expires_at) VALUES ($1, $2, $3, $4)", id,
                  g.level, g.grantedAt, g.expiresAt);
        const std::int64_t spent = book_columns::spentBefore(*book, now, rules);
        if (std::any_of(book->gifts.begin(), book->gifts.end(), [&](const VipGift& g) { return g.expiresAt <= spent; }))
            c.run("DELETE FROM vip_gifts WHERE account_id = $1 AND expires_at <= $2", id, spent);
    });
    return found;
}

void PostgresStorage::createSession(const std::string& tokenHash, std::int64_t accountId, SessionKind kind,
                                    std::int64_t now, std::int64_t staleBefore, const std::string& replaces, int keep) {
    transaction([&](Connection& c) {
        c.run("DELETE FROM sessions WHERE last_used < $1", staleBefore);
        if (!replaces.empty())
            c.run("DELETE FROM sessions WHERE token_hash = $1 AND account_id = $2", Bytes{replaces}, accountId);
        // The account's rows are locked first, so two logins at once cannot both keep too many.
        if (keep > 0) {
            c.run("SELECT 1 FROM accounts WHERE id = $1 FOR UPDATE", accountId);
            c.run(
                "DELETE FROM sessions WHERE account_id = $1 AND kind = $2 AND token_hash NOT IN "
                "(SELECT token_hash FROM sessions WHERE account_id = $1 AND kind = $2 "
                "ORDER BY created_at DESC, last_used DESC LIMIT $3)",
                accountId, static_cast<int>(kind), keep - 1);
        }
        c.run("INSERT INTO sessions (token_hash, account_id, kind, created_at, last_used) VALUES ($1, $2, $3, $4, $4)",
              Bytes{tokenHash}, accountId, static_cast<int>(kind), now);
    });
}

std::optional<std::int64_t> PostgresStorage::useSession(const std::string& tokenHash, SessionKind kind,
                                                        std::int64_t now, std::int64_t idleSeconds) {
    auto c = lease();
    auto rows = c->run("SELECT account_id, last_used FROM sessions WHERE token_hash = $1 AND kind = $2",
                       Bytes{tokenHash}, static_cast<int>(kind));
    if (rows.empty()) return std::nullopt;
    const std::int64_t account = rows.i64(0, 0), lastUsed = rows.i64(0, 1);
    if (now - lastUsed > idleSeconds) {
        c->run("DELETE FROM sessions WHERE token_hash = $1", Bytes{tokenHash});
        return std::nullopt;
    }
    // Recording every use would make each request a write; a minute's precision is enough.
    if (now - lastUsed >= 60) c->run("UPDATE sessions SET last_used = $2 WHERE token_hash = $1", Bytes{tokenHash}, now);
    return account;
}

void PostgresStorage::deleteSession(const std::string& tokenHash) {
    lease()->run("DELETE FROM sessions WHERE token_hash = $1", Bytes{tokenHash});
}

void PostgresStorage::endOtherSessions(std::int64_t accountId, const std::string& keepTokenHash) {
    lease()->run("DELETE FROM sessions WHERE account_id = $1 AND token_hash <> $2", accountId, Bytes{keepTokenHash});
}

void PostgresStorage::storeSave(std::int64_t accountId, const SavedGame& save, std::int64_t now, int keep) {
    transaction([&](Connection& c) {
        // The account's row is the queue: saves of one account, from any process, go in one at a time,
        // each numbered after the one before. The lock leaves other accounts' writes alone.
        if (c.run("SELECT 1 FROM accounts WHERE id = $1 FOR NO KEY UPDATE", accountId).empty())
            throw std::runtime_error("no such account");
        c.run("INSERT INTO saves (account_id, data, msg, version, saved_at) VALUES ($1, $2, $3, $4, $5)", accountId,
              save.data, save.msg, save.version, now);
        // The history is cut back to `keep` only once the slack is used up, so most saves delete nothing.
        const bool full = !c.run("SELECT 1 FROM saves WHERE account_id = $1 ORDER BY id DESC LIMIT 1 OFFSET $2",
                                 accountId, keep + kHistorySlack)
                               .empty();
        if (full)
            c.run(
                "DELETE FROM saves WHERE account_id = $1 AND id <= "
                "(SELECT id FROM saves WHERE account_id = $1 ORDER BY id DESC LIMIT 1 OFFSET $2)",
                accountId, keep);
    });
}

std::optional<SavedGame> PostgresStorage::latestSave(std::int64_t accountId) {
    auto saves = readSaves(
        lease()->run("SELECT data, msg, version FROM saves WHERE account_id = $1 ORDER BY id DESC LIMIT 1", accountId));
    if (saves.empty()) return std::nullopt;
    return saves.front();
}

std::vector<SavedGame> PostgresStorage::saveHistory(std::int64_t accountId, int limit) {
    return readSaves(lease()->run(
        "SELECT data, msg, version FROM saves WHERE account_id = $1 ORDER BY id DESC LIMIT $2", accountId, limit));
}

std::vector<std::int64_t> PostgresStorage::liveVipCars(std::int64_t now) {
    auto rows = lease()->run(
        "SELECT level, COUNT(*) FROM vip_gifts WHERE expires_at > $1 AND granted_at <= $1 AND level BETWEEN 31 AND 40 "
        "GROUP BY level",
        now);
    std::vector<std::int64_t> counts(10, 0);
    for (int i = 0; i < rows.size(); ++i) counts[static_cast<std::size_t>(rows.i64(i, 0) - 31)] = rows.i64(i, 1);
    return counts;
}

std::vector<TopRow> PostgresStorage::top(int limit) {
    auto rows = lease()->run("SELECT name, deder FROM accounts ORDER BY deder DESC, id LIMIT $1", limit);
    std::vector<TopRow> out;
    for (int i = 0; i < rows.size(); ++i) out.push_back({rows.text(i, 0), rows.real(i, 1)});
    return out;
}

TransferResult PostgresStorage::transfer(std::int64_t fromId, const std::string& toAddress, double amount,
                                         std::int64_t now) {
    TransferResult result = TransferResult::Done;
    transaction([&](Connection& c) {
        result = [&] {
            auto to = c.run("SELECT id FROM accounts WHERE address = $1", toAddress);
            if (to.empty()) return TransferResult::UnknownAddress;
            const std::int64_t toId = to.i64(0, 0);
            if (toId == fromId) return TransferResult::OwnAddress;
            // Both balances locked in one order, so two opposite transfers cannot wait on each other.
            auto both =
                c.run("SELECT id, deder, frozen FROM accounts WHERE id IN ($1, $2) ORDER BY id FOR NO KEY UPDATE",
                      fromId, toId);
            double balance = -1;
            bool senderFrozen = false, recipientFrozen = false;
            for (int i = 0; i < both.size(); ++i) {
                const bool frozen = both.i64(i, 2) != 0;
                if (both.i64(i, 0) == fromId) {
                    balance = both.real(i, 1);
                    senderFrozen = frozen;
                } else {
                    recipientFrozen = frozen;
                }
            }
            if (recipientFrozen) return TransferResult::RecipientFrozen;
            if (senderFrozen) return TransferResult::SenderFrozen;
            if (balance < amount) return TransferResult::NotEnough;
            c.run("UPDATE accounts SET deder = deder - $2, deder_out = deder_out + $2, updated_at = $3 WHERE id = $1",
                  fromId, amount, now);
            c.run(
                "UPDATE accounts SET deder = deder + $2, received = received + $2, deder_in = deder_in + $2, "
                "updated_at = $3 WHERE id = $1",
                toId, amount, now);
            c.run("INSERT INTO transfers (from_id, to_id, amount, created_at) VALUES ($1, $2, $3, $4)", fromId, toId,
                  amount, now);
            addToJournal(c, fromId, now, BookReason::TransferSent, toId, {-amount, 0, 0, 0, 0, amount});
            addToJournal(c, toId, now, BookReason::TransferReceived, fromId, {amount, 0, 0, 0, amount, 0});
            c.run(kAddReceiptNotice, toId, amount);
            return TransferResult::Done;
        }();
    });
    return result;
}

// Both lock the account's row first, as a transfer to it does: its notices are then written one at a time.
ReceiptNotice PostgresStorage::takeReceived(std::int64_t accountId) {
    ReceiptNotice notice;
    transaction([&](Connection& c) {
        notice = {};
        auto rows = c.run("SELECT received FROM accounts WHERE id = $1 FOR NO KEY UPDATE", accountId);
        if (rows.empty()) return;
        if (rows.real(0, 0) != 0) c.run("UPDATE accounts SET received = 0 WHERE id = $1", accountId);
        c.run("UPDATE receipt_notices SET offered = 1 WHERE account_id = $1 AND offered = 0", accountId);
        auto sum =
            c.run("SELECT COALESCE(SUM(amount), 0), COALESCE(MAX(id), 0) FROM receipt_notices WHERE account_id = $1",
                  accountId);
        notice = {sum.real(0, 0), sum.i64(0, 1)};
    });
    return notice;
}

double PostgresStorage::acknowledgeReceipts(std::int64_t accountId, std::int64_t key) {
    double amount = 0;
    transaction([&](Connection& c) {
        amount = 0;
        if (c.run("SELECT 1 FROM accounts WHERE id = $1 FOR NO KEY UPDATE", accountId).empty()) return;
        if (c.run("SELECT 1 FROM receipt_notices WHERE id = $2 AND account_id = $1 AND offered = 1", accountId, key)
                .empty())
            return;
        auto sum = c.run(
            "SELECT COALESCE(SUM(amount), 0) FROM receipt_notices WHERE account_id = $1 AND id <= $2 AND offered = 1",
            accountId, key);
        amount = sum.real(0, 0);
        c.run("DELETE FROM receipt_notices WHERE account_id = $1 AND id <= $2 AND offered = 1", accountId, key);
    });
    return amount;
}

namespace {
void payReferralBonus(PostgresStorage::Connection& c, std::int64_t to, std::int64_t from, double amount,
                      std::int64_t now) {
    c.run("UPDATE accounts SET deder = deder + $2, received = received + $2, deder_in = deder_in + $2 WHERE id = $1",
          to, amount);
    c.run(kAddReceiptNotice, to, amount);
    addToJournal(c, to, now, BookReason::ReferralBonus, from, {amount, 0, 0, 0, amount, 0});
}
}  // namespace

bool PostgresStorage::reportReferralLevel(std::int64_t accountId, double tier1Bonus, double tier2Bonus,
                                          std::int64_t now) {
    bool first = false;
    transaction([&](Connection& c) {
        first = false;
        auto rows = c.run(
            "SELECT level_reported, COALESCE(referrer_id, 0) FROM accounts WHERE id = $1 FOR NO KEY UPDATE", accountId);
        if (rows.empty() || rows.i64(0, 0) != 0) return;
        const std::int64_t tier1 = rows.i64(0, 1);
        c.run("UPDATE accounts SET level_reported = 1 WHERE id = $1", accountId);
        std::int64_t tier2 = 0;
        if (tier1 != 0) {
            auto up = c.run("SELECT COALESCE(referrer_id, 0) FROM accounts WHERE id = $1", tier1);
            if (!up.empty()) tier2 = up.i64(0, 0);
        }
        auto credit = [&](std::int64_t to, int tier, double amount) {
            if (to == 0 || amount <= 0) return;
            // Locked, so a freeze or a thaw at the same time comes wholly before or after.
            auto found = c.run("SELECT frozen FROM accounts WHERE id = $1 FOR NO KEY UPDATE", to);
            const bool frozen = !found.empty() && found.i64(0, 0) != 0;
            if (!frozen) payReferralBonus(c, to, accountId, amount, now);
            c.run(
                "INSERT INTO credits (account_id, source_id, tier, amount, created_at, held) "
                "VALUES ($1, $2, $3, $4, $5, $6)",
                to, accountId, tier, amount, now, frozen ? 1 : 0);
        };
        credit(tier1, 1, tier1Bonus);
        credit(tier2, 2, tier2Bonus);
        first = true;
    });
    return first;
}

std::vector<ReferredAccount> PostgresStorage::referredTier1(std::int64_t accountId) {
    return readReferred(
        lease()->run("SELECT a.id, a.name, a.email, a.referrer_id, "
                     "(SELECT COALESCE(SUM(amount), 0) FROM credits WHERE account_id = $1 AND source_id = a.id AND "
                     "held = 0) "
                     "FROM accounts a WHERE a.referrer_id = $1 ORDER BY a.id",
                     accountId));
}

std::vector<ReferredAccount> PostgresStorage::referredTier2(std::int64_t accountId) {
    return readReferred(
        lease()->run("SELECT a.id, a.name, a.email, a.referrer_id, "
                     "(SELECT COALESCE(SUM(amount), 0) FROM credits WHERE account_id = $1 AND source_id = a.id AND "
                     "held = 0) "
                     "FROM accounts a JOIN accounts p ON a.referrer_id = p.id WHERE p.referrer_id = $1 ORDER BY a.id",
                     accountId));
}

bool PostgresStorage::countEvent(const std::string& key, std::int64_t now, std::int64_t window, int limit) {
    std::int64_t count = 0;
    transaction([&](Connection& c) {
        // Old windows of every key go as well, so the table stays small.
        c.run("DELETE FROM rate_events WHERE window_start <= $1", now - std::max<std::int64_t>(window, 86400));
        // One statement: processes counting the same key at once each add their own one.
        auto rows = c.run(
            "INSERT INTO rate_events AS r (key, window_start, count) VALUES ($1, $2, 1) ON CONFLICT (key) DO UPDATE "
            "SET count = CASE WHEN r.window_start <= $2 - $3::bigint THEN 1 ELSE r.count + 1 END, "
            "window_start = CASE WHEN r.window_start <= $2 - $3::bigint THEN $2 ELSE r.window_start END "
            "RETURNING count",
            key, now, window);
        count = rows.i64(0, 0);
    });
    return count <= limit;
}

int PostgresStorage::eventCount(const std::string& key, std::int64_t now, std::int64_t window) {
    auto rows = lease()->run("SELECT count FROM rate_events WHERE key = $1 AND window_start > $2::bigint - $3::bigint",
                             key, now, window);
    return rows.empty() ? 0 : static_cast<int>(rows.i64(0, 0));
}

bool PostgresStorage::limitReached(const std::string& key, std::int64_t now, std::int64_t window, int limit) {
    return eventCount(key, now, window) >= limit;
}

void PostgresStorage::clearEvents(const std::string& key) {
    lease()->run("DELETE FROM rate_events WHERE key = $1", key);
}

RequestClaim PostgresStorage::claimRequest(const RequestTicket& ticket, std::int64_t now, std::int64_t keepSeconds,
                                           int perOwner, std::string& answer) {
    holdInstanceLock();
    const std::int64_t mine = instance_;
    RequestClaim result = RequestClaim::Mine;
    transaction([&](Connection& c) {
        c.run("DELETE FROM request_answers WHERE at < $1", now - keepSeconds);
        c.run(
            "DELETE FROM request_answers WHERE owner = $1 AND done = 1 AND id <= "
            "(SELECT id FROM request_answers WHERE owner = $1 ORDER BY id DESC LIMIT 1 OFFSET $2)",
            ticket.owner, perOwner);
        // Inserting is claiming: of two processes, the one whose row goes in runs the request.
        // A row given up between the insert and the look is claimed on the next round.
        for (int round = 0;; ++round) {
            if (!c.run("INSERT INTO request_answers (request, owner, body, instance, at) VALUES ($1, $2, $3, $4, $5) "
                       "ON CONFLICT (request) DO NOTHING RETURNING id",
                       Bytes{ticket.id}, ticket.owner, Bytes{ticket.body}, mine, now)
                     .empty()) {
                result = RequestClaim::Mine;
                return;
            }
            auto rows =
                c.run("SELECT body = $2, done, answer, instance, at FROM request_answers WHERE request = $1 FOR UPDATE",
                      Bytes{ticket.id}, Bytes{ticket.body});
            if (rows.empty()) {
                if (round < 3) continue;
                result = RequestClaim::Running;
                return;
            }
            if (rows.text(0, 0) != "t") {
                result = RequestClaim::OtherRequest;
                return;
            }
            if (rows.i64(0, 1) != 0) {
                answer = rows.bytes(0, 2);
                result = RequestClaim::Answered;
                return;
            }
            const std::int64_t owner = rows.i64(0, 3);
            // Taking the owner's lock for this transaction succeeds only when nobody holds it.
            const bool alive =
                owner == mine ||
                c.run("SELECT pg_try_advisory_xact_lock($1, $2::integer)", kInstanceLocks, owner).text(0, 0) != "t";
            if (alive && now - rows.i64(0, 4) <= kClaimTimeoutSeconds) {
                result = RequestClaim::Running;
                return;
            }
            c.run("UPDATE request_answers SET instance = $2, at = $3 WHERE request = $1", Bytes{ticket.id}, mine, now);
            result = RequestClaim::Mine;
            return;
        }
    });
    return result;
}

void PostgresStorage::answerRequest(const std::string& id, const std::string& answer) {
    lease()->run("UPDATE request_answers SET done = 1, answer = $2 WHERE request = $1 AND done = 0", Bytes{id},
                 Bytes{answer});
}

void PostgresStorage::dropRequest(const std::string& id) {
    lease()->run("DELETE FROM request_answers WHERE request = $1 AND done = 0 AND instance = $2", Bytes{id},
                 instance_.load());
}

std::int64_t PostgresStorage::rankOf(std::int64_t accountId) {
    // Those ahead in top()'s order (more DEder, or as much and older).
    auto rows = lease()->run(
        "SELECT 1 + (SELECT COUNT(*) FROM accounts o WHERE o.deder > a.deder OR (o.deder = a.deder AND o.id < a.id)) "
        "FROM accounts a WHERE a.id = $1",
        accountId);
    return rows.empty() ? 0 : rows.i64(0, 0);
}

std::int64_t PostgresStorage::liveSessions(std::int64_t usedSince) {
    auto c = lease();
    auto rows = c->run("SELECT count(*) FROM sessions WHERE kind = 0 AND last_used >= $1", usedSince);
    return rows.i64(0, 0);
}

AccountJournal PostgresStorage::journal(std::int64_t id) {
    static const std::string kSelect = "SELECT at, reason, COALESCE(other_id, 0), " + journalColumnList() +
                                       " FROM book_journal WHERE account_id = $1 ORDER BY id";
    auto c = lease();
    AccountJournal out;
    auto rows = c->run(kSelect.c_str(), id);
    for (int i = 0; i < rows.size(); ++i)
        out.entries.push_back({rows.i64(i, 0), static_cast<BookReason>(rows.i64(i, 1)), rows.i64(i, 2),
                               readMoney([&](int k) { return rows.real(i, 3 + k); })});
    out.heldBonuses =
        c->run("SELECT COALESCE(SUM(amount), 0) FROM credits WHERE account_id = $1 AND held = 1", id).real(0, 0);
    return out;
}

bool PostgresStorage::setFrozen(std::int64_t id, bool frozen, std::int64_t now) {
    bool found = false;
    transaction([&](Connection& c) {
        found = !c.run("UPDATE accounts SET frozen = $2 WHERE id = $1 RETURNING id", id, frozen ? 1 : 0).empty();
        if (!found || frozen) return;
        auto held =
            c.run("UPDATE credits SET held = 0 WHERE account_id = $1 AND held = 1 RETURNING source_id, amount, id", id);
        std::vector<std::pair<std::int64_t, int>> order;  // paid in the order they fell due
        for (int i = 0; i < held.size(); ++i) order.emplace_back(held.i64(i, 2), i);
        std::sort(order.begin(), order.end());
        for (const auto& o : order) payReferralBonus(c, id, held.i64(o.second, 0), held.real(o.second, 1), now);
    });
    return found;
}

// ---- mail ----

bool PostgresStorage::queueMail(std::int64_t accountId, MailPurpose purpose, std::int64_t now) {
    return !lease()
                ->run(
                    "INSERT INTO mail_queue (account_id, purpose, created_at, next_attempt) VALUES ($1, $2, $3, $3) "
                    "ON CONFLICT (account_id, purpose) DO NOTHING RETURNING id",
                    accountId, static_cast<int>(purpose), now)
                .empty();
}

std::optional<QueuedMail> PostgresStorage::claimMail(std::int64_t now, std::int64_t holdUntil) {
    // One statement: of the processes that send, each takes another row.
    auto rows = lease()->run(
        "UPDATE mail_queue SET next_attempt = $2, attempts = attempts + 1 WHERE id = "
        "(SELECT id FROM mail_queue WHERE next_attempt <= $1 ORDER BY next_attempt, id LIMIT 1 FOR UPDATE SKIP LOCKED) "
        "RETURNING id, account_id, purpose, created_at, attempts - 1",
        now, holdUntil);
    if (rows.empty()) return std::nullopt;
    return QueuedMail{rows.i64(0, 0), rows.i64(0, 1), static_cast<MailPurpose>(rows.i64(0, 2)), rows.i64(0, 3),
                      static_cast<std::int32_t>(rows.i64(0, 4))};
}

void PostgresStorage::finishMail(std::int64_t id) { lease()->run("DELETE FROM mail_queue WHERE id = $1", id); }

void PostgresStorage::retryMail(std::int64_t id, std::int64_t at) {
    lease()->run("UPDATE mail_queue SET next_attempt = $2 WHERE id = $1", id, at);
}

void PostgresStorage::storeMailToken(const std::string& tokenHash, std::int64_t accountId, MailPurpose purpose,
                                     std::int64_t expiresAt, std::int64_t now) {
    transaction([&](Connection& c) {
        c.run("DELETE FROM mail_tokens WHERE expires_at <= $1", now);
        c.run("INSERT INTO mail_tokens (token_hash, account_id, purpose, expires_at) VALUES ($1, $2, $3, $4)",
              Bytes{tokenHash}, accountId, static_cast<int>(purpose), expiresAt);
    });
}

std::optional<std::int64_t> PostgresStorage::mailTokenAccount(const std::string& tokenHash, MailPurpose purpose,
                                                              std::int64_t now) {
    auto rows =
        lease()->run("SELECT account_id FROM mail_tokens WHERE token_hash = $1 AND purpose = $2 AND expires_at > $3",
                     Bytes{tokenHash}, static_cast<int>(purpose), now);
    if (rows.empty()) return std::nullopt;
    return rows.i64(0, 0);
}

std::optional<std::int64_t> PostgresStorage::useMailToken(const std::string& tokenHash, MailPurpose purpose,
                                                          std::int64_t now, const std::string& passwordHash) {
    std::optional<std::int64_t> account;
    transaction([&](Connection& c) {
        account.reset();
        // Deleting is spending: of two uses at once, one finds the row.
        auto rows = c.run(
            "DELETE FROM mail_tokens WHERE token_hash = $1 AND purpose = $2 AND expires_at > $3 RETURNING account_id",
            Bytes{tokenHash}, static_cast<int>(purpose), now);
        if (rows.empty()) return;
        account = rows.i64(0, 0);
        c.run("DELETE FROM mail_tokens WHERE account_id = $1 AND purpose = $2", *account, static_cast<int>(purpose));
        // Either link proves the mailbox is the player's: the address counts as confirmed.
        c.run("UPDATE accounts SET verified_at = $2, updated_at = $2 WHERE id = $1 AND verified_at = 0", *account, now);
        if (purpose == MailPurpose::Reset) {
            c.run("UPDATE accounts SET password_hash = $2, updated_at = $3 WHERE id = $1", *account, passwordHash, now);
            c.run("DELETE FROM sessions WHERE account_id = $1", *account);
        }
    });
    return account;
}

}  // namespace backend
