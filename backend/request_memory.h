#pragma once
// The answers the server gave to requests that carried an "Idempotency-Key":
// a request sent again with the same key (a client's resend after a lost
// connection) gets the first answer and has no second effect. Kept in memory
// for a while, per scope (the path and the caller), bounded per scope.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace backend {

class RequestMemory {
public:
    RequestMemory(std::int64_t keepSeconds = 24 * 3600, std::size_t perScope = 256)
        : keepSeconds_(keepSeconds), perScope_(perScope) {}

    // A key the server accepts: 8 to 64 letters, digits and dashes.
    static bool validKey(const std::string& key);

    // The first answer for (scope, key), running `answer` only the first time.
    // A repeat that arrives while the first still runs waits for its answer.
    std::string once(const std::string& scope, const std::string& key, std::int64_t now,
                     const std::function<std::string()>& answer);

private:
    struct Entry {
        bool done = false;
        std::string answer;
        std::int64_t at = 0;
    };
    using Id = std::pair<std::string, std::string>;  // scope, key
    void forgetOld(const std::string& scope, std::int64_t now);

    std::int64_t keepSeconds_;
    std::size_t perScope_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::map<Id, Entry> entries_;
    std::map<std::string, std::deque<std::string>> order_;  // per scope, oldest key first
};

}  // namespace backend
