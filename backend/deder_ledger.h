#pragma once
// The server's own account of a DEder balance, and of the facts it is earned
// from. The game reports its balance with every save; the server accepts a
// report only as far as the account could have earned it from what the server
// saw itself: the VIP cars it granted, alive by its own clock; the spins its
// counters counted; the level-6 bonus at a level it believes. The invariant,
// the experience bound and how it was derived: backend/README.md.
#include <array>
#include <cstdint>
#include <vector>

namespace backend {

struct DailyCounters {
    std::int32_t freeSpin = 5;
    std::int32_t xcoinSpin = 5;
    std::int32_t freeGold = 10;
};

struct LedgerRules {
    double perCarSecond = 0.00009;    // what one VIP car earns
    double levelBonus = 5;            // the one bonus for reaching level 6
    double perSpin = 1;               // the wheel's largest DEder prize
    double spinCost = 0.5;            // a DEder spin's price
    std::int64_t graceSeconds = 120;  // earnings a report may run ahead of the server's clock
    // How long past its end a granted car still stands for a car of a save: the game ends
    // a car by the device's clock, which may run behind the server's.
    std::int64_t matchSlackSeconds = 86400;
    double experienceMargin = 2;  // the bounds below, times this
    double advertSeconds = 5;     // the shortest rewarded advert
    std::int32_t spinsPerDay = 10;
};

// One VIP car the server granted: after a merge, or for a spin it counted.
struct VipGift {
    std::int32_t level = 0;
    std::int64_t grantedAt = 0;  // server time, Unix seconds
    std::int64_t expiresAt = 0;
};

// Everything the ledger keeps for one account, read and written in one write.
// balance == earned - credit + in - out - spent always holds (README).
struct AccountBook {
    double balance = 0;          // the server's balance, with the receipts the game has not taken yet
    double pending = 0;          // received by transfer or referral and not yet taken by the game
    double credit = 0;           // earned and not yet reported; below zero while a report ran ahead
    std::int64_t accruedAt = 0;  // the cars' earnings are in `earned` up to here
    double earned = 0;           // everything the account was allowed: cars, spins, the bonus
    double spent = 0;            // DEder spins paid on the server
    double in = 0;               // receipts: transfers and referral bonuses
    double out = 0;              // transfers sent
    bool bonusGiven = false;
    double wanted = -1;  // a report cut short, taken again when more is allowed; -1: none

    std::int64_t createdAt = 0;
    std::int64_t believedExp = 0;  // of the experience saved, what honest play could have earned by expAt
    std::int64_t expAt = 0;
    std::int64_t claimedExp = 0;  // the experience of the latest save

    DailyCounters counters;
    std::int64_t countersDay = 0;
    std::int32_t spinsCounted = 0;  // spins counted on countersDay
    std::int32_t spinTickets = 0;   // counted spins whose car, if any, the server has not granted yet

    double mergeBudget = 0;  // merges that may draw a gift now
    std::int64_t mergeAt = 0;

    bool ungrantedLogged = false;

    std::vector<VipGift> gifts;     // the account's gifts still earning or matching saved cars
    std::vector<VipGift> newGifts;  // granted by this change, stored with it
};

struct LedgerOutcome {
    double balance = 0;
    bool clamped = false;
};

// ---- pure rules over a book; each returns what it did ----

// One `updatexcoin` report of `reported` at `now`. A decrease is always taken
// and may be reported back later; an increase up to what was allowed.
LedgerOutcome applyReport(AccountBook& book, double reported, std::int64_t now, const LedgerRules& rules);

// The counters the game reports after spending one. Only lowering is taken:
// refused (and nothing changes) when one is above the last value, or above
// the day's limit on a new day.
bool applyCounters(AccountBook& book, const DailyCounters& reported, std::int64_t day, const DailyCounters& fresh,
                   std::int64_t now, const LedgerRules& rules);

// One merge the game reports: whether honest play could have merged this
// often. Only such a merge may draw a gift.
bool countMerge(AccountBook& book, std::int64_t now, const LedgerRules& rules);
void grantGift(AccountBook& book, std::int32_t level, std::int64_t now);

// What a save claims that the ledger weighs.
struct SaveClaims {
    std::int32_t experience = 0;
    std::array<std::int32_t, 10> vipCars{};  // cars of levels 31..40 in the save
};
struct SaveSettlement {
    std::int32_t ungranted = 0;  // saved cars the server never granted
    bool firstUngranted = false;
    bool tookCutReport = false;  // a report cut before the save is now taken whole
};
SaveSettlement settleSave(AccountBook& book, const SaveClaims& claims, std::int64_t now, const LedgerRules& rules);

// Cars of each level 31..40 that the account's gifts stand for at `now`.
std::array<std::int32_t, 10> grantedCars(const AccountBook& book, std::int64_t now, const LedgerRules& rules);

// ---- experience ----
std::int32_t levelOf(std::int64_t experience);
// The highest car level an account with this experience can have merged into.
std::int32_t highestReachableCar(std::int64_t experience);
// The most experience, and the most merges, honest play can gain per second of real time.
double experiencePerSecond(std::int64_t experience, const LedgerRules& rules);
double mergesPerSecond(std::int64_t experience, const LedgerRules& rules);
double mergeBurst(const LedgerRules& rules);
// The experience the server believes at `now`: the latest save's, as far as honest play
// could have earned it. The server's clock counts whole seconds, so the second under
// way counts whole too: saves of one second are not held back.
std::int64_t believedExperience(const AccountBook& book, std::int64_t now, const LedgerRules& rules);
// The believed experience after `seconds` more of honest play, at most `claimed`.
std::int64_t believableExperience(std::int64_t believed, std::int64_t claimed, std::int64_t seconds,
                                  const LedgerRules& rules);

}  // namespace backend
