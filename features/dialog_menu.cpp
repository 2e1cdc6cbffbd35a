#include "features/dialog_menu.h"

#include <algorithm>
#include <initializer_list>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/class_level_state.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/ui/tween.h"
#include "features/profile_sub_menu.h"
#include "features/wallet_sub_menu.h"
#include "login/pending_credential.h"
#include "server/server_comunication.h"
#include "shell/reduce_motion.h"
#include "shell/ui_controller.h"

using engine::Log;

namespace {

// Registers a function that puts the static links back to their defaults; the constant exists only
// to run this at start-up, hence maybe_unused.
[[maybe_unused]] const bool kRegistered =
    engine::ClassLevelState::add("DialogMenu::links", [] { DialogMenu::links = DialogMenu::defaultLinks(); });

void openAddress(const std::string& address) {
    if (address.empty()) return;
    Log::info("Opening " + address);
    const auto& open = MyConstant::platform().openUrl;
    if (open)
        open(address);
    else
        Log::warning("This device cannot open addresses");
}

}  // namespace

DialogMenu::Links DialogMenu::defaultLinks() {
    return {"https://mergeroad.example/community", "support@mergeroad.example", "https://mergeroad.example/help"};
}

void DialogMenu::start() {
    // The player ended the wait: the answer it waited for is dropped, and the
    // wallet goes on asking with the same key, out of the way.
    loading_.onCancelled = [this] {
        transferAsking_ = transferWaits_ = false;  // its answer is dropped, the wait closed
        if (transfer_) checkTransferLater();
    };
    if (auto* obj = world().findWithTag(MyConstant::TAG_SERVER_COMUNICATION))
        serverComunication = obj->getComponent<ServerComunication>();
}

void DialogMenu::onEnable() {
    ServerComunication::onGetUserDetail.subscribe(this,
                                                  [this](const std::string& m, bool s) { onGetUserDetail(m, s); });
    ServerComunication::onTransferDEder.subscribe(this,
                                                  [this](const std::string& m, bool s) { onTransferDEder(m, s); });
    ServerComunication::onChangePassword.subscribe(this,
                                                   [this](const std::string& m, bool s) { onChangePassword(m, s); });
    // Shown again with a transfer still unconfirmed: ask for its outcome.
    if (transfer_) checkTransferLater();
}

void DialogMenu::onDisable() {
    ServerComunication::onGetUserDetail.unsubscribe(this);
    ServerComunication::onTransferDEder.unsubscribe(this);
    ServerComunication::onChangePassword.unsubscribe(this);
    loading_.abandon(dialogLoading);
    // Hidden, the menu hears no answer: the transfer keeps its key for the next press.
    stopCheckingTransfer();
    checkDelay_ = 0;
    transferAsking_ = transferWaits_ = false;
}

engine::GameObject* DialogMenu::shownSubmenu() const {
    // closeSubmenu() walks the same list; a new submenu has to go into both.
    for (auto* submenu : {walletMenu, profileMenu, yourCarMenu, refferalProgramMenu, FAQSubMenu, changePasswordSubmenu})
        if (submenu && submenu->activeSelf()) return submenu;
    return nullptr;
}

void DialogMenu::openSubmenu(engine::GameObject* submenu) {
    if (!submenu) return;
    if (groupMenu) groupMenu->setActive(false);
    submenu->setActive(true);
    if (auto* bg = submenu->findChild("bg")) ReduceMotion::playPop(*bg);
}

void DialogMenu::openWallet() {
    if (!transfer_) showTransferState("");  // the last outcome was seen
    openSubmenu(walletMenu);
}

void DialogMenu::openProfile() {
    openSubmenu(profileMenu);
    // The page opens at once; onGetUserDetail() refreshes it when the answer arrives.
    if (serverComunication) serverComunication->getUserDetail().start(*this);
}

void DialogMenu::openYourCarMenu() { openSubmenu(yourCarMenu); }
void DialogMenu::openRefferalProgram() { openSubmenu(refferalProgramMenu); }
void DialogMenu::openChangePassword() { openSubmenu(changePasswordSubmenu); }
void DialogMenu::openHelp() { openSubmenu(FAQSubMenu); }

void DialogMenu::closeSubmenu() {
    if (groupMenu) groupMenu->setActive(true);
    for (auto* submenu : {walletMenu, profileMenu, yourCarMenu, refferalProgramMenu, FAQSubMenu, changePasswordSubmenu})
        if (submenu) submenu->setActive(false);
}

void DialogMenu::clickClose() {
    // Works as a back button first: one click returns to the main list, the next closes the menu.
    if (shownSubmenu()) {
        closeSubmenu();
        return;
    }
    if (uiController) uiController->closeDialogMenu();
}

void DialogMenu::logOut() {
    if (!MyConstant::getGuestEmail().empty()) {
        uiController->openDialogLogoutGuest();
        return;
    }
    uiController->logout();
}

void DialogMenu::logOutGuest() {
    if (uiController) uiController->logoutGuest();
}

