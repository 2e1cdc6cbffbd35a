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
    // "Checking…" while a transfer's outcome is confirmed, then the outcome.
    engine::Label* lblTransferState = nullptr;
    DialogMenu* dialogMenu = nullptr;
    GameController* gamecontroller = nullptr;
    MERGEROAD_REQUIRES(ipToID, ipDEder, lblDEder, lblTransferState, dialogMenu, gamecontroller)

    void onEnable() override;
    // The balance follows the game's, which the server's answers move at any time.
    void update() override { showBalance(); }
    void clickTransfer();
    // The balance label, from the game's balance as it is now.
    void showBalance();
    void showTransferState(const std::string& text);
};
