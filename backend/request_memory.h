#pragma once
// The answers the server gave to requests that carried an "Idempotency-Key":
// a request sent again with the same key (a client's resend after a lost
// connection) gets the first answer and has no second effect. Kept in the
// storage, so every server process on one database knows them, for a while,
// bounded per owner (an account, or an address for the calls that make one).
//
// The table learns neither the key nor the request: a row is found by a
// digest keyed with the key, and the answer (which may hold a password or a
// token) is sealed with a key drawn from it, so only a caller that sends the
// key again can read it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "backend/storage.h"

namespace backend {

class RequestMemory {
public:
    explicit RequestMemory(Storage& storage, std::int64_t keepSeconds = 24 * 3600, int perOwner = 256)
        : storage_(storage), keepSeconds_(keepSeconds), perOwner_(perOwner) {}

    // A key the server remembers: 16 to 64 letters, digits and dashes (fewer
    // would be too easy to guess to seal an answer with).
    static bool validKey(const std::string& key);

    enum class Outcome {
        Ran,           // the first time: `answer` ran
        Repeated,      // the first answer, again
        Running,       // the first still runs (in this process or another): ask again shortly
        OtherRequest,  // the key came before with another request
    };
    struct Reply {
        Outcome outcome = Outcome::Ran;
        std::string answer;  // with Ran and Repeated
    };

    // Whose request it is and what it is: `owner` bounds the rows ("account:ID" or
    // "address:ADDRESS"), `scope` keeps callers apart (a key counts within its path
    // and caller), `request` is the whole request as sent. Never waits for another.
    Reply once(const std::string& owner, const std::string& scope, const std::string& key, std::string_view request,
               std::int64_t now, const std::function<std::string()>& answer);

private:
    Storage& storage_;
    std::int64_t keepSeconds_;
    int perOwner_;
};

}  // namespace backend
