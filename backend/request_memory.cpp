#include "backend/request_memory.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace backend {

bool RequestMemory::validKey(const std::string& key) {
    if (key.size() < 8 || key.size() > 64) return false;
    for (char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

std::string RequestMemory::once(const std::string& scope, const std::string& key, std::int64_t now,
                                const std::function<std::string()>& answer) {
    using std::chrono::steady_clock;
    const auto giveUp = steady_clock::now() + std::chrono::seconds(30);
    auto pause = std::chrono::milliseconds(2);
    std::string first;
    while (true) {
        auto claim = storage_.claimRequest(scope, key, now, keepSeconds_, perScope_, first);
        if (claim == RequestClaim::Answered) return first;
        if (claim == RequestClaim::Mine) break;
        // The first still runs, here or in another process: its answer is the answer.
        if (steady_clock::now() >= giveUp) throw std::runtime_error("a repeated request waited too long for the first");
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    std::string out;
    try {
        out = answer();
    } catch (...) {
        // The first failed without an answer: a repeat runs in its place.
        storage_.dropRequest(scope, key);
        throw;
    }
    storage_.answerRequest(scope, key, out);
    return out;
}

}  // namespace backend
