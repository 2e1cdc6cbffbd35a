#include "backend/deder_ledger.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "records/balance.h"
#include "records/player_data.h"
#include "records/spin_draw.h"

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

namespace {
// A new server day gives the day's counters and draws afresh.
void turnDay(AccountBook& book, std::int64_t day, const DailyCounters& fresh) {
    if (day <= book.countersDay) return;
    book.counters = fresh;
    book.advertDraws = 0;
    book.dederDraws = 0;
    book.countersDay = day;
}
}  // namespace

bool applyCounters(AccountBook& book, const DailyCounters& reported, std::int64_t day, const DailyCounters& fresh) {
    turnDay(book, day, fresh);
    const DailyCounters& last = book.counters;
    if (reported.freeSpin > last.freeSpin || reported.xcoinSpin > last.xcoinSpin || reported.freeGold > last.freeGold)
        return false;
    book.counters = reported;
    return true;
}

DailyCounters countersLeft(const AccountBook& book, const DailyCounters& fresh) {
    DailyCounters left = book.counters;
    left.freeSpin = std::max(0, std::min(left.freeSpin, fresh.freeSpin - book.advertDraws));
    left.xcoinSpin = std::max(0, std::min(left.xcoinSpin, fresh.xcoinSpin - book.dederDraws));
    return left;
}

SpinOutcome drawSpin(AccountBook& book, SpinKind kind, std::int64_t key, const SpinDraw& drawn, std::int64_t day,
                     const DailyCounters& fresh, std::int64_t now, const LedgerRules& rules) {
    if (key != 0 && key == book.spinKey) return {SpinVerdict::Repeated, {book.spinSegment, book.spinPrize}};
    turnDay(book, day, fresh);
    accrue(book, now, rules);
    switch (kind) {
        case SpinKind::Advert:
            if (book.advertDraws >= fresh.freeSpin) return {SpinVerdict::NoSpinsLeft, {}};
            ++book.advertDraws;
            break;
        case SpinKind::DEder: {
            if (book.dederDraws >= fresh.xcoinSpin) return {SpinVerdict::NoSpinsLeft, {}};
            // Paid from the balance, and from what a report may still take when the game ran ahead.
            const double visible = book.balance - book.pending;
            if (visible + std::max(0.0, book.credit) + 1e-9 < rules.spinCost) return {SpinVerdict::NotEnoughDEder, {}};
            if (rules.spinCost > visible) {
                const double fromCredit = rules.spinCost - std::max(0.0, visible);
                book.balance += fromCredit;
                book.credit -= fromCredit;
            }
            book.balance -= rules.spinCost;
            book.spent += rules.spinCost;
            ++book.dederDraws;
            break;
        }
        case SpinKind::OneMore:
            if (book.freeDraws <= 0) return {SpinVerdict::NoFreeDraw, {}};
            --book.freeDraws;
            break;
    }
    book.counters = countersLeft(book, fresh);
    SpinDraw credited{drawn.segment, 0};
    if (drawn.segment >= 1 && drawn.segment <= 10) {
        grantGift(book, 30 + drawn.segment, now);
    } else if (drawn.segment == spindraw::kDEderSegment) {
        // Straight into the balance, as the game adds it on the screen.
        credited.deder = drawn.deder;
        book.earned += drawn.deder;
        book.balance += drawn.deder;
    } else if (drawn.segment == spindraw::kOneMoreSpinSegment) {
        book.freeDraws = std::min(book.freeDraws + 1, rules.freeDrawsKept);
    }
    book.spinKey = key;
    book.spinSegment = credited.segment;
    book.spinPrize = credited.deder;
    return {SpinVerdict::Drawn, credited};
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
        book.believedExp = believableAtAge(book.believedExp, book.claimedExp, now - since, now - book.createdAt, rules);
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
    // A saved car the server has no gift for earns nothing: spins' cars are granted when drawn.
    const auto granted = grantedCars(book, now, rules);
    for (std::size_t i = 0; i < granted.size(); ++i) out.ungranted += std::max(0, claims.vipCars[i] - granted[i]);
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
    return believableAtAge(book.believedExp, book.claimedExp, std::max<std::int64_t>(0, now - since) + 1,
                           std::max<std::int64_t>(0, now - book.createdAt) + 1, rules);
}

