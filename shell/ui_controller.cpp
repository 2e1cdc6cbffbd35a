/*
 * Fills the game scene's top bar and menu from the player record and the login, and opens and
 * closes the scene's dialogs. The first fill runs at once or after the game controller's
 * onStarted, because the level display reads the loaded record. Levels are derived from the total
 * experience by bandOf; updateExpBar passes the result to the bars, the labels and the game
 * controller, and checkLevel6 compares two such results to find the bonus crossing.
 */
#include "shell/ui_controller.h"

#include <cstdio>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "features/dialog_gold_offline.h"
#include "features/popup_reward.h"
#include "features/your_car_sub_menu.h"
#include "server/server_comunication.h"
#include "shell/toast_message.h"
#include "shell/ui_scale_animation.h"

namespace {
// Deactivates the dialog directly, whereas closeDialogLoading goes through UIScaleAnimation, which
// hides an animated dialog when its closing tween ends. A null dialog is ignored.
void hide(engine::GameObject* dialog) {
    if (dialog) dialog->setActive(false);
}
}  // namespace

void UIController::start() {
    // The game controller raises onStarted at the end of its start; when it
    // has not started yet, the screen's start steps wait for it.
    if (gameController && !gameController->gameLoaded()) {
        listening_ += gameController->onStarted.subscribe([this] {
            listening_.clear();
            startScreen();
        });
        // Going on would let updateExpBar read playerData before the game controller has finished
        // its start.
        return;
    }
    startScreen();
}

void UIController::startScreen() {
    screenStarted_ = true;
    updateExpBar();
    if (const auto& login = ServerComunication::loginInfo) {
        for (auto* label : {lblUserName, lblUserNameInMenu})
            if (label) label->text = login->user.name;
        // The bind button shows only for a guest, recognised by a login email equal to the stored
        // guest email.
        if (btBindAccount) btBindAccount->setActive(login->user.email == MyConstant::getGuestEmail());
    } else if (const std::string name = MyConstant::getPlayerName(); !name.empty()) {
        // Played on without the server: the name it gave at the last login.
        for (auto* label : {lblUserName, lblUserNameInMenu})
            if (label) label->text = name;
    }
    if (fadeInObject) fadeInObject->setActive(true);
}

void UIController::showDialogLoading() { UIScaleAnimation::openDialog(dialogLoading); }
void UIController::closeDialogLoading() { UIScaleAnimation::closeDialog(dialogLoading); }
void UIController::openDialogLogoutGuest() { UIScaleAnimation::openDialog(dialogConfirmLogoutGuest); }
void UIController::closeDialogLogoutGuest() { hide(dialogConfirmLogoutGuest); }

void UIController::logoutGuest() {
    // Forgotten before the request goes out, so that a logout that ends the
    // session still does not log in as this guest on the next launch; put back
    // when the logout does not happen, so the guest's board stays in reach.
    const std::string email = MyConstant::getGuestEmail();
    const std::string password = MyConstant::getGuestPassword();
    MyConstant::setGuestEmail("");
    MyConstant::setGuestPassword("");
    closeDialogLogoutGuest();
    // The callback holds its own copies, because the stored values are already emptied by the time
    // it runs.
    gameController->logout([email, password] {
        MyConstant::setGuestEmail(email);
        MyConstant::setGuestPassword(password);
    });
}

void UIController::logout() {
    if (gameController) gameController->logout();
}

void UIController::openDialogNotEnoughMoney() { UIScaleAnimation::openDialog(dialogNotEnoughMoney); }
void UIController::openDialogWatchAdForGold() { UIScaleAnimation::openDialog(dialogWatchAdForGold); }

// A PopupReward on the dialog receives the car level to show; without one the dialog merely opens
// and the level is not used.
void UIController::openDialogMercarReward(std::int32_t levelcar) {
    if (auto* popup = dialogRewardMergeCar->getComponent<PopupReward>())
        popup->showReward(PopupReward::CAR, static_cast<float>(levelcar));
    else
        UIScaleAnimation::openDialog(dialogRewardMergeCar);
}

void UIController::openDialogSpin() { UIScaleAnimation::openDialog(dialogSpin); }
void UIController::closeDialogSpin() { hide(dialogSpin); }

// The shop refreshes its rows whenever it is shown.
void UIController::openDialogShop() { UIScaleAnimation::openDialog(dialogShop); }
void UIController::closeDialogShop() { hide(dialogShop); }
void UIController::openDialogTop() { UIScaleAnimation::openDialog(dialogTop); }
void UIController::closeDialogTop() { hide(dialogTop); }
void UIController::openDialogMenu() { UIScaleAnimation::openDialog(dialogMenu); }
void UIController::closeDialogMenu() { hide(dialogMenu); }