void DialogMenu::openSocial() { openAddress(links.communityURL); }
void DialogMenu::openContact() {
    // Checked before the prefix is added, because "mailto:" alone would pass the empty test in
    // openAddress().
    if (!links.supportEmail.empty()) openAddress("mailto:" + links.supportEmail);
}
void DialogMenu::openFAQ() { openAddress(links.helpURL); }

void DialogMenu::showDialogLoading() { loading_.show(dialogLoading, *this); }
void DialogMenu::closeDialogLoading() { loading_.close(dialogLoading); }

void DialogMenu::toast(const std::string& text, ToastTone tone) {
    if (uiController) uiController->howMessage(text, tone);
}

void DialogMenu::transferDEder(const TransferInfo& transfer, float amount) {
    if (!serverComunication) {
        Log::warning("DialogMenu: no server client; the transfer is not sent");
        return;
    }
    const bool same = transfer_ && engine::equalsIgnoringAsciiCase(transfer_->info.address, transfer.address) &&
                      transfer_->info.coin == transfer.coin;
    if (transfer_ && !same) {
        // The last one may have been made: no other goes before its outcome is known.
        toast("The last transfer is still being checked.", ToastTone::Note);
        return;
    }
    if (!same) {
        transfer_ = Transfer{transfer, amount, ServerComunication::newRequestKey()};
        showTransferState("");
    }
    if (!transferWaits_) showDialogLoading();
    transferWaits_ = true;
    stopCheckingTransfer();
    sendTransfer();
}

void DialogMenu::sendTransfer() {
    // One request at a time: an answer then is always the newest transfer's.
    if (!transfer_ || !serverComunication || transferAsking_) return;
    transferAsking_ = true;
    serverComunication->transferDEder(transfer_->info, transfer_->key).start(*this);
}

void DialogMenu::stopCheckingTransfer() {
    if (checkTimer_) cancelInvoke(checkTimer_);
    checkTimer_ = 0;
}

// Asks again with the same key after a wait that grows to 8 s.
void DialogMenu::checkTransferLater() {
    showTransferState("Checking…");
    checkDelay_ = checkDelay_ == 0 ? 1 : std::min(checkDelay_ * 2, 8.0f);
    stopCheckingTransfer();
    checkTimer_ = invoke(
        [this] {
            checkTimer_ = 0;
            sendTransfer();
        },
        checkDelay_);
}

void DialogMenu::showTransferState(const std::string& text) {
    if (walletMenu)
        if (auto* wallet = walletMenu->getComponent<WalletSubMenu>()) wallet->showTransferState(text);
}

void DialogMenu::changePassword(const std::string& body, const std::string& newPassword) {
    if (!serverComunication) {
        Log::warning("DialogMenu: no server client; the password change is not sent");
        return;
    }
    // Kept before it goes: if the answer is lost the server may have changed
    // it, and the next start logs in with whichever of the two it takes.
    const auto& login = ServerComunication::loginInfo;
    PendingCredential::keep(PendingCredential::Kind::Password, login ? login->user.email : "", newPassword);
    serverComunication->changePassword(body).start(*this);
    showDialogLoading();
}

void DialogMenu::onGetUserDetail(const std::string&, bool) {
    if (auto* profile = profileMenu->getComponent<ProfileSubMenu>()) profile->updateUserInfoUI();
}

void DialogMenu::onTransferDEder(const std::string& msg, bool success) {
    Log::info(std::string("onTransferDEder  ") + (success ? "True" : "False"));
    transferAsking_ = false;
    if (!transfer_) return;
    if (!success && msg == ServerComunication::kNetworkError) {
        // The server may have made it: ask again with the same key until it says.
        if (checkDelay_ == 0) toast("Checking…", ToastTone::Note);
        checkTransferLater();
        return;
    }
    const Transfer done = *transfer_;
    transfer_.reset();
    checkDelay_ = 0;
    stopCheckingTransfer();
    // A wait the player ended is closed already.
    if (transferWaits_) closeDialogLoading();
    transferWaits_ = false;
    std::string outcome = msg.empty() ? "Transfer failed!" : msg;
    if (success && gameController) {
        // A server that tells its balance has already given the one after the transfer.
        if (!ServerComunication::serverTellsBalance) gameController->playerData->totalDEder -= done.amount;
        gameController->saveData("Transfer DEder");
        outcome = "Transfer succeed!";
        gameController->updatePlayerCurrentDEder();
        if (walletMenu)
            if (auto* wallet = walletMenu->getComponent<WalletSubMenu>()) wallet->showBalance();
    }
    toast(outcome, success ? ToastTone::Good : ToastTone::Bad);
    showTransferState(outcome);
}

void DialogMenu::onChangePassword(const std::string& msg, bool success) {
    closeDialogLoading();
    toast(msg, success ? ToastTone::Good : ToastTone::Bad);
    // The automatic login of the next start must send the new password, or
    // the server refuses it and the player has to sign in by hand. Without an
    // answer it stays pending.
    const auto& login = ServerComunication::loginInfo;
    if (success)
        PendingCredential::adopt(login ? login->user.email : "");
    else if (msg != ServerComunication::kNetworkError)
        PendingCredential::clear();
}
