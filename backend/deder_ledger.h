#pragma once
// The server's own account of a DEder balance. The game reports its balance
// with every save; the server accepts a report only as far as the account
// could have earned it since the last one, so a report computed before a
// transfer, or simply made up, cannot mint DEder.
#include <cstdint>

namespace backend {

struct LedgerRules {
    double perCarSecond = 0.00009;    // what one VIP car earns
    double levelBonus = 5;            // the one bonus for reaching level 6
    double perSpin = 2;               // a spin pays at most 1, and may win one more spin
    std::int64_t graceSeconds = 120;  // earnings a report may run ahead of the server's clock
};

struct LedgerState {
    double balance = 0;  // the server's balance, with the receipts the game has not taken yet
    double pending = 0;  // received by transfer or referral and not yet taken by the game
    double credit = 0;   // earned and not yet reported; below zero while a report ran ahead
    std::int64_t reportedAt = 0;
    std::int32_t cars = 0;  // VIP cars of the account when it last reported
    bool bonusGiven = false;
};

struct LedgerOutcome {
    LedgerState next;
    bool clamped = false;
};

// One `updatexcoin` report of `reported` at `now`, with `carsNow` VIP cars in
// the latest save. A decrease is always taken (spins cost DEder) and its
// amount may be reported back later; an increase is taken up to the credit.
LedgerOutcome applyDederReport(const LedgerState& state, double reported, std::int32_t carsNow, std::int64_t now,
                               const LedgerRules& rules);

// What spins reported through the daily counters add to the credit: only
// decreases count, and no more spins a day than the counters allow.
struct SpinCredit {
    std::int32_t spins = 0;  // spins to credit now
    double amount = 0;
};
SpinCredit spinCredit(std::int32_t oldFree, std::int32_t oldDeder, std::int32_t newFree, std::int32_t newDeder,
                      std::int32_t creditedToday, std::int32_t spinsPerDay, const LedgerRules& rules);

}  // namespace backend
