/*
 * Holds the money arithmetic and SQL text behind the journal. Subtracting an earlier moneyOf
 * snapshot from a later one gives a change, and += sums such changes. The functions keep no state
 * and never touch the database; journalInsert only builds the statement.
 */
#include "backend/book_journal.h"

namespace backend {

const char* reasonName(BookReason reason) {
    // Indexed by the stored number, so the order must follow BookReason.
    static constexpr const char* kNames[kBookReasons] = {
        "opening",       "balance report", "counters",          "merge",          "save",
        "level-6 bonus", "transfer sent",  "transfer received", "referral bonus", "lucky spin"};
    const auto i = static_cast<int>(reason);
    return i >= 0 && i < kBookReasons ? kNames[i] : "unknown";
}

bool BookMoney::empty() const {
    // The balance alone is not enough: car earnings raise earned and credit together and leave it
    // at 0.
    return balance == 0 && credit == 0 && earned == 0 && spent == 0 && in == 0 && out == 0;
}

BookMoney& BookMoney::operator+=(const BookMoney& o) {
    balance += o.balance;
    credit += o.credit;
    earned += o.earned;
    spent += o.spent;
    in += o.in;
    out += o.out;
    return *this;
}

BookMoney BookMoney::operator-(const BookMoney& o) const {
    return {balance - o.balance, credit - o.credit, earned - o.earned, spent - o.spent, in - o.in, out - o.out};
}

BookMoney moneyOf(const AccountBook& b) { return {b.balance, b.credit, b.earned, b.spent, b.in, b.out}; }

std::string journalColumnList() {
    std::string out;
    for (const char* n : kJournalColumns) out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}

std::string journalInsert(char mark) {
    // PostgreSQL types a parameter by what it meets first: NULLIF's zero would make it an integer.
    const bool typed = mark == '$';
    auto p = [&](int n) { return mark + std::to_string(n); };
    std::string values = p(1) + ", " + p(2) + ", " + p(3) + ", NULLIF(" + p(4) + (typed ? "::bigint" : "") + ", 0)";
    // Money parameters follow the four fixed ones: deder is number 5, deder_out number 10, so
    // values must be bound in kJournalColumns order.
    for (std::size_t i = 0; i < kJournalColumns.size(); ++i)
        values += ", NULLIF(" + p(static_cast<int>(i) + 5) + (typed ? "::double precision" : "") + ", 0)";
    return "INSERT INTO book_journal (account_id, at, reason, other_id, " + journalColumnList() + ") VALUES (" +
           values + ")";
}

BookReason journalReason(BookReason asked, bool bonusBefore, bool bonusAfter) {
    // Only the change from unpaid to paid overrides the asked reason; later saves keep theirs.
    return !bonusBefore && bonusAfter ? BookReason::LevelBonus : asked;
}

}  // namespace backend
