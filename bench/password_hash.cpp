// Bare argon2id verification at the server's default cost (2 passes, 19 MiB),
// on one thread and on one per core: the ceiling for logins per second here.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "backend/security.h"

static void BM_VerifyPassword(benchmark::State& state) {
    static const std::string hash = backend::security::hashPassword("bench-password", 2, 19 * 1024 * 1024).value_or("");
    if (hash.empty()) state.SkipWithError("no memory for the hash");
    for (auto _ : state) benchmark::DoNotOptimize(backend::security::verifyPassword(hash, "bench-password"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VerifyPassword)
    ->Threads(1)
    ->Threads(static_cast<int>(std::thread::hardware_concurrency()))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
