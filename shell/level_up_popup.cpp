#include "shell/level_up_popup.h"

#include <string>

#include "core/game_controller.h"
#include "engine/ui/label.h"
#include "shell/game_sounds.h"
#include "shell/sound_manager.h"
#include "shell/ui_scale_animation.h"

void LevelUpPopup::update() {
    if (!gameController || !gameController->gameLoaded()) return;
    const std::int32_t level = gameController->playerLevel;
    if (level <= 0) return;
    // The level the scene starts at is no level-up.
    if (seenLevel_ > 0 && level > seenLevel_) pendingLevel_ = level;
    seenLevel_ = level;
    // A level reached by an unlocking merge waits for the unlock screen to close.
    const auto* unlock = gameController->unlockNewCarScreen;
    if (pendingLevel_ > 0 && !(unlock && unlock->activeSelf())) {
        show(pendingLevel_);
        pendingLevel_ = 0;
    }
}

void LevelUpPopup::show(std::int32_t level) {
    if (lblLevelUp) lblLevelUp->text = "Level " + std::to_string(level) + "!";
    UIScaleAnimation::openDialog(dialogLevelUp);
    SoundManager::PlaySound(GameSounds::LevelUp);
    // A second level-up while it shows keeps it up for the full time again.
    if (closeCall_) cancelInvoke(closeCall_);
    closeCall_ = invoke(
        [this] {
            closeCall_ = 0;
            UIScaleAnimation::closeDialog(dialogLevelUp);
        },
        kShowSeconds);
}
