/*
 * Plays the reveal of a merged car and then waits for the player. mergeCar() shows the screen with
 * its light and prompt hidden, fills in the names and the power, and starts the clip; the clip's
 * completion callback brings up the light and the prompt. close() hides the screen and lets the
 * tutorial and the purchase button catch up.
 */
#include "core/unlock_new_car.h"

#include "core/game_controller.h"
#include "core/merge_car_animation.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/core/physics.h"
#include "engine/ui/label.h"
#include "shell/dialog_tutorial.h"
#include "shell/game_sounds.h"
#include "shell/sound_manager.h"

void UnlockNewCar::setColliderEnabled(bool on) {
    if (auto* box = gameObject().getComponent<engine::BoxCollider>()) box->setEnabled(on);
}

void UnlockNewCar::onEnable() { setColliderEnabled(true); }

void UnlockNewCar::mergeCar(std::int32_t carID) {
    gameObject().setActive(true);
    lightEffect->setActive(false);
    tapToContinue->setActive(false);
    oldCarImageName = "xe_" + std::to_string(carID);
    newCarImageName = "xe_" + std::to_string(carID + 1);
    // A carID outside the table leaves the label with the text it had.
    if (carID >= 0 && carID < static_cast<std::int32_t>(GameController::carPowerTable.size()))
        lblCarPower->text =
            MyConstant::convertDisplayGold(GameController::carPowerTable[static_cast<std::size_t>(carID)]) + "/s";
    auto* skeleton = attachPictures();
    auto* entry = skeleton ? skeleton->setAnimation(0, mergeClip("animation"), false) : nullptr;
    if (!entry) return;
    entry->complete.push_back([this](engine::TrackEntry&) {
        lightEffect->setActive(true);
        tapToContinue->setActive(true);
        // onEnable() switched the collider on; once it is off, it no longer swallows the player's
        // tap.
        setColliderEnabled(false);
        SoundManager::PlaySound(GameSounds::Unlock);
        engine::Log::info("An animation ended!");
    });
}

void UnlockNewCar::close() {
    gameObject().setActive(false);
    // The tutorial dialog is optional here, while gameController must be set.
    if (gameController->dialogTutorial) gameController->dialogTutorial->onUnlockScreenClosed();
    gameController->setCarPurchaseButton();
}
