#pragma once
// The popup that greets a returning player with the gold the road earned
// while the game was closed, or with the DEder alone when only the VIP cars
// earned. It has no buttons: it closes itself after 3 s.
#include <cstdint>
#include <string>

#include "engine/core/object.h"

namespace engine {
class Label;
class Sprite;
}  // namespace engine

class DialogGoldOffline : public engine::Component {
public:
    engine::Label* lblCoinAmount = nullptr;
    // The second line, with the DEder the VIP cars earned; hidden when there is none.
    engine::Label* lblDEderAmount = nullptr;
    // The picture of what was earned and the line above the amount.
    engine::Sprite* iconEarned = nullptr;
    engine::Label* lblEarned = nullptr;
    MERGEROAD_REQUIRES(lblCoinAmount, lblDEderAmount, iconEarned, lblEarned)

    void showOfflineGold(std::int64_t amount);
    void showOfflineDEder(float amount);
    // Only VIP cars earned: the amount line tells the DEder, under its own picture.
    void showOfflineDEderOnly(float amount);
    void closeDialog();

private:
    void open(const std::string& icon, const std::string& earned, const std::string& amount);

    std::uint64_t pendingClose_ = 0;
    float amountFontSize_ = 0;  // the amount line's size as the scene made it
};
