#pragma once
// The server's own account of a DEder balance, and of the facts it is earned
// from. The game reports its balance with every save; the server accepts a
// report only as far as the account could have earned it from what the server
// saw itself: the VIP cars it granted, alive by its own clock; the spin prizes
// it drew itself; the level-6 bonus at a level it believes. The invariant,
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
    double spinCost = 0.5;            // a DEder spin's price
    std::int64_t graceSeconds = 120;  // earnings a report may run ahead of the server's clock
    // How long past its end a granted car still stands for a car of a save: the game ends
    // a car by the device's clock, which may run behind the server's.
    std::int64_t matchSlackSeconds = 86400;
    double experienceMargin = 2;      // the bounds below, times this
    double advertSeconds = 5;         // the shortest rewarded advert
    std::int32_t freeDrawsKept = 10;  // "one more spin" prizes an account may hold undrawn
};

// One VIP car the server granted: after a merge, or a spin's prize it drew.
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
    double earned = 0;           // everything the account was allowed: cars, spin prizes, the bonus
    double spent = 0;            // DEder spins paid on the server
    double in = 0;               // receipts: transfers and referral bonuses
    double out = 0;              // transfers sent
    bool bonusGiven = false;
    double wanted = -1;  // a report cut short, taken again when more is allowed; -1: none

    std::int64_t createdAt = 0;
    std::int64_t believedExp = 0;  // of the experience saved, what honest play could have earned by expAt
    std::int64_t expAt = 0;
    std::int64_t claimedExp = 0;  // the experience of the latest save

    DailyCounters counters;  // as the game reported them: only ever lowered within a day
    std::int64_t countersDay = 0;
    std::int32_t advertDraws = 0;  // advert spins the server drew on countersDay
    std::int32_t dederDraws = 0;   // DEder spins the server drew (and was paid for) on countersDay
    std::int32_t freeDraws = 0;    // "one more spin" prizes not drawn yet
    // The last spin drawn: its request's key (a digest; 0: none) and what it drew, for the same key again.
    std::int64_t spinKey = 0;
    std::int32_t spinSegment = 0;
    double spinPrize = 0;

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
// the day's limit on a new day. Lowering pays, counts and draws nothing.
bool applyCounters(AccountBook& book, const DailyCounters& reported, std::int64_t day, const DailyCounters& fresh);

// ---- the lucky spin, drawn by the server ----
enum class SpinKind { Advert, DEder, OneMore };
// A draw made before the write (so that no draw holds the database): the segment 1..13,
// and the DEder prize that segment 12 pays.
struct SpinDraw {
    std::int32_t segment = 1;
    double deder = 0;
};
enum class SpinVerdict { Drawn, Repeated, NoSpinsLeft, NotEnoughDEder, NoFreeDraw };
struct SpinOutcome {
    SpinVerdict verdict = SpinVerdict::NoSpinsLeft;
    SpinDraw draw;  // what was drawn, now or for the same key before
};
// One spin of `kind`, counted on the server's own counters of `day` (an advert spin or a
// DEder spin at most as often as the day allows, a DEder spin paid here; a "one more spin"
// only after such a prize), credited with exactly `drawn`: a VIP car as a gift, DEder into
// the balance, another free draw. A request key (`key`, 0: none) seen for the last spin
// gets that spin's draw again and changes nothing.
SpinOutcome drawSpin(AccountBook& book, SpinKind kind, std::int64_t key, const SpinDraw& drawn, std::int64_t day,
                     const DailyCounters& fresh, std::int64_t now, const LedgerRules& rules);
// The counters the game may still show on `day`: its reports, and no more than the draws left.
DailyCounters countersLeft(const AccountBook& book, const DailyCounters& fresh);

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
// The most experience honest play can have earned in all by an account's age on the
// server's clock: the envelope of the fastest economy the balance tables allow.
std::int64_t experienceEnvelope(std::int64_t ageSeconds, const LedgerRules& rules);
// Both bounds: `seconds` since the base at the rate above, and the envelope at `ageSeconds`.
// Never below `believed`, never above `claimed` (unless `believed` is).
std::int64_t believableAtAge(std::int64_t believed, std::int64_t claimed, std::int64_t seconds, std::int64_t ageSeconds,
                             const LedgerRules& rules);

}  // namespace backend
