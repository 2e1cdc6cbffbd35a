// The leaderboard in the real game scene: rebuilding the top-200 tab from an
// answer (200 rows destroyed and made again, and the frame that follows), and
// one frame with the dialog open at rest.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/game_app.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "features/dialog_top.h"
#include "server/server_comunication.h"
#include "shell/ui_controller.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

namespace {

struct TopScene {
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    std::unique_ptr<GameApp> app;
    DialogTop* top = nullptr;

    TopScene() {
        engine::Log::setMinimumLevel(engine::LogLevel::Warning);
        GameApp::resetClassLevelState();
        app = std::make_unique<GameApp>(GameOptions{folder.path(), &clock, testsupport::kFixedSeed});
        MyConstant::setTutorialStep(8);
        app->startOnLocalRecord();
        app->world().frame(1.0f / 60);
        auto* ui =
            app->world().findWithTag(MyConstant::TAG_GAME_CONTROLLER)->getComponent<GameController>()->uiController;
        auto answer = std::make_shared<TopInfo>();
        for (int i = 0; i < 200; ++i) answer->success.push_back({"Player " + std::to_string(i), 1000.0f - i});
        ServerComunication::topDEderInfo = answer;
        ui->openDialogTop();  // no server client here: nothing is asked
        top = ui->dialogTop->getComponent<DialogTop>();
        top->onGetTop200("", true);
        app->run(0.5);
    }
    ~TopScene() {
        app.reset();
        GameApp::resetClassLevelState();
    }
};

void BM_LeaderboardRebuild(benchmark::State& state) {
    TopScene scene;
    for (auto _ : state) {
        scene.top->onGetTop200("", true);
        scene.app->world().frame(1.0f / 60);
    }
}
BENCHMARK(BM_LeaderboardRebuild)->Unit(benchmark::kMicrosecond);

void BM_LeaderboardOpenFrame(benchmark::State& state) {
    TopScene scene;
    for (auto _ : state) scene.app->world().frame(1.0f / 60);
}
BENCHMARK(BM_LeaderboardOpenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
