#include "backend/request_memory.h"

#include <cctype>
#include <chrono>
#include <stdexcept>

namespace backend {

bool RequestMemory::validKey(const std::string& key) {
    if (key.size() < 8 || key.size() > 64) return false;
    for (char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

void RequestMemory::forgetOld(const std::string& scope, std::int64_t now) {
    auto& keys = order_[scope];
    while (!keys.empty()) {
        auto it = entries_.find({scope, keys.front()});
        const bool stale = it == entries_.end() ||
                           (it->second.done && (keys.size() > perScope_ || now - it->second.at > keepSeconds_));
        if (!stale) break;
        if (it != entries_.end()) entries_.erase(it);
        keys.pop_front();
    }
}

std::string RequestMemory::once(const std::string& scope, const std::string& key, std::int64_t now,
                                const std::function<std::string()>& answer) {
    std::unique_lock lock(mutex_);
    forgetOld(scope, now);
    const Id id{scope, key};
    if (auto it = entries_.find(id); it != entries_.end()) {
        // The first may still run on another worker: its answer is the answer.
        const bool done = finished_.wait_for(lock, std::chrono::seconds(30), [&] {
            auto e = entries_.find(id);
            return e == entries_.end() || e->second.done;
        });
        auto e = entries_.find(id);
        if (done && e != entries_.end()) {
            return e->second.answer;
        }
        if (!done) throw std::runtime_error("a repeated request waited too long for the first");
        // The first failed without an answer: this one runs in its place.
    }
    if (entries_.find(id) == entries_.end()) order_[scope].push_back(key);
    entries_[id] = Entry{false, {}, now};
    lock.unlock();
    std::string out;
    try {
        out = answer();
    } catch (...) {
        lock.lock();
        entries_.erase(id);
        finished_.notify_all();
        throw;
    }
    lock.lock();
    auto& e = entries_[id];
    e.done = true;
    e.answer = out;
    finished_.notify_all();
    return out;
}

}  // namespace backend
