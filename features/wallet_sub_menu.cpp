/*
 * Shows the player's DEder balance and vets a typed transfer before the dialog menu sends it.
 * Enabling the menu resets the amount kept there and refreshes the balance; a click parses the
 * text, stores the amount, then checks address, level, minimum and balance in that order, stopping
 * at the first refusal.
 */
#include "features/wallet_sub_menu.h"

#include <cmath>
#include <cstdlib>

#include "core/game_controller.h"
#include "engine/ui/label.h"
#include "engine/ui/text_input.h"
#include "features/dialog_menu.h"
#include "records/server_records.h"
#include "shell/ui_controller.h"

std::optional<float> WalletSubMenu::readAmount(const std::string& text) {
    // Decimal digits, a point and an exponent only: strtof alone would also
    // take hexadecimal, "inf" and "nan", and stop quietly at "60abc".
    if (text.empty() || text.find_first_not_of("0123456789.+-eE") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // "60" and "6e1" both give 60. "1e" stops before the "e" and "1e99" overflows to infinity, so
    // neither gives an amount.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

void WalletSubMenu::onEnable() {
    if (dialogMenu) dialogMenu->dEderTransferAmount = 0;
    if (lblDEder && gamecontroller && gamecontroller->playerData) {
        char text[48];
        std::snprintf(text, sizeof text, "%.5f", static_cast<double>(gamecontroller->playerData->totalDEder));
        lblDEder->text = text;
    }
}

void WalletSubMenu::clickTransfer() {
    if (!ipToID || !ipDEder || !dialogMenu || !gamecontroller) return;
    TransferInfo transfer;
    transfer.address = ipToID->text;
    transfer.coin = ipDEder->text;  // the server reads the text as typed
    // Unreadable text counts as 0, so the minimum check below refuses it.
    const float amount = readAmount(ipDEder->text).value_or(0);
    dialogMenu->dEderTransferAmount = amount;
    // An empty address ends the click without a message.
    if (transfer.address.empty()) return;
    auto toast = [this](const std::string& text) {
        if (gamecontroller->uiController) gamecontroller->uiController->howMessage(text);
    };
    if (gamecontroller->playerLevel < kTransferLevel) {
        toast("You must reach level 15.");
        return;
    }
    if (amount <= kLeastTransfer) {
        toast("DEder amount must greater than 50");
        return;
    }
    // Sending the whole balance is allowed; only more than that is refused.
    if (amount > gamecontroller->playerData->totalDEder) {
        toast("You don't have enough DEder.");
        return;
    }
    dialogMenu->transferDEder(transfer);
}