namespace {

// The fastest economy the balance tables allow a new account, played `margin` times as fast:
// sampled at ages growing by 2 %, each sample the experience by then (see backend/README.md).
struct Envelope {
    std::vector<std::int64_t> ages;
    std::vector<std::int64_t> experience;
};

Envelope buildEnvelope(const LedgerRules& rules) {
    constexpr double kLastAge = 400.0 * 86400;
    Envelope out;
    const double m = std::max(1.0, rules.experienceMargin);
    double gold = static_cast<double>(PlayerData{}.totalGold);  // the new game's
    double units = 0;     // the cars received, in level-1 cars (a level-L car is 2^(L-1) of them)
    double exp = 0;       // at most 10 L + 30 for every car of level L received
    double received = 1;  // the price index: every car through the inventory raises every price
    double advertsDue = 0;
    double play = 0;  // seconds of play at the margin's speed
    std::int64_t day = -1;
    auto best = [&] { return std::clamp(1 + static_cast<int>(std::floor(std::log2(std::max(1.0, units)))), 1, 30); };
    auto power = [](int level) {
        return static_cast<double>(balance::carPowerTable[static_cast<std::size_t>(level - 1)]);
    };
    auto receive = [&](int level, double cars) {
        units += cars * std::ldexp(1.0, level - 1);
        exp += cars * (10.0 * level + 30);
        received += cars;
    };
    // Past the last level's experience nothing more is believed anyway.
    double allLevels = 0;
    for (auto e : balance::expTable) allLevels += e;
    for (double age = 1; age <= kLastAge && exp <= allLevels; age = std::max(age + 1, std::floor(age * 1.02))) {
        const double until = age * m;
        while (play < until) {
            const double step = std::min(until - play, std::clamp(play / 2000, 1.0, 600.0));
            const int b = best();
            // Gold: ten road cars of the best level, and a day's twenty prizes of 1500 s of it at each day's start.
            if (static_cast<std::int64_t>(play / 86400) > day) {
                day = static_cast<std::int64_t>(play / 86400);
                gold += 20 * 1500 * power(b);
            }
            gold += 10 * power(b) * step;
            // Shop adverts: one car each, five levels below the best (level 1 at the least).
            advertsDue += step / rules.advertSeconds;
            const double adverts = std::floor(advertsDue);
            receive(std::max(1, b - 5), adverts);
            advertsDue -= adverts;
            // Purchases: the button's car (five below the best) while the gold lasts, else level 1.
            for (;;) {
                const int level = std::max(1, best() - 5);
                const double price =
                    static_cast<double>(balance::carPriceTable[static_cast<std::size_t>(level - 1)]) * received * 4;
                const double cheapest = static_cast<double>(balance::carPriceTable[0]) * received * 4;
                if (gold >= price) {
                    gold -= price;
                    receive(level, 1);
                } else if (gold >= cheapest) {
                    gold -= cheapest;
                    receive(1, 1);
                } else {
                    break;
                }
            }
            play += step;
        }
        out.ages.push_back(static_cast<std::int64_t>(age));
        out.experience.push_back(static_cast<std::int64_t>(std::ceil(exp)));
    }
    return out;
}

}  // namespace

std::int64_t experienceEnvelope(std::int64_t ageSeconds, const LedgerRules& rules) {
    static std::mutex mutex;
    static std::map<std::pair<double, double>, std::shared_ptr<const Envelope>> built;
    std::shared_ptr<const Envelope> e;
    {
        std::lock_guard lock(mutex);
        auto& slot = built[{rules.experienceMargin, rules.advertSeconds}];
        if (!slot) slot = std::make_shared<const Envelope>(buildEnvelope(rules));
        e = slot;
    }
    if (ageSeconds <= 0) return 0;
    // The first sample at or after the age: the envelope only grows.
    auto it = std::lower_bound(e->ages.begin(), e->ages.end(), ageSeconds);
    if (it == e->ages.end()) return std::numeric_limits<std::int64_t>::max();
    return e->experience[static_cast<std::size_t>(it - e->ages.begin())];
}

std::int64_t believableAtAge(std::int64_t believed, std::int64_t claimed, std::int64_t seconds, std::int64_t ageSeconds,
                             const LedgerRules& rules) {
    const std::int64_t byRate = believableExperience(believed, claimed, seconds, rules);
    return std::max(believed, std::min(byRate, experienceEnvelope(ageSeconds, rules)));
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
