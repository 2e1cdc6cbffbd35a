/*
 * Draws one shop row and sells its car. updateRowData takes the level from the row's place in the
 * list, then sets price, power and the locked or unlocked look; it must run before either
 * purchase, since both use the carID it stores. A gold purchase ends by refreshing the whole shop,
 * while an advert purchase is handed to DialogShop.
 */
#include "features/shop_car_row.h"

#include <string>

#include "core/button_purchase_car.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "features/dialog_shop.h"

namespace {
const engine::Color kBlack{0, 0, 0, 1};
const engine::Color kWhite{1, 1, 1, 1};
}  // namespace

// Looked up by tag on first need and then kept; null as long as no controller is found.
GameController* ShopCarRow::controller() {
    if (!gameController)
        if (auto* obj = world().findWithTag(MyConstant::TAG_GAME_CONTROLLER))
            gameController = obj->getComponent<GameController>();
    return gameController;
}

void ShopCarRow::updateRowData() {
    auto* gc = controller();
    if (!gc) return;
    // The first child is level 1, so the rows must stand in level order with nothing else among
    // them.
    carID = gameObject().siblingIndex() + 1;
    engine::Log::info("carID " + std::to_string(carID));
    if (iconCar) iconCar->spriteName = "xe_" + std::to_string(carID);
    if (lblCarName) lblCarName->text = "LEVEL " + std::to_string(carID) + " CAR";
    carPrice = ButtonPurchaseCar::price(carID, gc->playerData->purchasedCarCount);
    if (lblCarPrice) lblCarPrice->text = MyConstant::convertDisplayGold(carPrice);
    // Level 1 reads entry 0, so the table needs an entry for every row in the list.
    const std::int64_t power = GameController::carPowerTable[static_cast<std::size_t>(carID - 1)];
    if (lblCarPower) lblCarPower->text = MyConstant::convertDisplayGold(power) + "/s";
    // Changes only red, green and blue; the icon keeps its own alpha.
    const auto tint = [this](engine::Color c) {
        if (iconCar) iconCar->color = {c.r, c.g, c.b, iconCar->color.a};
    };
    if (!forSale(carID, gc->playerData->highestCarUnlocked)) {
        if (btnPurchaseCar) btnPurchaseCar->setActive(false);
        if (btnLock) btnLock->setActive(true);
        if (btnPurchaseCarAds) btnPurchaseCarAds->setActive(false);
        tint(kBlack);
        // Replaces the power written above, so a locked car keeps its strength hidden.
        if (lblCarPower) lblCarPower->text = "???";
        return;
    }
    // Every refresh at which the row qualifies unlocks it, however far the best level
    // rose meanwhile. The advert button stays as the lock left it.
    if (btnPurchaseCar) btnPurchaseCar->setActive(true);
    if (btnLock) btnLock->setActive(false);
    tint(kWhite);
}

void ShopCarRow::purchaseCarWithAd() {
    if (dialogShop) dialogShop->purchaseCarWithAd(carID);
}

void ShopCarRow::purchaseCar() {
    auto* gc = controller();
    if (!gc) return;
    // The price of now: a car received from an advert since the last refresh raised it.
    carPrice = ButtonPurchaseCar::price(carID, gc->playerData->purchasedCarCount);
    engine::Log::info("purchaseCar  " + std::to_string(carPrice));
    if (gc->playerData->totalGold < carPrice) return;
    // The car is added before the gold is taken: when it cannot be added, the player pays nothing.
    if (!gc->addCarToInventory(carID)) return;
    gc->playerData->addGold(-carPrice);
    gc->updatePlayerCurrentGold();
    // Prices depend on the cars purchased, so every row is worked out again and not just this one.
    if (dialogShop) dialogShop->refreshShopList();
}
