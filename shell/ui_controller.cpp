#include "shell/ui_controller.h"

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/ui/label.h"
#include "server/server_comunication.h"
#include "shell/toast_message.h"
#include "shell/ui_scale_animation.h"

namespace {
void hide(engine::GameObject* dialog) {
    if (dialog) dialog->setActive(false);
}
}  // namespace

void UIController::start() {
    // The game controller raises onStarted at the end of its start; when it
    // has not started yet, the screen's start steps wait for it.
    if (gameController && !gameController->gameLoaded()) {
        gameController->onStarted.subscribe(this, [this] {
            gameController->onStarted.unsubscribe(this);
            startScreen();
        });
        return;
    }
    startScreen();
}

void UIController::onDestroy() {
    if (gameController) gameController->onStarted.unsubscribe(this);
}

void UIController::startScreen() {
    screenStarted_ = true;
    // The level bar is refreshed here (updateExpBar) once levels exist in the game.
    if (const auto& login = ServerComunication::loginInfo) {
        for (auto* label : {lblUserName, lblUserNameInMenu})
            if (label) label->text = login->user.name;
        if (btBindAccount) btBindAccount->setActive(login->user.email == MyConstant::getGuestEmail());
    }
    if (fadeInObject) fadeInObject->setActive(true);
}

void UIController::showDialogLoading() { UIScaleAnimation::openDialog(dialogLoading); }
void UIController::closeDialogLoading() { UIScaleAnimation::closeDialog(dialogLoading); }
void UIController::openDialogLogoutGuest() { UIScaleAnimation::openDialog(dialogConfirmLogoutGuest); }
void UIController::closeDialogLogoutGuest() { hide(dialogConfirmLogoutGuest); }

void UIController::logoutGuest() {
    // Forgotten before the request goes out, so that a failed logout still
    // does not log in as this guest on the next launch.
    MyConstant::setGuestEmail("");
    MyConstant::setGuestPassword("");
    showDialogLoading();
    if (gameController && gameController->serverComunication) gameController->serverComunication->logout().start(*this);
}

void UIController::openDialogNotEnoughMoney() { UIScaleAnimation::openDialog(dialogNotEnoughMoney); }

void UIController::openDialogMercarReward(std::int32_t levelcar) {
    // The reward popup shows the car (kind 0, amount levelcar) once it exists; until then it only opens.
    (void)levelcar;
    UIScaleAnimation::openDialog(dialogRewardMergeCar);
}

void UIController::openDialogSpin() { UIScaleAnimation::openDialog(dialogSpin); }
void UIController::closeDialogSpin() { hide(dialogSpin); }

void UIController::openDialogShop() {
    UIScaleAnimation::openDialog(dialogShop);
    // The shop list is refreshed here once the car shop exists.
}
void UIController::closeDialogShop() { hide(dialogShop); }
void UIController::openDialogTop() { UIScaleAnimation::openDialog(dialogTop); }
void UIController::closeDialogTop() { hide(dialogTop); }
void UIController::openDialogMenu() { UIScaleAnimation::openDialog(dialogMenu); }
void UIController::closeDialogMenu() { hide(dialogMenu); }

void UIController::showDialogGoldOffline(std::int64_t amount) {
    // The dialog shows the amount once the earnings while away exist; until then it only opens.
    (void)amount;
    UIScaleAnimation::openDialog(dialogGoldOffline);
}

void UIController::openDialogBindAccount() {
    if (dialogBindAccount) dialogBindAccount->setActive(true);
}
void UIController::closeDialogBindAccount() { hide(dialogBindAccount); }

void UIController::howMessage(const std::string& msg) {
    if (toastMessage) toastMessage->show(msg);
}

void UIController::refreshVipCarList() {
    // The VIP car list is refreshed here once it exists.
}
