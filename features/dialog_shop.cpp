/*
 * Keeps the shop's rows and its two balance labels current while the dialog is enabled, and sells
 * a car for a watched advert. onEnable subscribes to the reward and balance events before it asks
 * the controller to update both balances, and onDisable undoes both subscriptions. An advert
 * purchase runs in two steps: purchaseCarWithAd notes the car and shows the advert, and the reward
 * event later runs earnedCarWithAd, which adds that car and refreshes the rows.
 */
#include "features/dialog_shop.h"

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_list.h"
#include "features/shop_car_row.h"
#include "shell/ad_manager.h"
#include "shell/ui_controller.h"

void DialogShop::onEnable() {
    if (gameController->adManager)
        gameController->adManager->OnUserEarnedRewardEvent.subscribe(this, [this] { earnedCarWithAd(); });
    gameController->onBalanceChanged.subscribe(this, [this](const Balances& b) { showBalances(b); });
    refreshShopList();
    gameController->updatePlayerCurrentGold();
    gameController->updatePlayerCurrentDEder();
}

void DialogShop::onDisable() {
    gameController->onBalanceChanged.unsubscribe(this);
    if (gameController->adManager) gameController->adManager->OnUserEarnedRewardEvent.unsubscribe(this);
}

void DialogShop::showBalances(const Balances& balances) {
    if (lblGoldInShop) lblGoldInShop->text = MyConstant::convertDisplayGold(balances.gold);
    if (lblTotalDEderInShop) lblTotalDEderInShop->text = MyConstant::convertDisplayDEder(balances.deder);
}

void DialogShop::refreshShopList() {
    for (const auto& row : gridListCarInShop->content().children())
        if (auto* shopRow = row->getComponent<ShopCarRow>()) shopRow->updateRowData();
}

void DialogShop::purchaseCarWithAd(std::int32_t carID) {
    // The reward event brings no car with it, so the choice waits in this field until
    // earnedCarWithAd reads it.
    rewardCarID = carID;
    AdManager* ads = gameController->adManager;
    if (!ads || !ads->isLoaded()) {
        if (gameController->uiController) gameController->uiController->howMessage("No ads avaiable.", ToastTone::Bad);
        return;
    }
    // Set before Show(), so that the advert already carries its purpose when it starts.
    ads->rewardType = AdManager::REWARD_TYPE::SHOP_PURCHASE;
    ads->rewardedAd->Show();
}

void DialogShop::earnedCarWithAd() {
    // On a full board the car is lost, as a gold purchase would be refused.
    gameController->addCarToInventory(rewardCarID);
    // The car raised every price: the rows and the purchase button show the new ones.
    refreshShopList();
    gameController->updatePlayerCurrentGold();
    if (gameController->adManager) gameController->adManager->RequestAndLoadRewardedAd();
}
