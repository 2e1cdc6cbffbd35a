#pragma once
// Work posted from other threads (advert callbacks, the embedded server)
// reaches the game only through this queue, drained at the start of a frame.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    void post(std::function<void()> fn) {
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(fn));
        }
        posted_.notify_all();
    }
    // Runs what was posted before the call; work posted meanwhile waits a frame.
    // Returns how many ran.
    std::size_t drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
        }
        for (auto& fn : batch) fn();
        return batch.size();
    }
    // Runs the first `count` posts, waiting at most `maxWait` for those not posted yet
    // (a replayed run runs what the recorded frame ran); returns how many ran.
    std::size_t drainExactly(std::size_t count, std::chrono::milliseconds maxWait) {
        std::vector<std::function<void()>> batch;
        {
            std::unique_lock lock(mutex_);
            posted_.wait_for(lock, maxWait, [&] { return pending_.size() >= count; });
            const auto take = std::min(count, pending_.size());
            batch.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.begin() + take));
            pending_.erase(pending_.begin(), pending_.begin() + take);
        }
        for (auto& fn : batch) fn();
        return batch.size();
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return pending_.empty();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace engine
