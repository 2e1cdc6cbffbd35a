#pragma once
// What the server counts for GET /metrics: requests by path and status and the
// time their handlers took, in the Prometheus text format. Counting takes no
// lock: the paths are known when the server starts.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/storage.h"

namespace backend {

class Metrics {
public:
    // `paths` are the ones counted apart; any other counts as "other".
    explicit Metrics(std::vector<std::string> paths);

    void count(std::string_view path, int status, std::chrono::nanoseconds took);
    void countClamp() { clamps_.fetch_add(1, std::memory_order_relaxed); }

    // What the storage and the hashing gate tell at the time of a scrape.
    struct Gauges {
        std::optional<WriteStats> writes;
        std::int64_t liveSessions = 0;
        int hashesWaiting = 0;
        int hashesRunning = 0;
    };
    // The whole exposition.
    std::string text(const Gauges& gauges) const;

    static constexpr std::array<int, 10> kStatuses = {200, 400, 404, 409, 413, 422, 431, 500, 501, 503};
    static constexpr std::array<double, 13> kSeconds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                        0.1,    0.25,  0.5,    1,     2.5,  5};

private:
    struct Path {
        std::string name;
        std::array<std::atomic<std::uint64_t>, kStatuses.size() + 1> statuses{};  // the last: any other
        std::array<std::atomic<std::uint64_t>, kSeconds.size() + 1> buckets{};    // not cumulative; the last: +Inf
        std::atomic<std::uint64_t> nanos{0};
    };
    std::vector<std::unique_ptr<Path>> paths_;  // sorted by name, "other" last
    std::atomic<std::uint64_t> clamps_{0};
};

}  // namespace backend
