// The daily counters' return: when the server's day turns while a spin or an
// advert counter is used up, the game asks the server for them again.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "features/free_count_report.h"

using namespace scenekit;

void installFreeCountRefill(GameSceneParts& parts) {
    auto& refill = node(parts.root, "FreeCountRefill", {0, 0}).addComponent<FreeCountRefill>();
    refill.gameController = &parts.gameController;
}
