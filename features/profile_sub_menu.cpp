/*
 * Fills the account labels from the login's user record and the game's player data. The DEder
 * figure comes from the login in start and from the local balance once updateUserInfoUI has run;
 * refreshed_ keeps a late start from putting the older figure back.
 */
#include "features/profile_sub_menu.h"

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/ui/label.h"
#include "server/server_comunication.h"
#include "shell/ui_controller.h"

void ProfileSubMenu::fill(float dEder) {
    const auto& login = ServerComunication::loginInfo;
    // Without a login a default-constructed record is used, so the labels still get written
    // instead of keeping old text.
    const UserInfo user = login ? login->user : UserInfo{};
    if (lblEmail) lblEmail->text = user.email;
    if (lblExp && gameController) lblExp->text = std::to_string(gameController->playerData->totalExp);
    if (lblReferral) lblReferral->text = user.ref_code;
    if (lblID) lblID->text = user.address;
    if (lblDEder) lblDEder->text = MyConstant::formatFloat(dEder);
}

void ProfileSubMenu::start() {
    // The first answer may come in the frame before this start; it is the fresher.
    if (refreshed_) return;
    const auto& login = ServerComunication::loginInfo;
    fill(login ? login->user.deder : 0);
}

void ProfileSubMenu::updateUserInfoUI() {
    refreshed_ = true;
    fill(gameController ? gameController->playerData->totalDEder : 0);
}

void ProfileSubMenu::clickCopy() {
    const auto& login = ServerComunication::loginInfo;
    // With no address to copy the clipboard is left alone and no message claims otherwise.
    if (!login || login->user.address.empty()) return;
    MyConstant::CopyToClipboard(login->user.address);
    if (gameController && gameController->uiController)
        gameController->uiController->howMessage("Your ID is copied.", ToastTone::Good);
}
