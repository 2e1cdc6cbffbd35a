#include "backend/metrics.h"

#include <algorithm>
#include <cstdio>

namespace backend {
namespace {

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

void header(std::string& out, const char* name, const char* type, const char* help) {
    out += std::string("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

void line(std::string& out, const std::string& name, const std::string& labels, const std::string& value) {
    out += name;
    if (!labels.empty()) out += '{' + labels + '}';
    out += ' ' + value + '\n';
}

// A metric of one value without labels.
void single(std::string& out, const char* name, const char* type, const char* help, const std::string& value) {
    header(out, name, type, help);
    line(out, name, "", value);
}

}  // namespace

Metrics::Metrics(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    paths.push_back("other");
    for (auto& p : paths) {
        paths_.push_back(std::make_unique<Path>());
        paths_.back()->name = std::move(p);
    }
}

void Metrics::count(std::string_view path, int status, std::chrono::nanoseconds took) {
    auto end = paths_.end() - 1;  // "other"
    auto it =
        std::lower_bound(paths_.begin(), end, path, [](const auto& p, std::string_view n) { return p->name < n; });
    Path& p = (it != end && (*it)->name == path) ? **it : *paths_.back();
    const auto s = std::find(kStatuses.begin(), kStatuses.end(), status) - kStatuses.begin();
    p.statuses[static_cast<std::size_t>(s)].fetch_add(1, std::memory_order_relaxed);
    const double seconds = std::chrono::duration<double>(took).count();
    const auto b = std::lower_bound(kSeconds.begin(), kSeconds.end(), seconds) - kSeconds.begin();
    p.buckets[static_cast<std::size_t>(b)].fetch_add(1, std::memory_order_relaxed);
    p.nanos.fetch_add(static_cast<std::uint64_t>(std::max<std::int64_t>(0, took.count())), std::memory_order_relaxed);
}

std::string Metrics::text(const Gauges& g) const {
    std::string out;
    header(out, "mergeroad_requests_total", "counter", "Requests answered, by path and status.");
    for (const auto& p : paths_)
        for (std::size_t i = 0; i <= kStatuses.size(); ++i) {
            const auto n = p->statuses[i].load(std::memory_order_relaxed);
            if (n == 0) continue;
            const std::string status = i < kStatuses.size() ? std::to_string(kStatuses[i]) : "other";
            line(out, "mergeroad_requests_total", "path=\"" + p->name + "\",status=\"" + status + '"',
                 std::to_string(n));
        }
    header(out, "mergeroad_request_duration_seconds", "histogram", "Time the server took to answer, by path.");
    for (const auto& p : paths_) {
        std::uint64_t total = 0;
        for (const auto& b : p->buckets) total += b.load(std::memory_order_relaxed);
        if (total == 0) continue;
        const std::string path = "path=\"" + p->name + '"';
        std::uint64_t below = 0;
        for (std::size_t i = 0; i < kSeconds.size(); ++i) {
            below += p->buckets[i].load(std::memory_order_relaxed);
            line(out, "mergeroad_request_duration_seconds_bucket", path + ",le=\"" + number(kSeconds[i]) + '"',
                 std::to_string(below));
        }
        line(out, "mergeroad_request_duration_seconds_bucket", path + ",le=\"+Inf\"", std::to_string(total));
        line(out, "mergeroad_request_duration_seconds_sum", path,
             number(static_cast<double>(p->nanos.load(std::memory_order_relaxed)) / 1e9));
        line(out, "mergeroad_request_duration_seconds_count", path, std::to_string(total));
    }
    if (g.writes) {
        const auto& w = *g.writes;
        header(out, "mergeroad_write_batch_size", "histogram", "Writes committed together in one transaction.");
        std::uint64_t below = 0;
        for (std::size_t i = 0; i < w.batchSizes.size(); ++i) {
            below += w.batchSizes[i];
            line(out, "mergeroad_write_batch_size_bucket", "le=\"" + std::to_string(1u << i) + '"',
                 std::to_string(below));
        }
        line(out, "mergeroad_write_batch_size_bucket", "le=\"+Inf\"", std::to_string(w.commits));
        line(out, "mergeroad_write_batch_size_sum", "", std::to_string(w.writes));
        line(out, "mergeroad_write_batch_size_count", "", std::to_string(w.commits));
        single(out, "mergeroad_writes_waiting", "gauge", "Writes queued behind the batch being written.",
               std::to_string(w.waiting));
        single(out, "mergeroad_wal_bytes", "gauge", "Length of the SQLite write-ahead log after the last commit.",
               std::to_string(w.walBytes));
        single(out, "mergeroad_wal_restarts_total", "counter", "Checkpoints that started the write-ahead log over.",
               std::to_string(w.walRestarts));
        single(out, "mergeroad_wal_restart_seconds_total", "counter",
               "Time writes waited for the checkpoints that started the log over.",
               number(static_cast<double>(w.walRestartMicros) / 1e6));
        single(out, "mergeroad_wal_restart_longest_seconds", "gauge", "The longest of those waits so far.",
               number(static_cast<double>(w.longestWalRestartMicros) / 1e6));
    }
    single(out, "mergeroad_live_sessions", "gauge", "Login sessions used within their idle time.",
           std::to_string(g.liveSessions));
    single(out, "mergeroad_password_hashes_waiting", "gauge", "Password hashes queued for a hashing slot.",
           std::to_string(g.hashesWaiting));
    single(out, "mergeroad_password_hashes_running", "gauge", "Password hashes running now.",
           std::to_string(g.hashesRunning));
    single(out, "mergeroad_deder_clamps_total", "counter", "DEder reports cut to what the account could have earned.",
           std::to_string(clamps_.load(std::memory_order_relaxed)));
    return out;
}

}  // namespace backend
