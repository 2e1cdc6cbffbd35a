#pragma once
// Every change of an account's DEder book leaves one row in its journal, in the
// change's own write: what each money column of the book moved by, why, when by
// the server's clock, and the other account of a transfer or a referral bonus.
// The rows only ever go in; over an account they sum to its book.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "backend/deder_ledger.h"

namespace backend {

// Stored as its number: never renumber, only add.
enum class BookReason : std::int32_t {
    Opening = 0,  // the book as it stood when the journal began
    Report = 1,   // a balance report (updatexcoin)
    Counters = 2,
    Merge = 3,
    Save = 4,
    LevelBonus = 5,
    TransferSent = 6,
    TransferReceived = 7,
    ReferralBonus = 8,
    Spin = 9,  // a lucky spin the server drew: its price and its prize
};
inline constexpr int kBookReasons = 10;
const char* reasonName(BookReason reason);

// The columns of a book that make its balance (balance == earned - credit + in - out - spent),
// or what a change moved them by. What the game has not yet been told of (`pending`) moves no
// money and is left out.
struct BookMoney {
    double balance = 0, credit = 0, earned = 0, spent = 0, in = 0, out = 0;

    bool empty() const;
    BookMoney& operator+=(const BookMoney& o);
    BookMoney operator-(const BookMoney& o) const;
};
BookMoney moneyOf(const AccountBook& book);

// The journal's columns, named as the accounts' columns they follow, in BookMoney's order.
inline constexpr std::array<const char*, 6> kJournalColumns{"deder",       "deder_credit", "deder_earned",
                                                            "deder_spent", "deder_in",     "deder_out"};
template <class F>
void withMoney(const BookMoney& m, F f) {
    f(m.balance, m.credit, m.earned, m.spent, m.in, m.out);
}
template <class Real>
BookMoney readMoney(Real real) {
    return {real(0), real(1), real(2), real(3), real(4), real(5)};
}

// "deder, received, …": the journal's money columns.
std::string journalColumnList();
// The insert of one row (account, at, reason, other account, then the money columns) with the
// storage's mark for parameters ('?' or '$'). Zeros and "no other account" go in as NULL, which
// takes no room in a row.
std::string journalInsert(char mark);

// Why a book changed as the journal says it: a save that paid the level-6 bonus says so.
BookReason journalReason(BookReason asked, bool bonusBefore, bool bonusAfter);

struct JournalEntry {
    std::int64_t at = 0;
    BookReason reason = BookReason::Opening;
    std::int64_t otherAccount = 0;  // of a transfer or a referral bonus; 0 for none
    BookMoney change;
};

// An account's journal, oldest first, with the referral bonuses held for it while it is frozen.
struct AccountJournal {
    std::vector<JournalEntry> entries;
    double heldBonuses = 0;
};

}  // namespace backend
