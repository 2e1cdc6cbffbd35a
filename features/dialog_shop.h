#pragma once
// The car shop: one row per level in a scrolling list, with the gold and
// DEder balances; a row's car for gold or for an advert.
#include <cstdint>

#include "core/balances.h"
#include "engine/core/object.h"

class GameController;
namespace engine {
class Label;
class ScrollList;
}  // namespace engine

class DialogShop : public engine::Component {
public:
    engine::ScrollList* gridListCarInShop = nullptr;
    GameController* gameController = nullptr;
    // The two balances, kept by the dialog while it shows.
    engine::Label* lblGoldInShop = nullptr;
    engine::Label* lblTotalDEderInShop = nullptr;
    MERGEROAD_REQUIRES(gridListCarInShop, gameController, lblGoldInShop, lblTotalDEderInShop)
    std::int32_t rewardCarID = 0;

    // Shown: the rows recomputed and the advert reward listened to.
    void onEnable() override;
    void onDisable() override;

    void refreshShopList();
    void showBalances(const Balances& balances);
    void purchaseCarWithAd(std::int32_t carID);
    void earnedCarWithAd();
};
