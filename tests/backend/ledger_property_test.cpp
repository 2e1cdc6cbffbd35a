// The ledger's invariant under random play, on SQLite and on PostgreSQL: saves,
// reports, counters, spins, merges, transfers, receipts, referrals, freezes and
// restarts, honest and forged, in any order. After every step every account's
// book holds balance == earned - credit + in - out - spent, no balance is below
// zero, no report ran further ahead than its grace, and nothing was earned beyond
// what the test's own record of the server's facts (the gifts granted, the spin
// prizes drawn, the bonus) allows. An honest report is never cut. The account's
// journal sums to its book, each of the step's rows with the step's own reason
// and time; a frozen account sends and receives nothing, its referral bonuses
// held until it thaws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "backend/deder_ledger.h"
#include "tests/backend/test_database.h"

namespace backendtest {
namespace {

using backend::AccountBook;
using backend::BookReason;
using backend::DailyCounters;
using backend::LedgerRules;

using LedgerPropertyTest = OnEachStorage;

std::int64_t add(backend::Storage& s, const std::string& name, const std::string& invite = {}) {
    std::int64_t id = 0;
    EXPECT_EQ(
        s.createAccount({name + "@example.com", name, "h", false, true, "C" + name, "0x" + name, invite}, 1000, id),
        backend::CreateResult::Created);
    return id;
}

// What the test saw the server do for one account, kept apart from the server's book.
struct Facts {
    std::int64_t id = 0;
    std::map<std::tuple<std::int32_t, std::int64_t, std::int64_t>, int> gifts;  // every gift ever seen
    int merges = 0;                                                             // merges that asked for a gift
    DailyCounters counters;                                                     // the counters the server took last
    std::int64_t day = 0;
    std::int32_t claimedExp = 0;
    // The spins the server drew: by kind on `spinDay`, their cars and DEder, the extra spins won and taken.
    std::int64_t spinDay = -1;
    int advertToday = 0, dederToday = 0;
    int spinCars = 0, spins = 0, oneMoreWon = 0, oneMoreTaken = 0;
    double spinDEder = 0, spinsPaid = 0;
    std::int64_t lastKey = 0;
    backend::SpinDraw lastDraw;
    bool frozen = false;
    double held = 0;            // referral bonuses due to it while frozen
    std::size_t journaled = 0;  // rows of its journal seen so far
    double largestBalance = 0;  // with its credit, over the steps so far
};

TEST_P(LedgerPropertyTest, RandomHonestAndForgedPlayKeepsTheInvariant) {
    const LedgerRules rules;
    const DailyCounters fresh;
    std::vector<Facts> facts(3);
    facts[0].id = add(*storage, "root");
    facts[1].id = add(*storage, "child", "Croot");
    facts[2].id = add(*storage, "grandchild", "Cchild");
    for (auto& f : facts) f.day = 1000 / 86400;
    double referralPaid = 0, taken = 0, acknowledged = 0;
    int cut = 0, frozenRefused = 0;
    std::int64_t now = 1000;
    std::mt19937_64 rng(20270102);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
    std::map<std::int64_t, AccountBook> last;
    auto bookOf = [&](const Facts& f) {
        auto b = storage->book(f.id, now, rules);
        EXPECT_TRUE(b);
        return b.value_or(AccountBook{});
    };

    auto factsOf = [&](std::int64_t id) -> Facts* {
        for (auto& g : facts)
            if (g.id == id) return &g;
        return nullptr;
    };
    // A referral bonus goes to its referrer, or waits for it while it is frozen.
    auto due = [&](Facts* to, double amount) {
        if (!to) return;
        (to->frozen ? to->held : referralPaid) += amount;
    };

    for (int step = 0; step < 500; ++step) {
        Facts& f = facts[static_cast<std::size_t>(pick(3))];
        const bool honest = pick(2) == 0;
        const int action = pick(11);
        std::string what;
        std::set<BookReason> reasons;  // of the rows this step may add to any journal
        switch (action) {
            case 0: {  // time passes
                now += std::vector<int>{0, 3, 60, 3600, 20000}[static_cast<std::size_t>(pick(5))];
                what = "time";
                break;
            }
            case 1: {  // a save
                backend::SaveClaims claims;
                auto b = bookOf(f);
                const auto granted = backend::grantedCars(b, now, rules);
                f.claimedExp = honest ? f.claimedExp + pick(300) : f.claimedExp + pick(2'000'000);
                claims.experience = f.claimedExp;
                for (std::size_t i = 0; i < 10; ++i) claims.vipCars[i] = granted[i] + (honest ? 0 : pick(3));
                ASSERT_TRUE(storage->settleSave(f.id, claims, now, rules));
                what = "save";
                reasons = {BookReason::Save, BookReason::LevelBonus};
                break;
            }
            case 2: {  // a report
                auto b = bookOf(f);
                const double visible = b.balance - b.pending;
                const double amounts[] = {visible + std::max(0.0, b.credit), visible * 10 + 5, 3.4e38, visible / 2, 0};
                const double amount = honest ? amounts[0] : amounts[pick(5)];
                auto outcome = storage->reportDeder(f.id, amount, rules, now);
                ASSERT_TRUE(outcome);
                taken += b.pending - bookOf(f).pending;  // a report that holds the receipts takes them
                cut += outcome->clamped ? 1 : 0;
                if (honest) {
                    EXPECT_FALSE(outcome->clamped) << "step " << step << ": an honest report was cut";
                }
                what = "report";
                reasons = {BookReason::Report};
                break;
            }
            case 3: {  // the counters after a spin or an advert, or forged ones
                DailyCounters next = f.day < now / 86400 ? fresh : f.counters;
                if (honest) {
                    int* which[] = {&next.freeSpin, &next.xcoinSpin, &next.freeGold};
                    int& c = *which[pick(3)];
                    if (c > 0) --c;
                } else {
                    next = {pick(8) - 1, pick(8) - 1, pick(14) - 1};
                }
                if (next.freeSpin < 0 || next.xcoinSpin < 0 || next.freeGold < 0) break;  // the api refuses those
                auto takenNow = storage->setCounters(f.id, next, now / 86400, fresh, rules, now);
                ASSERT_TRUE(takenNow);
                if (honest) {
                    EXPECT_TRUE(*takenNow) << "step " << step << ": honest counters refused";
                }
                if (*takenNow) {
                    f.day = now / 86400;
                    f.counters = next;
                }
                what = "counters";
                reasons = {BookReason::Counters};
                break;
            }
            case 10: {  // a spin: a new one, or forged (the key of the last one again, a kind never paid for)
                const backend::SpinKind kinds[] = {backend::SpinKind::Advert, backend::SpinKind::DEder,
                                                   backend::SpinKind::OneMore};
                const auto kind = kinds[pick(3)];
                const bool again = !honest && f.lastKey != 0 && pick(2) == 0;
                const std::int64_t key = again ? f.lastKey : static_cast<std::int64_t>(rng() >> 2) | 1;
                const backend::SpinDraw drawn{1 + pick(13), 0.1 * (1 + pick(10))};
                const auto before = bookOf(f);
                auto outcome = storage->drawSpin(f.id, kind, key, drawn, now / 86400, fresh, rules, now);
                ASSERT_TRUE(outcome);
                if (again) {
                    EXPECT_EQ(outcome->verdict, backend::SpinVerdict::Repeated) << "step " << step;
                    EXPECT_EQ(outcome->draw.segment, f.lastDraw.segment);
                    EXPECT_EQ(outcome->draw.deder, f.lastDraw.deder);
                    const auto after = bookOf(f);
                    EXPECT_EQ(after.earned, before.earned) << "a key sent again changed the book";
                    EXPECT_EQ(after.gifts.size(), before.gifts.size());
                } else if (outcome->verdict == backend::SpinVerdict::Drawn) {
                    if (f.spinDay < now / 86400) {
                        f.spinDay = now / 86400;
                        f.advertToday = f.dederToday = 0;
                    }
                    f.advertToday += kind == backend::SpinKind::Advert ? 1 : 0;
                    f.dederToday += kind == backend::SpinKind::DEder ? 1 : 0;
                    f.spinsPaid += kind == backend::SpinKind::DEder ? rules.spinCost : 0;
                    f.oneMoreTaken += kind == backend::SpinKind::OneMore ? 1 : 0;
                    EXPECT_LE(f.advertToday, fresh.freeSpin) << "more advert spins than a day has";
                    EXPECT_LE(f.dederToday, fresh.xcoinSpin) << "more DEder spins than a day has";
                    EXPECT_LE(f.oneMoreTaken, f.oneMoreWon) << "a free spin never won";
                    EXPECT_EQ(outcome->draw.segment, drawn.segment);
                    ++f.spins;
                    f.spinCars += drawn.segment <= 10 ? 1 : 0;
                    f.oneMoreWon += drawn.segment == 13 ? 1 : 0;
                    f.spinDEder += drawn.segment == 12 ? drawn.deder : 0;
                    f.lastKey = key;
                    f.lastDraw = outcome->draw;
                    // The game takes the counters the spin's answer carries.
                    f.counters = bookOf(f).counters;
                    f.day = now / 86400;
                } else {
                    const auto after = bookOf(f);
                    EXPECT_EQ(after.spent, before.spent) << "a refused spin was paid";
                    EXPECT_EQ(after.earned, before.earned) << "a refused spin paid a prize";
                }
                what = "spin";
                reasons = {BookReason::Spin};
                break;
            }
            case 4: {  // a merge that may draw a gift
                ++f.merges;
                const std::int32_t level = pick(3) == 0 ? 31 + pick(10) : 0;
                ASSERT_TRUE(storage->recordMerge(f.id, now, rules, level));
                what = "merge";
                reasons = {BookReason::Merge};
                break;
            }
            case 5: {  // a transfer
                const Facts& to = facts[static_cast<std::size_t>(pick(3))];
                auto b = bookOf(f);
                const double amount = honest ? b.balance / 2 : b.balance + 1 + pick(100);
                if (amount > 0) {
                    const auto result = storage->transfer(f.id,
                                                          "0x" + std::string(to.id == facts[0].id   ? "root"
                                                                             : to.id == facts[1].id ? "child"
                                                                                                    : "grandchild"),
                                                          amount, now);
                    if (to.id != f.id && (to.frozen || f.frozen)) {
                        ++frozenRefused;
                        EXPECT_EQ(result, to.frozen ? backend::TransferResult::RecipientFrozen
                                                    : backend::TransferResult::SenderFrozen)
                            << "step " << step;
                    }
                }
                what = "transfer";
                reasons = {BookReason::TransferSent, BookReason::TransferReceived};
                break;
            }
            case 6: {  // the game asks for its notices, and acknowledges them, or forges a key
                taken += bookOf(f).pending;
                const auto notice = storage->takeReceived(f.id);
                const Facts& other = facts[static_cast<std::size_t>(pick(3))];
                taken += bookOf(other).pending;  // its game asks too
                const std::int64_t keys[] = {notice.key + 1 + pick(5), storage->takeReceived(other.id).key};
                if (honest) {
                    acknowledged += storage->acknowledgeReceipts(f.id, notice.key);
                } else if (other.id != f.id) {
                    EXPECT_EQ(storage->acknowledgeReceipts(f.id, keys[pick(2)]), 0) << "step " << step;
                }
                what = "take";
                break;
            }
            case 7:
                if (storage->reportReferralLevel(f.id, 5, 2, now)) {
                    if (f.id == facts[2].id) {
                        due(&facts[1], 5);
                        due(&facts[0], 2);
                    } else if (f.id == facts[1].id) {
                        due(&facts[0], 5);
                    }
                }
                what = "referral";
                reasons = {BookReason::ReferralBonus};
                break;
            case 8:
                storage.reset();
                storage = database->open(8);
                what = "restart";
                break;
            case 9:  // the operator freezes or thaws the account; a thaw pays what was held
                ASSERT_TRUE(storage->setFrozen(f.id, !f.frozen, now));
                f.frozen = !f.frozen;
                if (!f.frozen) {
                    referralPaid += f.held;
                    f.held = 0;
                }
                what = f.frozen ? "freeze" : "thaw";
                reasons = {BookReason::ReferralBonus};
                break;
        }

        double balances = 0, earned = 0, credits = 0, spent = 0, in = 0, out = 0, pending = 0;
        for (auto& g : facts) {
            SCOPED_TRACE("step " + std::to_string(step) + " (" + what + "), account " + std::to_string(g.id));
            const auto b = bookOf(g);
            std::map<std::tuple<std::int32_t, std::int64_t, std::int64_t>, int> seen;
            for (const auto& gift : b.gifts) ++seen[{gift.level, gift.grantedAt, gift.expiresAt}];
            for (const auto& [key, n] : seen) g.gifts[key] = std::max(g.gifts[key], n);

            EXPECT_NEAR(b.balance, b.earned - b.credit + b.in - b.out - b.spent, 1e-9 * (1 + b.in + b.earned));
            EXPECT_GE(b.balance, -1e-9);
            EXPECT_GE(b.pending, -1e-9);
            const double grace =
                static_cast<double>(b.gifts.size()) * rules.perCarSecond * static_cast<double>(rules.graceSeconds);
            // The grace also allows a few single-precision steps at the balance's size (a 50 DEder
            // balance: 1.5e-5), as large as it was when the report ran ahead.
            g.largestBalance = std::max(g.largestBalance, b.balance + std::max(0.0, b.credit));
            const double steps = 8 * std::ldexp(1.0, std::ilogb(std::max(1.0, g.largestBalance)) - 23);
            EXPECT_GE(b.credit, -grace - std::max(1e-5, steps)) << "a report ran further ahead than its grace";
            double carSeconds = 0;
            int giftCount = 0;
            for (const auto& [key, n] : g.gifts) {
                const auto& [level, granted, expires] = key;
                carSeconds += n * static_cast<double>(std::max<std::int64_t>(0, std::min(expires, now) - granted));
                giftCount += n;
            }
            EXPECT_LE(giftCount, g.merges + g.spinCars) << "a gift without a merge or a spin that drew it";
            const double allowed =
                carSeconds * rules.perCarSecond + g.spinDEder + (b.bonusGiven ? rules.levelBonus : 0);
            EXPECT_NEAR(b.spent, g.spinsPaid, 1e-9) << "DEder spins paid other than those drawn";
            EXPECT_LE(b.earned, allowed + 1e-9) << "earned beyond the server's facts";
            if (b.bonusGiven) {
                EXPECT_GE(backend::levelOf(backend::believedExperience(b, now, rules)), 6);
            }
            auto before = last.find(g.id);
            if (before != last.end()) {
                EXPECT_GE(b.believedExp, before->second.believedExp) << "the believed experience fell";
                EXPECT_GE(b.earned, before->second.earned - 1e-12);
            }
            const bool bonusPaid = b.bonusGiven && (before == last.end() || !before->second.bonusGiven);
            last[g.id] = b;

            const auto journal = storage->journal(g.id);
            int bonusRows = 0;
            EXPECT_NEAR(journal.heldBonuses, g.held, 1e-9);
            backend::BookMoney sums;
            for (std::size_t i = 0; i < journal.entries.size(); ++i) {
                const auto& e = journal.entries[i];
                sums += e.change;
                if (i < g.journaled) continue;
                EXPECT_TRUE(reasons.count(e.reason)) << "a row for " << backend::reasonName(e.reason);
                bonusRows += e.reason == BookReason::LevelBonus ? 1 : 0;
                EXPECT_EQ(e.at, now);
                EXPECT_FALSE(e.change.empty()) << "a row that moved nothing";
                const bool between = e.reason == BookReason::TransferSent || e.reason == BookReason::TransferReceived ||
                                     e.reason == BookReason::ReferralBonus;
                EXPECT_EQ(between, factsOf(e.otherAccount) != nullptr && e.otherAccount != g.id)
                    << backend::reasonName(e.reason) << " with account " << e.otherAccount;
            }
            g.journaled = journal.entries.size();
            EXPECT_EQ(bonusRows, bonusPaid ? 1 : 0) << "the level-6 bonus's row";
            const auto book = backend::moneyOf(b);
            const double tolerance = 1e-9 * (1 + b.in + b.out + b.earned + b.spent);
            EXPECT_NEAR(sums.balance, book.balance, tolerance);
            EXPECT_NEAR(sums.credit, book.credit, tolerance);
            EXPECT_NEAR(sums.earned, book.earned, tolerance);
            EXPECT_NEAR(sums.spent, book.spent, tolerance);
            EXPECT_NEAR(sums.in, book.in, tolerance);
            EXPECT_NEAR(sums.out, book.out, tolerance);

            balances += b.balance;
            earned += b.earned;
            credits += b.credit;
            spent += b.spent;
            in += b.in;
            out += b.out;
            pending += b.pending;
        }
        // Transfers move DEder and make none: what came in from outside the accounts is the referrals alone.
        EXPECT_NEAR(in - out, referralPaid, 1e-6) << "step " << step;
        EXPECT_NEAR(balances, earned - credits - spent + referralPaid, 1e-6) << "step " << step;
        EXPECT_NEAR(taken + pending, in, 1e-6) << "step " << step;
        EXPECT_LE(acknowledged, in + 1e-6) << "step " << step;
        if (HasFailure()) return;
    }
    // Every receipt is told until its notice is acknowledged, once.
    for (const auto& f : facts) acknowledged += storage->acknowledgeReceipts(f.id, storage->takeReceived(f.id).key);
    double in = 0;
    for (const auto& f : facts) in += bookOf(f).in;
    EXPECT_NEAR(acknowledged, in, 1e-6);
    // The play reached what it is meant to try: earnings, gifts, spins, bonuses and cut reports.
    EXPECT_GT(cut, 10);
    int gifts = 0, spins = 0, bonuses = 0;
    double earned = 0;
    for (const auto& f : facts) {
        for (const auto& [key, n] : f.gifts) gifts += n;
        spins += f.spins;
        bonuses += last[f.id].bonusGiven ? 1 : 0;
        earned += last[f.id].earned;
    }
    EXPECT_GT(gifts, 5);
    EXPECT_GT(spins, 5);
    EXPECT_GT(frozenRefused, 5) << "no transfer met a frozen account";
    EXPECT_GT(bonuses, 0);
    EXPECT_GT(earned, 10);
}

INSTANTIATE_TEST_SUITE_P(Storages, LedgerPropertyTest, kEachStorage, storageTestName);

}  // namespace
}  // namespace backendtest
