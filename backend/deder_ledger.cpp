#include "backend/deder_ledger.h"

#include <algorithm>
#include <cmath>

namespace backend {

LedgerOutcome applyDederReport(const LedgerState& state, double reported, std::int32_t carsNow, std::int64_t now,
                               const LedgerRules& rules) {
    LedgerOutcome out;
    out.next = state;
    // What the game's own balance should be. Below zero when receipts it has not taken were sent on:
    // it then has to earn them back before its reports count.
    const double visible = state.balance - state.pending;
    const std::int32_t cars = std::max(state.cars, carsNow);
    const double perSecond = cars * rules.perCarSecond;
    const std::int64_t elapsed = std::max<std::int64_t>(0, now - state.reportedAt);
    double credit = state.credit + perSecond * static_cast<double>(elapsed);
    if (!state.bonusGiven) credit += rules.levelBonus;
    // The game keeps its balance in single precision: a few of its rounding steps are not a gain.
    const double ahead = perSecond * static_cast<double>(rules.graceSeconds);
    const double plausible = std::max(1.0, visible + credit + ahead);
    const double slack = ahead + 4 * std::ldexp(1.0, std::ilogb(plausible) - 23);
    double accepted = reported;
    if (reported <= visible) {
        credit += visible - reported;
    } else if (reported - visible <= credit + slack) {
        credit -= reported - visible;
    } else {
        accepted = visible + std::max(0.0, credit + slack);
        credit = -slack;
        out.clamped = true;
    }
    out.next.balance = accepted + state.pending;
    out.next.credit = std::max(credit, -slack);
    out.next.reportedAt = std::max(now, state.reportedAt);
    out.next.cars = carsNow;
    out.next.bonusGiven = true;
    return out;
}

SpinCredit spinCredit(std::int32_t oldFree, std::int32_t oldDeder, std::int32_t newFree, std::int32_t newDeder,
                      std::int32_t creditedToday, std::int32_t spinsPerDay, const LedgerRules& rules) {
    std::int64_t used = std::max<std::int64_t>(0, std::int64_t{oldFree} - newFree) +
                        std::max<std::int64_t>(0, std::int64_t{oldDeder} - newDeder);
    used = std::min<std::int64_t>(used, std::max(0, spinsPerDay - creditedToday));
    return {static_cast<std::int32_t>(used), static_cast<double>(used) * rules.perSpin};
}

}  // namespace backend
