#pragma once
// The operator's commands on one account (mergeroad-server admin), on either storage.
#include <optional>
#include <string>

#include "backend/storage.h"

namespace backend {

// The account named by an e-mail, a wallet address ("0x" and 40 hex digits) or an ID.
std::optional<Account> findAccount(Storage& storage, const std::string& name);

// The account as the operator reads it: one JSON object, without its password hash.
std::string describeAccount(const Account& account);

}  // namespace backend
