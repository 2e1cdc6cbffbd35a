#pragma once
// The account menu: a main list of entries and the submenus it opens one at a
// time (wallet, profile, VIP cars, referrals, password, help), the community
// links and the logout.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "records/server_records.h"
#include "shell/loading_cover.h"
#include "shell/toast_message.h"

class ServerComunication;
class UIController;
class GameController;

class DialogMenu : public engine::Component {
public:
    // The community channel, the support address and the help page: settings
    // of the build, bound by the app.
    struct Links {
        std::string communityURL;
        std::string supportEmail;
        std::string helpURL;
    };
    static Links defaultLinks();
    static inline Links links = defaultLinks();

    ServerComunication* serverComunication = nullptr;  // found by its tag at start
    engine::GameObject* dialogLoading = nullptr;
    engine::GameObject* groupMenu = nullptr;
    engine::GameObject* walletMenu = nullptr;
    engine::GameObject* profileMenu = nullptr;
    engine::GameObject* yourCarMenu = nullptr;
    engine::GameObject* refferalProgramMenu = nullptr;
    engine::GameObject* FAQSubMenu = nullptr;
    engine::GameObject* changePasswordSubmenu = nullptr;
    UIController* uiController = nullptr;
    GameController* gameController = nullptr;
    MERGEROAD_REQUIRES(dialogLoading, groupMenu, walletMenu, profileMenu, yourCarMenu, refferalProgramMenu, FAQSubMenu,
                       changePasswordSubmenu, uiController, gameController)

    void start() override;
    void onEnable() override;
    void onDisable() override;

    void openWallet();
    void openProfile();
    void openYourCarMenu();
    void openRefferalProgram();
    void openChangePassword();
    void openHelp();
    void closeSubmenu();
    void clickClose();
    void logOut();
    void logOutGuest();
    void openSocial();
    void openContact();
    void openFAQ();
    void showDialogLoading();
    void closeDialogLoading();

    // The wallet's and the password form's requests, answered to this menu.
    // A transfer keeps its request key until the server has answered it: a
    // lost answer is asked again with the same key ("Checking…"), and a second
    // press of the same transfer sends the same key, so it is made once. Until
    // then no other transfer is sent; the player may end the wait, and the
    // wallet goes on checking while it is shown.
    void transferDEder(const TransferInfo& transfer, float amount);
    // A transfer is sent and its outcome not known yet.
    bool transferUnconfirmed() const { return transfer_.has_value(); }
    void changePassword(const std::string& body, const std::string& newPassword);

    void onGetUserDetail(const std::string& msg, bool success);
    void onTransferDEder(const std::string& msg, bool success);
    void onChangePassword(const std::string& msg, bool success);

    // The submenu shown, or nullptr on the main list.
    engine::GameObject* shownSubmenu() const;

private:
    void openSubmenu(engine::GameObject* submenu);
    void toast(const std::string& text, ToastTone tone);
    void sendTransfer();
    void stopCheckingTransfer();
    void checkTransferLater();
    void showTransferState(const std::string& text);
    LoadingCover loading_;

    // A confirmed transfer without a definite answer yet.
    struct Transfer {
        TransferInfo info;
        float amount = 0;
        std::string key;
    };
    std::optional<Transfer> transfer_;
    std::uint64_t checkTimer_ = 0;
    float checkDelay_ = 0;
    bool transferAsking_ = false;  // a request of it is on its way
    bool transferWaits_ = false;   // the loading dialog is up for it
};
