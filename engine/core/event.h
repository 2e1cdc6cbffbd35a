#pragma once
// A multicast callback. Handlers are keyed by their owner so that a component
// can unsubscribe what it subscribed; raising walks a snapshot, so a handler
// may subscribe or unsubscribe others while it runs.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    void subscribe(const void* owner, Handler handler) { handlers_.emplace_back(owner, std::move(handler)); }
    void unsubscribe(const void* owner) {
        std::erase_if(handlers_, [&](const auto& h) { return h.first == owner; });
    }
    void clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }
    std::size_t size() const { return handlers_.size(); }

    void raise(Args... args) const {
        auto snapshot = handlers_;
        for (auto& entry : snapshot) {
            // Skip handlers removed by an earlier one during this raise.
            const void* owner = entry.first;
            const bool still =
                std::any_of(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h.first == owner; });
            if (still) entry.second(args...);
        }
    }

private:
    std::vector<std::pair<const void*, Handler>> handlers_;
};

}  // namespace engine
