#pragma once
// The answers the server gave to requests that carried an "Idempotency-Key":
// a request sent again with the same key (a client's resend after a lost
// connection) gets the first answer and has no second effect. Kept in the
// storage, so every server process on one database knows them, for a while,
// per scope (the path and the caller), bounded per scope.
#include <cstdint>
#include <functional>
#include <string>

#include "backend/storage.h"

namespace backend {

class RequestMemory {
public:
    explicit RequestMemory(Storage& storage, std::int64_t keepSeconds = 24 * 3600, int perScope = 256)
        : storage_(storage), keepSeconds_(keepSeconds), perScope_(perScope) {}

    // A key the server accepts: 8 to 64 letters, digits and dashes.
    static bool validKey(const std::string& key);

    // The first answer for (scope, key), running `answer` only the first time.
    // A repeat that arrives while the first still runs (in any process) waits for its answer.
    std::string once(const std::string& scope, const std::string& key, std::int64_t now,
                     const std::function<std::string()>& answer);

private:
    Storage& storage_;
    std::int64_t keepSeconds_;
    int perScope_;
};

}  // namespace backend
