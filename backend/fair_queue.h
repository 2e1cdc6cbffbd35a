#pragma once
// Jobs for a fixed set of threads, taken fairly among the flows that bring them: the flows
// take turns, one job each, round and round, so a flow's backlog delays another flow's first
// job by at most one job of each flow waiting. A flow holds a bounded number of jobs waiting;
// the flows that name one share run a bounded number of its jobs at once, so that a crowd of
// flows with one aim (many addresses trying one account) holds only that many threads.
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace backend {

class FairQueue {
public:
    using Job = std::function<void()>;  // must not throw

    FairQueue(int threads, int waitingPerFlow, int runningPerShare);
    ~FairQueue();  // stop()
    FairQueue(const FairQueue&) = delete;
    FairQueue& operator=(const FairQueue&) = delete;

    // Queues `job` in `flow`, to run when its turn comes and its share has room (an empty share
    // bounds nothing). False when the flow already holds its bound, or the queue has stopped:
    // then `job` is left as it was.
    bool push(const std::string& flow, const std::string& share, Job&& job);
    // Jobs waiting now, not those running.
    int waiting() const;
    // Drops the jobs waiting, lets those running end, and joins the threads; safe to call twice.
    void stop();

private:
    struct Waiting {
        std::string share;
        Job job;
    };
    struct Flow {
        std::deque<Waiting> jobs;
        std::list<std::string>::iterator turn;
    };
    // Takes the job to run next into `next`: the first flow in turn with a job whose share has
    // room, and within the flow its first such job. False when no job may run now.
    bool take(Waiting& next);
    void work();

    const int waitingPerFlow_;
    const int runningPerShare_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::unordered_map<std::string, Flow> flows_;   // only flows with jobs waiting
    std::list<std::string> turns_;                  // those flows, the next to be served first
    std::unordered_map<std::string, int> running_;  // jobs running, by share
    int waiting_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace backend
