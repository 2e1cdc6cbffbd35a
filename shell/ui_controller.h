#pragma once
// The game scene's screen controller: its dialogs, the top bar's labels and
// the toast, and the player's level. Its start waits for the game
// controller's start (the loaded record and the server client), whatever
// order the two were created in.
#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "shell/toast_message.h"

class DialogGoldOffline;
class GameController;
class ToastMessage;
class YourCarSubMenu;
namespace engine {
class Label;
class Sprite;
}  // namespace engine

class UIController : public engine::Component {
public:
    engine::GameObject* dialogSpin = nullptr;
    engine::GameObject* dialogShop = nullptr;
    engine::GameObject* dialogTop = nullptr;
    engine::GameObject* dialogMenu = nullptr;
    engine::GameObject* dialogRewardMergeCar = nullptr;
    engine::GameObject* dialogNotEnoughMoney = nullptr;
    engine::GameObject* dialogGoldOffline = nullptr;
    engine::GameObject* dialogWatchAdForGold = nullptr;
    engine::GameObject* dialogBindAccount = nullptr;
    engine::GameObject* dialogConfirmLogoutGuest = nullptr;
    engine::GameObject* dialogLoading = nullptr;
    engine::GameObject* btBindAccount = nullptr;
    GameController* gameController = nullptr;
    engine::Sprite* imgLevelBar = nullptr;
    engine::Sprite* lblBarInMenu = nullptr;
    engine::Label* lblLevel = nullptr;
    engine::Label* lblLevelInMenu = nullptr;
    engine::Label* lblExpInMenu = nullptr;  // the experience into this level, over the level's span
    engine::Label* lblUserName = nullptr;
    engine::Label* lblUserNameInMenu = nullptr;
    engine::Label* lblTotalDEder = nullptr;
    YourCarSubMenu* yourCarSubMenu = nullptr;
    ToastMessage* toastMessage = nullptr;
    engine::GameObject* fadeInObject = nullptr;
    MERGEROAD_REQUIRES(dialogSpin, dialogShop, dialogTop, dialogMenu, dialogRewardMergeCar, dialogNotEnoughMoney,
                       dialogGoldOffline, dialogWatchAdForGold, dialogBindAccount, dialogConfirmLogoutGuest,
                       dialogLoading, btBindAccount, gameController, imgLevelBar, lblBarInMenu, lblLevel,
                       lblLevelInMenu, lblExpInMenu, lblUserName, lblUserNameInMenu, lblTotalDEder, yourCarSubMenu,
                       toastMessage, fadeInObject)

    void start() override;
    void onDestroy() override;
    // True once the start steps have run (after the game controller's start).
    bool screenStarted() const { return screenStarted_; }

    void showDialogLoading();
    void closeDialogLoading();
    void openDialogLogoutGuest();
    void closeDialogLogoutGuest();
    void logoutGuest();
    // The account's logout: the game controller saves first, then logs out
    // (GameController::logout), with the loading dialog up meanwhile.
    void logout();
    void openDialogNotEnoughMoney();
    void openDialogWatchAdForGold();
    void openDialogMercarReward(std::int32_t levelcar);
    void openDialogSpin();
    void closeDialogSpin();
    void openDialogShop();
    void closeDialogShop();
    void openDialogTop();
    void closeDialogTop();
    void openDialogMenu();
    void closeDialogMenu();
    void showDialogGoldOffline(std::int64_t amount);
    // Adds the DEder earned while away to the popup that showDialogGoldOffline opened.
    void showDialogGoldOfflineDEder(float amount);
    // The same popup when only VIP cars earned while away.
    void showDialogDEderOffline(float amount);
    void openDialogBindAccount();
    void closeDialogBindAccount();
    void howMessage(const std::string& msg, ToastTone tone);
    void refreshVipCarList();

    // ---- levels: derived from the total experience and the per-level table ----
    // Where a total lies: its level (1-based), the experience still missing to
    // the next level and the span of this one. A total past the whole table
    // stays at the highest level with nothing missing.
    struct Band {
        std::int32_t level = 1;
        std::int32_t expToLevelUp = 0;
        std::int32_t levelExp = 0;
        float fill() const;
    };
    static Band bandOf(std::int32_t totalExp);
    static std::int32_t getCurrentLevel(std::int32_t currentExp);
    // Both bars, both labels and the hub's playerLevel; at level 8 the referral-level request.
    void updateExpBar();
    // Call before adding `addedExp`: crossing from level 5 into 6 pays 5 DEder, and says so.
    void checkLevel6(std::int32_t addedExp);
    static constexpr const char* kLevel6BonusMessage = "Level 6 bonus: +5 DEder!";

private:
    void startScreen();
    DialogGoldOffline* goldOfflinePopup() const;
    bool screenStarted_ = false;
};
