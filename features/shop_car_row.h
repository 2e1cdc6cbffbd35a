#pragma once
// One level in the car shop: its car, production and present price, bought
// with gold or for an advert once the best level is five above it.
#include <cstdint>

#include "engine/core/object.h"

class DialogShop;
class GameController;
namespace engine {
class Label;
class Sprite;
}  // namespace engine

class ShopCarRow : public engine::Component {
public:
    std::int32_t carID = 1;
    engine::Sprite* iconCar = nullptr;
    engine::Label* lblCarName = nullptr;
    engine::Label* lblCarPower = nullptr;
    engine::Label* lblCarPrice = nullptr;
    engine::GameObject* btnPurchaseCar = nullptr;
    engine::GameObject* btnLock = nullptr;
    engine::GameObject* btnPurchaseCarAds = nullptr;
    bool canPurchaseWithAds = false;  // the scene's choice; shows the advert button at first
    GameController* gameController = nullptr;
    DialogShop* dialogShop = nullptr;
    MERGEROAD_REQUIRES(iconCar, lblCarName, lblCarPower, lblCarPrice, btnPurchaseCar, btnLock, btnPurchaseCarAds,
                       dialogShop)
    std::int64_t carPrice = 0;

    // For sale once the best level reached is five above it; level 1 always.
    static bool forSale(std::int32_t carID, std::int32_t highestCarUnlocked) {
        return carID <= 1 || carID <= highestCarUnlocked - 5;
    }

    void start() override { updateRowData(); }
    void updateRowData();
    void purchaseCarWithGold() { purchaseCar(); }
    void purchaseCarWithAd();
    void purchaseCar();

private:
    GameController* controller();
};
