/*
 * Packs the three stored counters into one JSON object and sends it; callers must store a lowered
 * counter first, because the values are read here.
 */
#include "features/free_count_report.h"

#include <string>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "server/server_comunication.h"

void reportFreeCounts(GameController& gameController, engine::Component& owner) {
    if (!gameController.serverComunication) return;
    // Numbers need no escaping, so plain joining is enough:
    // {"freespincount":4,"xcoinspincount":5,"freegoldcount":10}.
    const std::string data = "{\"freespincount\":" + std::to_string(MyConstant::getFreeSpinWatchAdCount()) +
                             ",\"xcoinspincount\":" + std::to_string(MyConstant::getDEderSpinCount()) +
                             ",\"freegoldcount\":" + std::to_string(MyConstant::getNoGoldWatchAdCount()) + "}";
    gameController.serverComunication->updateFreeCount(data).start(owner);
}
