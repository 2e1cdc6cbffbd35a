// One frame of the game scene with all ten board cars driving the road.
// MERGEROAD_BENCH_DIR picks the disk the data folder lives on (default: the temp folder).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/game_app.h"
#include "core/game_controller.h"
#include "engine/core/class_level_state.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "server/server_comunication.h"
#include "tests/support/fixed_seed.h"

static void BM_GameSceneFrameTenCarsOnRoad(benchmark::State& state) {
    engine::Log::setMinimumLevel(engine::LogLevel::Warning);
    const char* base = std::getenv("MERGEROAD_BENCH_DIR");
    std::string tmpl = ((base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
                        "mergeroad-bench-XXXXXX")
                           .string();
    const std::filesystem::path folder = ::mkdtemp(tmpl.data());
    engine::ManualClock clock;
    {
        GameOptions options{folder, &clock, testsupport::kFixedSeed};
        options.backgroundFileWrites = true;  // as the game runs: the save file never waits in a frame
        GameApp app(options);
        auto record = std::make_shared<PlayerData>();
        record->listCarInSlotID = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19};
        record->listCarOnRoadSlotNumber = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        ServerComunication::onlinePlayerData = record;
        app.world().loadScene("GamePlay");
        app.world().frame(0);
        app.world().frame(0);
        auto* gc = app.world().findWithTag("GameController")->getComponent<GameController>();
        if (gc->listCarOnRoad.size() != 10) state.SkipWithError("the road does not hold ten cars");
        for (auto _ : state) app.world().frame(1.0f / 60);  // a gold tick and its save every 180 frames
    }
    engine::ClassLevelState::resetAll();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GameSceneFrameTenCarsOnRoad)->Repetitions(5)->ReportAggregatesOnly(true);
