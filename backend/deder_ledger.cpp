#include "backend/deder_ledger.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "records/balance.h"

namespace backend {
namespace {

std::int64_t lifeOf(std::int32_t level) {
    return level >= 31 && level <= 40 ? balance::vipLifeTimeInSeconds[static_cast<std::size_t>(level - 31)] : 0;
}

// The cars' earnings from accruedAt up to now go into the book.
void accrue(AccountBook& book, std::int64_t now, const LedgerRules& rules) {
    if (now <= book.accruedAt) return;
    double carSeconds = 0;
    for (const auto& g : book.gifts) {
        const std::int64_t from = std::max(g.grantedAt, book.accruedAt);
        const std::int64_t to = std::min(g.expiresAt, now);
        if (to > from) carSeconds += static_cast<double>(to - from);
    }
    const double amount = carSeconds * rules.perCarSecond;
    book.earned += amount;
    book.credit += amount;
    book.accruedAt = now;
}

void allow(AccountBook& book, double amount) {
    book.earned += amount;
    book.credit += amount;
}

std::int32_t aliveAt(const AccountBook& book, std::int64_t now) {
    std::int32_t n = 0;
    for (const auto& g : book.gifts) n += g.grantedAt <= now && now < g.expiresAt ? 1 : 0;
    return n;
}

// ---- the experience bound (derived in backend/README.md) ----

// A drag lasts 12 frames of 1/60 s: no player merges faster than this.
constexpr double kMergesPerSecondByHand = 5;
// One car of level L brings at most 10 L + 20 through all the merges it takes part in; taken as 10 L + 30.
constexpr double carExperience(std::int32_t level) { return 10.0 * level + 30; }
// The cheapest car: level 1 at 100 x 4 gold (and more with every car bought): at most 30 experience
// for 400 gold, so no gold buys more than 0.1 experience a piece.
constexpr double kExperiencePerGold = 0.1;
constexpr double kCheapestCarGold = 400;
constexpr double kRoadCars = 10;
// Gold adverts and the spin's gold prize: ten each a day, 1500 seconds of the best car's production each.
constexpr double kPrizeGoldSecondsPerDay = 20.0 * 1500;

// The least experience with which the first car of each level 2..30 can exist: every unlock needs one more car
// of the level below, merged from the cheapest cars the shop then sells (level 1, or five below the best).
const std::array<std::int64_t, 31>& leastExperienceForCar() {
    static const std::array<std::int64_t, 31> table = [] {
        std::array<std::int64_t, 31> t{};
        for (std::int32_t k = 2; k <= 30; ++k) {
            const std::int32_t cheapest = std::max(1, k - 6);
            std::int64_t cost = 10 * k;  // the unlocking merge of two level k-1 cars
            for (std::int32_t j = cheapest; j <= k - 2; ++j) cost += (std::int64_t{1} << (k - 2 - j)) * (10 * j + 10);
            t[static_cast<std::size_t>(k)] = t[static_cast<std::size_t>(k - 1)] + cost;
        }
        return t;
    }();
    return table;
}

double bestCarGoldPerSecond(std::int64_t experience) {
    const auto level = highestReachableCar(experience);
    return std::max<double>(4, static_cast<double>(balance::carPowerTable[static_cast<std::size_t>(level - 1)]));
}

}  // namespace

LedgerOutcome applyReport(AccountBook& book, double reported, std::int64_t now, const LedgerRules& rules) {
    accrue(book, now, rules);
    LedgerOutcome out;
    // What the game's own balance should be. Below zero when receipts it has not taken were sent on:
    // it then has to earn them back before its reports count.
    const double visible = book.balance - book.pending;
    const double ahead = aliveAt(book, now) * rules.perCarSecond * static_cast<double>(rules.graceSeconds);
    // The game keeps its balance in single precision: a few of its rounding steps are not a gain.
    const double plausible = std::max(1.0, visible + book.credit + ahead);
    const double slack = ahead + 4 * std::ldexp(1.0, std::ilogb(plausible) - 23);
    double taken = reported - visible;
    // A game that shows the server's balance counts the receipts in it before it asks for their notice:
    // a report that holds them whole is taken as such, never as more, and they count as taken by the game.
    if (taken > book.credit + slack && book.pending > 0 && reported >= book.balance &&
        reported - book.balance <= book.credit + slack) {
        book.pending = 0;
        taken = reported - book.balance;
    }
    if (taken > 0 && taken > book.credit + slack) {
        // What ran ahead stays owed: later earnings pay it back before anything else is taken.
        taken = std::max(0.0, book.credit + slack);
        out.clamped = true;
    }
    book.balance += taken;
    book.credit -= taken;
    book.wanted = out.clamped ? reported : -1;
    out.balance = book.balance;
    return out;
}

bool applyCounters(AccountBook& book, const DailyCounters& reported, std::int64_t day, const DailyCounters& fresh,
                   std::int64_t now, const LedgerRules& rules) {
    if (day > book.countersDay) {
        book.counters = fresh;
        book.spinsCounted = 0;
        book.countersDay = day;
    }
    const DailyCounters& last = book.counters;
    if (reported.freeSpin > last.freeSpin || reported.xcoinSpin > last.xcoinSpin || reported.freeGold > last.freeGold)
        return false;
    accrue(book, now, rules);
    const std::int32_t freeSpins = last.freeSpin - reported.freeSpin;
    std::int32_t dederSpins = last.xcoinSpin - reported.xcoinSpin;
    // A DEder spin is paid here, as far as the balance (with what it may still take) covers it.
    const double visible = book.balance - book.pending;
    if (rules.spinCost > 0) {
        const double available = visible + std::max(0.0, book.credit);
        dederSpins = std::min<std::int32_t>(
            dederSpins, static_cast<std::int32_t>(std::floor(std::max(0.0, available) / rules.spinCost + 1e-9)));
    }
    const double cost = dederSpins * rules.spinCost;
    if (cost > visible) {
        const double fromCredit = cost - std::max(0.0, visible);
        book.balance += fromCredit;
        book.credit -= fromCredit;
    }
    book.balance -= cost;
    book.spent += cost;
    const std::int32_t perDay = fresh.freeSpin + fresh.xcoinSpin;
    const std::int32_t counted = std::min(freeSpins + dederSpins, std::max(0, perDay - book.spinsCounted));
    allow(book, counted * rules.perSpin);
    book.spinsCounted += counted;
    book.spinTickets = std::min(book.spinTickets + counted, perDay);
    book.counters = reported;
    return true;
}

bool countMerge(AccountBook& book, std::int64_t now, const LedgerRules& rules) {
    const double burst = mergeBurst(rules);
    if (book.mergeAt == 0) {
        book.mergeBudget = burst;  // a new account's board and starting gold
        book.mergeAt = now;
    }
    if (now > book.mergeAt) {
        book.mergeBudget = std::min(burst, book.mergeBudget + mergesPerSecond(book.believedExp, rules) *
                                                                  static_cast<double>(now - book.mergeAt));
        book.mergeAt = now;
    }
    if (book.mergeBudget < 1) return false;
    book.mergeBudget -= 1;
    return true;
}

void grantGift(AccountBook& book, std::int32_t level, std::int64_t now) {
    VipGift gift{level, now, now + lifeOf(level)};
    book.gifts.push_back(gift);
    book.newGifts.push_back(gift);
}

std::array<std::int32_t, 10> grantedCars(const AccountBook& book, std::int64_t now, const LedgerRules& rules) {
    std::array<std::int32_t, 10> count{};
    for (const auto& g : book.gifts)
        if (g.level >= 31 && g.level <= 40 && g.grantedAt <= now && now < g.expiresAt + rules.matchSlackSeconds)
            ++count[static_cast<std::size_t>(g.level - 31)];
    return count;
}

SaveSettlement settleSave(AccountBook& book, const SaveClaims& claims, std::int64_t now, const LedgerRules& rules) {
    SaveSettlement out;
    // The base moves on by whole seconds only, believing what the saves until now claimed.
    const std::int64_t since = book.expAt != 0 ? book.expAt : book.createdAt;
    if (now > since) {
        book.believedExp = believableExperience(book.believedExp, book.claimedExp, now - since, rules);
        book.expAt = now;
    }
    book.claimedExp = std::max<std::int64_t>(0, claims.experience);
    bool allowedMore = false;
    if (!book.bonusGiven && levelOf(believedExperience(book, now, rules)) >= 6) {
        accrue(book, now, rules);
        allow(book, rules.levelBonus);
        book.bonusGiven = true;
        allowedMore = true;
    }
    // A saved car the server has no gift for is a spin's prize when a counted spin is still unclaimed.
    const auto granted = grantedCars(book, now, rules);
    for (std::size_t i = 0; i < granted.size(); ++i) {
        std::int32_t excess = claims.vipCars[i] - granted[i];
        for (; excess > 0 && book.spinTickets > 0; --excess, --book.spinTickets)
            grantGift(book, static_cast<std::int32_t>(31 + i), now);
        out.ungranted += std::max(0, excess);
    }
    if (out.ungranted > 0 && !book.ungrantedLogged) {
        out.firstUngranted = true;
        book.ungrantedLogged = true;
    }
    // A report that arrived before this save was cut; what the save allowed may now cover it.
    if (allowedMore && book.wanted >= 0) out.tookCutReport = !applyReport(book, book.wanted, now, rules).clamped;
    return out;
}

std::int64_t believedExperience(const AccountBook& book, std::int64_t now, const LedgerRules& rules) {
    const std::int64_t since = book.expAt != 0 ? book.expAt : book.createdAt;
    return believableExperience(book.believedExp, book.claimedExp, std::max<std::int64_t>(0, now - since) + 1, rules);
}

std::int32_t levelOf(std::int64_t experience) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < balance::expTable.size(); ++i) {
        sum += balance::expTable[i];
        if (sum > experience) return static_cast<std::int32_t>(i + 1);
    }
    return static_cast<std::int32_t>(balance::expTable.size());
}

