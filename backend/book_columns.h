#pragma once
// Where an account's book (deder_ledger.h) lives in the accounts table, the
// same for both storages: the columns in one order, read and written in it.
#include <array>
#include <string>

#include "backend/deder_ledger.h"

namespace backend::book_columns {

// spins_credited holds the advert draws of the day, spin_tickets the "one more spin" prizes not drawn.
inline constexpr std::array<const char*, 27> kNames{
    "deder",      "received",    "deder_credit", "deder_at",       "deder_earned", "deder_spent",  "deder_in",
    "deder_out",  "deder_bonus", "deder_wanted", "created_at",     "exp_believed", "exp_at",       "free_spin",
    "xcoin_spin", "free_gold",   "counters_day", "spins_credited", "spin_tickets", "merge_budget", "merge_at",
    "vip_logged", "exp_claimed", "deder_draws",  "spin_key",       "spin_segment", "spin_prize"};

static_assert([] {
    for (const char* n : kNames)
        if (n == nullptr) return false;
    return true;
}());

// "deder, received, …"
inline std::string list() {
    std::string out;
    for (const char* n : kNames) out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}

// "UPDATE accounts SET deder = ?2, … WHERE id = ?1" with the storage's mark for parameters ('?' or '$').
// created_at is never written.
inline std::string update(char mark) {
    std::string out = "UPDATE accounts SET ";
    int n = 2;
    for (const char* name : kNames) {
        if (std::string(name) == "created_at") continue;
        if (n > 2) out += ", ";
        out += std::string(name) + " = " + mark + std::to_string(n++);
    }
    return out + " WHERE id = " + mark + "1";
}

// The book from a row read with list(): `real(i)` and `integer(i)` read column i.
template <class Real, class Integer>
AccountBook read(Real real, Integer integer) {
    AccountBook b;
    b.balance = real(0);
    b.pending = real(1);
    b.credit = real(2);
    b.accruedAt = integer(3);
    b.earned = real(4);
    b.spent = real(5);
    b.in = real(6);
    b.out = real(7);
    b.bonusGiven = integer(8) != 0;
    b.wanted = real(9);
    b.createdAt = integer(10);
    b.believedExp = integer(11);
    b.expAt = integer(12);
    b.counters = {static_cast<std::int32_t>(integer(13)), static_cast<std::int32_t>(integer(14)),
                  static_cast<std::int32_t>(integer(15))};
    b.countersDay = integer(16);
    b.advertDraws = static_cast<std::int32_t>(integer(17));
    b.freeDraws = static_cast<std::int32_t>(integer(18));
    b.mergeBudget = real(19);
    b.mergeAt = integer(20);
    b.ungrantedLogged = integer(21) != 0;
    b.claimedExp = integer(22);
    b.dederDraws = static_cast<std::int32_t>(integer(23));
    b.spinKey = integer(24);
    b.spinSegment = static_cast<std::int32_t>(integer(25));
    b.spinPrize = real(26);
    return b;
}

// Calls `f(id, values…)` with the values in the order of update().
template <class F>
void withValues(std::int64_t id, const AccountBook& b, F f) {
    f(id, b.balance, b.pending, b.credit, b.accruedAt, b.earned, b.spent, b.in, b.out,
      std::int64_t{b.bonusGiven ? 1 : 0}, b.wanted, b.believedExp, b.expAt, b.counters.freeSpin, b.counters.xcoinSpin,
      b.counters.freeGold, b.countersDay, b.advertDraws, b.freeDraws, b.mergeBudget, b.mergeAt,
      std::int64_t{b.ungrantedLogged ? 1 : 0}, b.claimedExp, b.dederDraws, b.spinKey, b.spinSegment, b.spinPrize);
}

// Gifts fully paid and past matching any saved car: the ones a write may drop.
inline std::int64_t spentBefore(const AccountBook& b, std::int64_t now, const LedgerRules& rules) {
    return std::min(b.accruedAt, now - rules.matchSlackSeconds);
}

}  // namespace backend::book_columns
