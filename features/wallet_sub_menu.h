#pragma once
// The wallet: sends DEder to another player's address.
#include <cstdint>
#include <string>

#include "engine/core/object.h"

class DialogMenu;
class GameController;
namespace engine {
class Label;
class TextInput;
}  // namespace engine

class WalletSubMenu : public engine::Component {
public:
    static constexpr std::int32_t kTransferLevel = 15;
    static constexpr float kLeastTransfer = 50;  // an amount must be greater

    engine::TextInput* ipToID = nullptr;
    engine::TextInput* ipDEder = nullptr;
    engine::Label* lblDEder = nullptr;  // the balance, for the player's reference
    DialogMenu* dialogMenu = nullptr;
    GameController* gamecontroller = nullptr;

    void onEnable() override;
    void clickTransfer();
    // The balance label, from the game's balance as it is now.
    void showBalance();
};
