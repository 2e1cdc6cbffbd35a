// The game scene with the car shop open: refreshing its 30 rows (each press
// of a gold button does it), and one whole frame with the shop and the
// headless draw list; and the trip of an advert's answer from the SDK's
// worker to the game through the main-thread queue.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/game_app.h"
#include "core/game_controller.h"
#include "engine/core/clock.h"
#include "features/dialog_shop.h"
#include "server/server_comunication.h"
#include "shell/ad_manager.h"
#include "shell/ui_controller.h"
#include "tests/support/temp_folder.h"

namespace {

struct ShopScene {
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    std::unique_ptr<GameApp> app;
    GameController* gc = nullptr;

    ShopScene() {
        GameOptions options{folder.path(), &clock, 7};
        options.ads.fillDelaySeconds = 0;
        app = std::make_unique<GameApp>(options);
        GameApp::resetClassLevelState();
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
    ~ShopScene() {
        app.reset();
        GameApp::resetClassLevelState();
    }
    DialogShop& shop() { return *gc->uiController->dialogShop->getComponent<DialogShop>(); }
};

void BM_ShopRefresh(benchmark::State& state) {
    ShopScene scene;
    for (auto _ : state) scene.shop().refreshShopList();
}
BENCHMARK(BM_ShopRefresh);

void BM_GameFrameWithTheShopOpen(benchmark::State& state) {
    ShopScene scene;
    for (auto _ : state) scene.app->world().frame(1.0f / 60);
}
BENCHMARK(BM_GameFrameWithTheShopOpen);

// From the request to the loaded event on the main thread.
void BM_AdvertAnswerReachesTheGame(benchmark::State& state) {
    ShopScene scene;
    AdManager& ads = *scene.gc->adManager;
    for (auto _ : state) {
        ads.RequestAndLoadRewardedAd();
        while (!ads.isLoaded()) {
            scene.app->ads().waitUntilIdle(1000);
            scene.app->world().frame(0);
        }
    }
}
BENCHMARK(BM_AdvertAnswerReachesTheGame);

}  // namespace
