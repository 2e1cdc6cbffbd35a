#include "backend/fair_queue.h"

#include <algorithm>
#include <utility>

namespace backend {

FairQueue::FairQueue(int threads, int waitingPerFlow, int runningPerShare)
    : waitingPerFlow_(std::max(1, waitingPerFlow)), runningPerShare_(std::max(1, runningPerShare)) {
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { work(); });
}

FairQueue::~FairQueue() { stop(); }

bool FairQueue::push(const std::string& flow, const std::string& share, Job&& job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        auto [at, fresh] = flows_.try_emplace(flow);
        Flow& f = at->second;
        if (static_cast<int>(f.jobs.size()) >= waitingPerFlow_) return false;
        if (fresh) f.turn = turns_.insert(turns_.end(), flow);
        f.jobs.push_back({share, std::move(job)});
        ++waiting_;
    }
    ready_.notify_one();
    return true;
}

bool FairQueue::take(Waiting& next) {
    for (auto turn = turns_.begin(); turn != turns_.end(); ++turn) {
        auto at = flows_.find(*turn);
        auto& jobs = at->second.jobs;
        auto job = std::find_if(jobs.begin(), jobs.end(), [&](const Waiting& w) {
            if (w.share.empty()) return true;
            auto r = running_.find(w.share);
            return r == running_.end() || r->second < runningPerShare_;
        });
        if (job == jobs.end()) continue;  // its shares are busy: it keeps its place in turn
        next = std::move(*job);
        jobs.erase(job);
        --waiting_;
        if (!next.share.empty()) ++running_[next.share];
        if (jobs.empty()) {
            turns_.erase(turn);
            flows_.erase(at);
        } else {
            turns_.splice(turns_.end(), turns_, turn);  // served: last in turn
        }
        return true;
    }
    return false;
}

void FairQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        Waiting next;
        // A share's room frees only when a job of this queue ends, and the thread that ran
        // it looks again here before it sleeps: waking another for it is not needed.
        ready_.wait(lock, [&] { return stopping_ || take(next); });
        if (!next.job) return;  // stopping
        lock.unlock();
        next.job();
        next.job = nullptr;  // what it holds goes before the lock is taken again
        lock.lock();
        if (!next.share.empty()) {
            auto r = running_.find(next.share);
            if (--r->second == 0) running_.erase(r);
        }
        if (stopping_) return;
    }
}

int FairQueue::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

void FairQueue::stop() {
    std::unordered_map<std::string, Flow> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(flows_);
        turns_.clear();
        waiting_ = 0;
    }
    ready_.notify_all();
    dropped.clear();  // what the dropped jobs hold is let go now, not after the running ones end
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

}  // namespace backend
