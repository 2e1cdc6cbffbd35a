/*
 * Keeps the balance label in step with the game and checks a transfer before handing it to the
 * dialog menu. clickTransfer tests level, least amount and balance in that order, and the first
 * failure shows its toast and ends the attempt.
 */
#include "features/wallet_sub_menu.h"

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/ui/label.h"
#include "engine/ui/text_input.h"
#include "features/dialog_menu.h"
#include "records/deder_amount.h"
#include "records/server_records.h"
#include "shell/ui_controller.h"

void WalletSubMenu::onEnable() { showBalance(); }

void WalletSubMenu::showBalance() {
    if (lblDEder && gamecontroller && gamecontroller->playerData) {
        const std::string text = MyConstant::convertDisplayDEder(gamecontroller->playerData->totalDEder);
        // Called every frame through update, so the label is written only when the formatted text
        // differs.
        if (lblDEder->text != text) lblDEder->text = text;
    }
}

void WalletSubMenu::showTransferState(const std::string& text) {
    if (lblTransferState) lblTransferState->text = text;
}

void WalletSubMenu::clickTransfer() {
    if (!ipToID || !ipDEder || !dialogMenu || !gamecontroller) return;
    TransferInfo transfer;
    transfer.address = ipToID->text;
    transfer.coin = ipDEder->text;  // the server reads the text as typed, by the same rule
    // Text that can't be read as an amount becomes 0 and is then refused by the least-amount
    // check.
    const auto amount = static_cast<float>(readDEderAmount(ipDEder->text).value_or(0));
    if (transfer.address.empty()) return;
    auto toast = [this](const std::string& text) {
        if (gamecontroller->uiController) gamecontroller->uiController->howMessage(text, ToastTone::Bad);
    };
    if (gamecontroller->playerLevel < kTransferLevel) {
        toast("You must reach level 15.");
        return;
    }
    // The limit itself is refused: 50 fails, 50.5 passes.
    if (amount <= kLeastTransfer) {
        toast("DEder amount must greater than 50");
        return;
    }
    // Sending the whole balance is allowed, since only a greater amount is refused.
    if (amount > gamecontroller->playerData->totalDEder) {
        toast("You don't have enough DEder.");
        return;
    }
    dialogMenu->transferDEder(transfer, amount);
}
