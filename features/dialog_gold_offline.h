#pragma once
// The popup that greets a returning player with the gold the road earned
// while the game was closed. It has no buttons: it closes itself after 3 s.
#include <cstdint>

#include "engine/core/object.h"

namespace engine {
class Label;
}

class DialogGoldOffline : public engine::Component {
public:
    engine::Label* lblCoinAmount = nullptr;
    // The second line, with the DEder the VIP cars earned; hidden when there is none.
    engine::Label* lblDEderAmount = nullptr;

    void showOfflineGold(std::int64_t amount);
    void showOfflineDEder(float amount);
    void closeDialog();

private:
    std::uint64_t pendingClose_ = 0;
};
