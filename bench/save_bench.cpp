// The local save: serialise the record and replace the file atomically; and
// reading a record back from its text.
#include <benchmark/benchmark.h>

#include "engine/core/files.h"
#include "records/player_data.h"
#include "tests/support/temp_folder.h"

namespace {

PlayerData busyRecord() {
    PlayerData d;
    d.totalExp = 74937;
    d.totalGold = 464065028911;
    d.totalDEder = 12.34567f;
    d.lastTimeGetGold = "-8584234567890123456";
    d.listCarInSlotID = {30, 29, 28, 27, 26, 25, 24, 23, 22, 21};
    d.listCarOnRoadSlotNumber = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Ten cars, from "vip-0" at level 31 to "vip-9" at level 40, so the text carries a filled VIP
    // list too.
    for (int i = 0; i < 10; ++i)
        d.listVIPCar.push_back(
            {"vip-" + std::to_string(i), 31 + i, "-8584234567890123456", 86400, "-8584234567890123456", 0.00009f});
    return d;
}

void BM_SerialiseAndReplaceFile(benchmark::State& state) {
    testsupport::TempFolder dir;
    const PlayerData d = busyRecord();
    for (auto _ : state) {
        // Serialising is timed along with the write; BM_Serialise gives its share alone. After the
        // first pass each write replaces an existing file of the same name.
        const std::string text = d.toJson();
        benchmark::DoNotOptimize(engine::writeFileAtomic(dir / "PlayerData.json", text));
    }
}
BENCHMARK(BM_SerialiseAndReplaceFile)->Unit(benchmark::kMicrosecond);

void BM_Serialise(benchmark::State& state) {
    const PlayerData d = busyRecord();
    for (auto _ : state) benchmark::DoNotOptimize(d.toJson());
}
BENCHMARK(BM_Serialise);

void BM_ParseRecord(benchmark::State& state) {
    const std::string text = busyRecord().toJson();
    for (auto _ : state) {
        // A new record for each pass, so no parse starts from fields the last one filled; making
        // and destroying it is part of the measured time.
        PlayerData d;
        benchmark::DoNotOptimize(PlayerData::fromJson(text, d));
    }
}
BENCHMARK(BM_ParseRecord);

}  // namespace
