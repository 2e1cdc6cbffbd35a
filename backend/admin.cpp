#include "backend/admin.h"

#include <nlohmann/json.hpp>

namespace backend {

std::optional<Account> findAccount(Storage& storage, const std::string& name) {
    if (name.find('@') != std::string::npos) return storage.accountByEmail(name);
    if (name.size() == 42 && name.rfind("0x", 0) == 0) return storage.accountByAddress(name);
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
                        {"address", a.address}};
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string describeLedger(const AccountBook& b, const std::vector<LedgerEntry>& entries) {
    static constexpr const char* kReasons[] = {"referral bonus", "transfer received", "transfer sent"};
    nlohmann::json lines = nlohmann::json::array();
    for (const auto& e : entries) {
        nlohmann::json line = {{"at", e.at},
                               {"reason", kReasons[static_cast<int>(e.kind)]},
                               {"account", e.otherAccount},
                               {"amount", e.amount}};
        if (e.kind == LedgerEntry::Kind::ReferralBonus) line["tier"] = e.tier;
        lines.push_back(line);
    }
    nlohmann::json j = {{"balance", b.balance},          {"notYetTaken", b.pending}, {"earned", b.earned},
                        {"spentOnSpins", b.spent},       {"received", b.in},         {"sent", b.out},
                        {"creditNotReported", b.credit}, {"entries", lines}};
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace backend
