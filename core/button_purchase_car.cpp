#include "core/button_purchase_car.h"

#include <algorithm>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "shell/game_sounds.h"
#include "shell/sound_manager.h"
#include "shell/ui_controller.h"

namespace {
const engine::Color kGrey{0.5f, 0.5f, 0.5f, 1};
const engine::Color kWhite{1, 1, 1, 1};
}  // namespace

std::int64_t ButtonPurchaseCar::price(std::int32_t level, std::int32_t purchasedCarCount) {
    const auto i = static_cast<std::size_t>(std::clamp<std::int32_t>(level, 1, 31) - 1);
    return GameController::carPriceTable[i] * purchasedCarCount * GameController::carPriceRate;
}

GameController* ButtonPurchaseCar::controller() {
    if (!gameController)
        if (auto* obj = world().findWithTag(MyConstant::TAG_GAME_CONTROLLER))
            gameController = obj->getComponent<GameController>();
    return gameController;
}

void ButtonPurchaseCar::start() { controller(); }

void ButtonPurchaseCar::setCurrentCar(std::int32_t carID) {
    auto* gc = controller();
    if (!gc) return;
    purchaseCarID = std::max(carID - 5, 1);
    if (imgCarImage) imgCarImage->spriteName = "xe_" + std::to_string(purchaseCarID);
    // A new offer is checked against the gold at once, not at the next change of gold.
    checkAvailable();
}

void ButtonPurchaseCar::updatePrice(const GameController& gc) {
    // Cars from the shop and from adverts raise the count too, so the price is
    // always taken from the count of now, never from when the offer was set.
    carPrice = price(purchaseCarID, gc.playerData->purchasedCarCount);
    if (lblCarPrice) lblCarPrice->text = MyConstant::convertDisplayGold(carPrice);
}

void ButtonPurchaseCar::checkAvailable() {
    auto* gc = controller();
    if (!gc) return;
    updatePrice(*gc);
    const bool goldShort = gc->playerData->totalGold < carPrice;
    const engine::Color colour = goldShort ? kGrey : kWhite;
    if (imgLocked) imgLocked->setActive(goldShort);
    if (auto* button = gameObject().getComponent<engine::Button>()) button->defaultColor = colour;
    // The default colour is the colour the button shows.
    if (auto* face = gameObject().getComponent<engine::Sprite>())
        face->color = {colour.r, colour.g, colour.b, face->color.a};
    if (imgCarImage) imgCarImage->color = {colour.r, colour.g, colour.b, imgCarImage->color.a};
}

void ButtonPurchaseCar::purchaseCar() {
    auto* gc = controller();
    if (!gc) return;
    updatePrice(*gc);
    engine::Log::info("purchaseCar  " + std::to_string(carPrice));
    if (gc->playerData->totalGold < carPrice) {
        if (gc->uiController) gc->uiController->openDialogNotEnoughMoney();
        return;
    }
    if (!gc->addCarToInventory(purchaseCarID)) return;
    SoundManager::PlaySound(GameSounds::Purchase);
    gc->playerData->addGold(-carPrice);
    gc->updatePlayerCurrentGold();  // the new price, and the next car may already be out of reach
}
