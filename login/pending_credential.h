#pragma once
// A change of the login (a guest bound to an e-mail, a new password) whose
// answer may never come: the server may have made it all the same. Its
// credential is kept before the request goes out; the next login tries it
// first, then the one stored before, and keeps whichever the server takes.
#include <optional>
#include <string>

#include "records/server_records.h"

class PendingCredential {
public:
    enum class Kind { Binding, Password };

    // Kept before the request is sent, so that a quit or a lost answer leaves it behind.
    static void keep(Kind kind, const std::string& email, const std::string& password);
    // The credential the device logs in with as it stands (the guest's, else the account's).
    static ObjectUserLogin stored();
    // The pending credential when it would replace `login` (the same account, or its guest when bound).
    static std::optional<ObjectUserLogin> insteadOf(const ObjectUserLogin& login);
    // The server made the change: the pending credential becomes the account's
    // stored login (`accountEmail` as the server spells it) and is forgotten.
    static void adopt(const std::string& accountEmail);
    // The server refused it, or logged in with the old one: forgotten.
    static void clear();
    // A login of `accountEmail` with `used` succeeded: settles a pending change of that account.
    static void loggedIn(const std::string& accountEmail, const ObjectUserLogin& used);
};
