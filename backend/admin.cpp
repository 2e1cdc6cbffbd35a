/*
 * Finds one account from what an operator types and renders accounts and ledgers as indented JSON.
 * The lookup tells the kinds of name apart by their form alone and leaves the search to the
 * storage. The ledger view sets the book's own totals beside the sum of its journal entries, both
 * under the same column names, so that the two can be compared.
 */
#include "backend/admin.h"

#include <ctime>
#include <nlohmann/json.hpp>

namespace backend {

std::optional<Account> findAccount(Storage& storage, const std::string& name) {
    if (name.find('@') != std::string::npos) return storage.accountByEmail(name);
    if (name.size() == 42 && name.rfind("0x", 0) == 0) return storage.accountByAddress(name);
    // Eighteen digits stay below the 64-bit limit of about 9.22e18, so stoll cannot throw; signs
    // and spaces are refused.
    if (name.empty() || name.size() > 18 || name.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return storage.accountById(std::stoll(name));
}

std::string describeAccount(const Account& a) {
    nlohmann::json j = {{"id", a.id},
                        {"email", a.email},
                        {"name", a.name},
                        {"guest", a.guest},
                        {"verifiedAt", a.verifiedAt},
                        {"createdAt", a.createdAt},
                        {"updatedAt", a.updatedAt},
                        {"deder", a.deder},
                        {"refCode", a.refCode},
                        {"address", a.address},
                        {"frozen", a.frozen}};
    // Bytes that are not valid UTF-8 come out as the replacement character; the default handler
    // would throw on them.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

std::string utc(std::int64_t at) {
    const std::time_t t = static_cast<std::time_t>(at);
    std::tm tm{};
    char text[32] = "";
    // A time that gmtime_r cannot convert leaves the text empty.
    if (gmtime_r(&t, &tm)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The money columns by the names the operator reads; the zero ones left out.
nlohmann::json moneyJson(const BookMoney& m, bool all) {
    // Made an object from the start, so a change with no nonzero column prints as {} and not as
    // null.
    nlohmann::json j = nlohmann::json::object();
    const std::pair<const char*, double> columns[] = {{"balance", m.balance}, {"creditNotReported", m.credit},
                                                      {"earned", m.earned},   {"spentOnSpins", m.spent},
                                                      {"received", m.in},     {"sent", m.out}};
    for (const auto& [name, value] : columns)
        if (all || value != 0) j[name] = value;
    return j;
}

}  // namespace

std::string describeLedger(const AccountBook& b, const AccountJournal& journal) {
    nlohmann::json lines = nlohmann::json::array();
    BookMoney sums;
    for (const auto& e : journal.entries) {
        nlohmann::json line = {{"at", e.at}, {"time", utc(e.at)}, {"reason", reasonName(e.reason)}};
        // Zero stands for no other account, and the key is then left out.
        if (e.otherAccount != 0) line["account"] = e.otherAccount;
        line["change"] = moneyJson(e.change, false);
        lines.push_back(line);
        sums += e.change;
    }
    nlohmann::json j = moneyJson(moneyOf(b), true);
    j["notYetTaken"] = b.pending;
    j["heldReferralBonuses"] = journal.heldBonuses;
    j["entries"] = lines;
    j["entriesSum"] = moneyJson(sums, true);
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace backend