// Null when the dialog or its DialogGoldOffline component is absent; the three offline popups then
// show nothing.
DialogGoldOffline* UIController::goldOfflinePopup() const {
    return dialogGoldOffline ? dialogGoldOffline->getComponent<DialogGoldOffline>() : nullptr;
}

void UIController::showDialogGoldOffline(std::int64_t amount) {
    if (auto* popup = goldOfflinePopup()) popup->showOfflineGold(amount);
}

void UIController::showDialogGoldOfflineDEder(float amount) {
    if (auto* popup = goldOfflinePopup()) popup->showOfflineDEder(amount);
}

void UIController::showDialogDEderOffline(float amount) {
    if (auto* popup = goldOfflinePopup()) popup->showOfflineDEderOnly(amount);
}

void UIController::openDialogBindAccount() {
    if (dialogBindAccount) dialogBindAccount->setActive(true);
}
void UIController::closeDialogBindAccount() { hide(dialogBindAccount); }

void UIController::howMessage(const std::string& msg, ToastTone tone) {
    if (toastMessage) toastMessage->show(msg, tone);
}

void UIController::refreshVipCarList() {
    if (yourCarSubMenu) yourCarSubMenu->updateListCar();
}

// The share of this level already gained: with 150 of 200 still missing it is 0.25. A span of zero
// counts as full, which also avoids the division by zero.
float UIController::Band::fill() const {
    return levelExp > 0 ? 1.0f - static_cast<float>(expToLevelUp) / static_cast<float>(levelExp) : 1.0f;
}

// Adds up the per-level spans until the sum passes the total. With spans 100 and 200, a total of
// 150 passes at 300: level 2, 150 missing, span 200. The table needs at least one entry, because a
// total past its end reads the last one.
UIController::Band UIController::bandOf(std::int32_t totalExp) {
    const auto& table = GameController::expTable;
    // 64 bits wide, so that adding up the spans does not overflow where a 32-bit sum could.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        sum += table[i];
        // Strictly greater, so a total exactly on a boundary already belongs to the next level:
        // with a first span of 100, a total of 100 is level 2 with nothing gained in it yet.
        if (sum > totalExp)
            return {static_cast<std::int32_t>(i + 1), static_cast<std::int32_t>(sum - totalExp), table[i]};
    }
    // Past the whole table: the top level, full.
    return {static_cast<std::int32_t>(table.size()), 0, table.back()};
}

std::int32_t UIController::getCurrentLevel(std::int32_t currentExp) { return bandOf(currentExp).level; }

// Reads totalExp afresh and adds nothing to it, so new experience must be in the record before
// this call to show up in the bars and labels.
void UIController::updateExpBar() {
    const Band band = bandOf(gameController->playerData->totalExp);
    if (band.level == 8 && gameController->serverComunication)
        gameController->serverComunication->RefferalLevel(8).start(*this);
    const float fill = band.fill();
    for (auto* bar : {imgLevelBar, lblBarInMenu})
        if (bar) bar->fillAmount = fill;
    gameController->playerLevel = band.level;
    if (lblLevel) lblLevel->text = std::to_string(band.level);
    if (lblLevelInMenu) lblLevelInMenu->text = "Level " + std::to_string(band.level);
    // Shows gained over span: 150 missing of 200 reads "50 / 200".
    if (lblExpInMenu)
        lblExpInMenu->text = std::to_string(band.levelExp - band.expToLevelUp) + " / " + std::to_string(band.levelExp);
    engine::Log::info("currentLevel:" + std::to_string(band.level - 1));
    engine::Log::info("expToLevelUp:" + std::to_string(band.expToLevelUp));
    engine::Log::info("levelExp:" + std::to_string(band.levelExp));
    // The missing share, the complement of the bars' fill: bars at 0.25 log 0.75 here.
    const float ratio =
        band.levelExp > 0 ? static_cast<float>(band.expToLevelUp) / static_cast<float>(band.levelExp) : 0;
    engine::Log::info("(float)expToLevelUp / levelExp :" + std::to_string(ratio));
}

// Works out the level with and without addedExp while the record still holds the old total. Were
// the experience added first, a player just past the boundary would count as level 6 already and
// get no bonus.
void UIController::checkLevel6(std::int32_t addedExp) {
    auto& record = *gameController->playerData;
    const std::int32_t before = getCurrentLevel(record.totalExp);
    const std::int32_t after = getCurrentLevel(record.totalExp + addedExp);
    if (before != 5 || after != 6) return;
    // The bonus goes into the record before updatePlayerCurrentDEder is called, since that call is
    // given no amount.
    record.totalDEder += 5.0f;
    char buf[32];
    // %g drops trailing zeros, so 12.5 logs as "12.5" where std::to_string would give "12.500000".
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(record.totalDEder));
    engine::Log::info(std::string("Add DEder By Level 6:") + buf);
    gameController->updatePlayerCurrentDEder();
    howMessage(kLevel6BonusMessage, ToastTone::Good);
}
