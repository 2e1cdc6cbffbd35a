#pragma once
// The operator's commands on one account (mergeroad-server admin), on either storage.
#include <optional>
#include <string>
#include <vector>

#include "backend/storage.h"

namespace backend {

// The account named by an e-mail, a wallet address ("0x" and 40 hex digits) or an ID.
std::optional<Account> findAccount(Storage& storage, const std::string& name);

// The account as the operator reads it: one JSON object, without its password hash.
std::string describeAccount(const Account& account);

// The account's DEder book as the ledger keeps it, one JSON object: its sums (what the cars,
// spins and the bonus earned, what spins cost, what came in and went out), every change of
// its journal with its reason and time, and what those changes sum to.
std::string describeLedger(const AccountBook& book, const AccountJournal& journal);

}  // namespace backend