std::int32_t highestReachableCar(std::int64_t experience) {
    const auto& least = leastExperienceForCar();
    std::int32_t level = 1;
    while (level < 30 && least[static_cast<std::size_t>(level + 1)] <= experience) ++level;
    return level;
}

double experiencePerSecond(std::int64_t experience, const LedgerRules& rules) {
    const double power = bestCarGoldPerSecond(experience);
    const double byHand = kMergesPerSecondByHand * (10.0 * highestReachableCar(experience) + 10);
    const double goldPerSecond = kRoadCars * power + kPrizeGoldSecondsPerDay * power / 86400;
    // A shop advert gives one car of at most five levels below the best (level 1 at the least).
    const double advertCar = carExperience(std::max(1, highestReachableCar(experience) - 5));
    const double bySupply = kExperiencePerGold * goldPerSecond + advertCar / rules.advertSeconds;
    return rules.experienceMargin * std::min(byHand, bySupply);
}

double mergesPerSecond(std::int64_t experience, const LedgerRules& rules) {
    // Every merge takes a car off the board: no more merges than cars arrive, by advert or for gold.
    const double cars = 1 / rules.advertSeconds + kRoadCars * bestCarGoldPerSecond(experience) / kCheapestCarGold;
    return rules.experienceMargin * std::min(kMergesPerSecondByHand, cars);
}

double mergeBurst(const LedgerRules& rules) {
    // The board's ten cars, and the 18 cars the starting 10000 gold and a day's gold adverts buy at 400 n each.
    return rules.experienceMargin * (10 + 18);
}

std::int64_t believableExperience(std::int64_t believed, std::int64_t claimed, std::int64_t seconds,
                                  const LedgerRules& rules) {
    if (claimed <= believed) return believed;
    const auto& least = leastExperienceForCar();
    double e = static_cast<double>(believed);
    double left = static_cast<double>(seconds);
    // The rate grows with the best car honest play can have: step from one such car to the next.
    while (left > 0 && e < static_cast<double>(claimed)) {
        const std::int32_t car = highestReachableCar(static_cast<std::int64_t>(e));
        double target = static_cast<double>(claimed);
        if (car < 30) target = std::min(target, static_cast<double>(least[static_cast<std::size_t>(car + 1)]));
        const double rate = experiencePerSecond(static_cast<std::int64_t>(e), rules);
        if (!(rate > 0)) break;
        const double dt = std::min(left, (target - e) / rate);
        e = dt < left ? target : e + rate * dt;
        left -= dt;
    }
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(e)), believed, claimed);
}

}  // namespace backend
