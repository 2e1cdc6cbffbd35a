/*
 * Derives the level from the total experience by adding up the table's spans, then copies the
 * result to the bars, the labels and the hub's playerLevel. Nothing is cached, so updateExpBar has
 * to be called after the total changes.
 */
#include "shell/levels.h"

#include "core/game_controller.h"
#include "engine/core/log.h"
#include "server/server_comunication.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

using engine::Log;

float Levels::Band::fill() const {
    // With a span of 200 and 50 still missing the bar stands at 0.75. A span of zero counts as
    // full, which avoids the division.
    return levelExp > 0 ? 1.0f - static_cast<float>(expToLevelUp) / static_cast<float>(levelExp) : 1.0f;
}

// Each table entry is the span of one level, not a running total, and the table must not be empty.
// With spans 100 and 200, a total of 150 passes the first sum and stops at 300: level 2, 150
// missing, span 200. A total of exactly 100 is already level 2.
Levels::Band Levels::bandOf(std::int32_t totalExp) {
    const auto& table = GameController::expTable;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        sum += table[i];
        if (sum > totalExp)
            return {static_cast<std::int32_t>(i + 1), static_cast<std::int32_t>(sum - totalExp), table[i]};
    }
    // Past the whole table: the top level, full.
    return {static_cast<std::int32_t>(table.size()), 0, table.back()};
}

std::int32_t Levels::getCurrentLevel(std::int32_t currentExp) { return bandOf(currentExp).level; }

void Levels::updateExpBar() {
    if (!gameController) return;
    const Band band = bandOf(gameController->playerData->totalExp);
    if (band.level == 8 && gameController->serverComunication)
        gameController->serverComunication->RefferalLevel(8).start(*this);
    const float fill = band.fill();
    for (auto* bar : {imgLevelBar, lblBarInMenu})
        if (bar) bar->fillAmount = fill;
    gameController->playerLevel = band.level;
    for (auto* label : {lblLevel, lblLevelInMenu})
        if (label) label->text = std::to_string(band.level);
    // The log counts levels from 0, so level 1 is logged as 0.
    Log::info("currentLevel:" + std::to_string(band.level - 1));
    Log::info("expToLevelUp:" + std::to_string(band.expToLevelUp));
    Log::info("levelExp:" + std::to_string(band.levelExp));
    const float ratio =
        band.levelExp > 0 ? static_cast<float>(band.expToLevelUp) / static_cast<float>(band.levelExp) : 0;
    Log::info("(float)expToLevelUp / levelExp :" + std::to_string(ratio));
}

void Levels::checkLevel6(std::int32_t addedExp) {
    if (!gameController) return;
    auto& record = *gameController->playerData;
    const std::int32_t before = getCurrentLevel(record.totalExp);
    const std::int32_t after = getCurrentLevel(record.totalExp + addedExp);
    // Both sides are checked, so experience gained later within level 6 does not pay the bonus
    // again.
    if (before != 5 || after != 6) return;
    record.totalDEder += 5.0f;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(record.totalDEder));
    Log::info(std::string("Add DEder By Level 6:") + buf);
    gameController->updatePlayerCurrentDEder();
}
