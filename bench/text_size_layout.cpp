// The text size's layout in the game scene with the car shop open at 150 %:
// a whole layout of the dialog and its 30 rows (as when the size or a text
// changes), and one frame in which nothing changed (the check only).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/game_app.h"
#include "core/game_controller.h"
#include "engine/core/clock.h"
#include "engine/ui/text_fit.h"
#include "server/server_comunication.h"
#include "shell/text_size.h"
#include "shell/ui_controller.h"
#include "tests/support/temp_folder.h"

namespace {

struct ShopAt150 {
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    std::unique_ptr<GameApp> app;
    GameController* gc = nullptr;

    ShopAt150() {
        GameOptions options{folder.path(), &clock, 7};
        app = std::make_unique<GameApp>(options);
        GameApp::resetClassLevelState();
        TextSize::set(150);
        auto record = std::make_shared<PlayerData>();
        record->highestCarUnlocked = 18;
        record->totalGold = 1'000'000'000;
        ServerComunication::onlinePlayerData = record;
        app->world().loadScene("GamePlay");
        app->run(0.1);
        gc = app->world().findWithTag("GameController")->getComponent<GameController>();
        gc->uiController->openDialogShop();
        app->run(0.5);
    }
    ~ShopAt150() {
        app.reset();
        GameApp::resetClassLevelState();
    }
    engine::TextFit& fit() { return *gc->uiController->dialogShop->getComponent<engine::TextFit>(); }
};

void BM_ShopLayoutAt150(benchmark::State& state) {
    ShopAt150 scene;
    for (auto _ : state) scene.fit().layout();
}
BENCHMARK(BM_ShopLayoutAt150);

void BM_GameFrameWithTheShopOpenAt150(benchmark::State& state) {
    ShopAt150 scene;
    for (auto _ : state) scene.app->world().frame(1.0f / 60);
}
BENCHMARK(BM_GameFrameWithTheShopOpenAt150);

}  // namespace
