/*
 * Applies the ledger's rules to one account's book at a time. Each method hands changeBook a
 * callback that works on the AccountBook, carries the rule's result out through a captured local
 * and returns that local. An empty optional means changeBook itself returned false, which keeps
 * such a failure apart from a rule's own answer, such as false, a spin that was not drawn or a
 * gift of 0. The time is passed in by the caller; nothing here reads a clock.
 */
#include "backend/storage.h"

namespace backend {

std::optional<LedgerOutcome> Storage::reportDeder(std::int64_t id, double reported, const LedgerRules& rules,
                                                  std::int64_t now) {
    LedgerOutcome outcome;
    if (!changeBook(id, now, rules, BookReason::Report, [&](AccountBook& b) {
            outcome = applyReport(b, reported, now, rules);
            return true;
        }))
        return std::nullopt;
    return outcome;
}

std::optional<bool> Storage::setCounters(std::int64_t id, const DailyCounters& counters, std::int64_t day,
                                         const DailyCounters& fresh, const LedgerRules& rules, std::int64_t now) {
    bool taken = false;
    if (!changeBook(id, now, rules, BookReason::Counters, [&](AccountBook& b) {
            taken = applyCounters(b, counters, day, fresh);
            // The callback's answer is the rule's own: counters that applyCounters turns down are
            // reported to changeBook as false.
            return taken;
        }))
        return std::nullopt;
    return taken;
}

std::optional<SpinOutcome> Storage::drawSpin(std::int64_t id, SpinKind kind, std::int64_t key, const SpinDraw& drawn,
                                             std::int64_t day, const DailyCounters& fresh, const LedgerRules& rules,
                                             std::int64_t now) {
    SpinOutcome outcome;
    if (!changeBook(id, now, rules, BookReason::Spin, [&](AccountBook& b) {
            // The backend:: prefix is needed: inside this member the plain name finds
            // Storage::drawSpin and hides the free function that holds the rule.
            outcome = backend::drawSpin(b, kind, key, drawn, day, fresh, now, rules);
            return outcome.verdict == SpinVerdict::Drawn;
        }))
        return std::nullopt;
    return outcome;
}

std::optional<std::int32_t> Storage::recordMerge(std::int64_t id, std::int64_t now, const LedgerRules& rules,
                                                 std::int32_t gift) {
    std::int32_t granted = 0;
    if (!changeBook(id, now, rules, BookReason::Merge, [&](AccountBook& b) {
            // Set again inside the callback, so the result belongs to this run of it alone and no
            // earlier value can leak out.
            granted = 0;
            // A merge that countMerge does not count still returns true to changeBook, with 0
            // granted and no gift made.
            if (!countMerge(b, now, rules)) return true;
            if (gift != 0) grantGift(b, gift, now);
            granted = gift;
            return true;
        }))
        return std::nullopt;
    return granted;
}

std::optional<SaveSettlement> Storage::settleSave(std::int64_t id, const SaveClaims& claims, std::int64_t now,
                                                  const LedgerRules& rules) {
    SaveSettlement settled;
    if (!changeBook(id, now, rules, BookReason::Save, [&](AccountBook& b) {
            settled = backend::settleSave(b, claims, now, rules);
            return true;
        }))
        return std::nullopt;
    return settled;
}

}  // namespace backend
