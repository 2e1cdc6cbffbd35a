// The account menu as a signed-in player uses it: the list and its submenus,
// the wallet, the profile, the links and the logout, against the stand-in
// server on loopback.
#include <gtest/gtest.h>

#include "app/settings.h"
#include "core/my_constant.h"
#include "core/save_data.h"
#include "engine/core/files.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/text_input.h"
#include "engine/ui/tween.h"
#include "features/dialog_top.h"
#include "features/profile_sub_menu.h"
#include "features/row_car_statistic.h"
#include "features/row_top_deder.h"
#include "features/wallet_sub_menu.h"
#include "server/server_comunication.h"
#include "tests/scenario/account_menu_session.h"

namespace {

using AccountMenu = AccountMenuSession;

constexpr std::int32_t kLevel15Exp = 74938;  // the first experience of level 15

TEST_F(AccountMenu, EachEntryOpensItsSubmenuAndCloseGoesBackThenShuts) {
    launch();
    signUpAndIn("ann@example.com", "secret-42");
    struct Case {
        const char* button;
        engine::GameObject* DialogMenu::*submenu;
    };
    const Case cases[] = {{"btnWallet", &DialogMenu::walletMenu},
                          {"btnProfile", &DialogMenu::profileMenu},
                          {"btnYourCars", &DialogMenu::yourCarMenu},
                          {"btnReferral", &DialogMenu::refferalProgramMenu},
                          {"btnChangePassword", &DialogMenu::changePasswordSubmenu},
                          {"btnHelp", &DialogMenu::FAQSubMenu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        openMenu();
        ASSERT_TRUE(ui().dialogMenu->activeSelf());
        engine::GameObject* submenu = menu().*c.submenu;
        click(c.button);
        EXPECT_FALSE(menu().groupMenu->activeSelf());
        EXPECT_TRUE(submenu->activeSelf());
        EXPECT_EQ(menu().shownSubmenu(), submenu);
        // The submenu's panel grows in from its tween's start.
        auto& bg = *submenu->findChild("bg");
        EXPECT_LT(bg.transform().localScale.x, 1.0f);
        frames(30);
        EXPECT_FLOAT_EQ(bg.transform().localScale.x, 1.0f);
        clickMenuClose();  // back to the list, the menu stays
        EXPECT_TRUE(ui().dialogMenu->activeSelf());
        EXPECT_TRUE(menu().groupMenu->activeSelf());
        EXPECT_EQ(menu().shownSubmenu(), nullptr);
        clickMenuClose();  // and shut
        EXPECT_FALSE(ui().dialogMenu->activeSelf());
    }
}

TEST_F(AccountMenu, TheListShowsTheLevelInWordsAndTheExperienceAsNumbers) {
    launch();
    signUpAndIn("ann@example.com", "secret-42");
    controller()->playerData->totalExp = 990;
    ui().updateExpBar();
    openMenu();
    EXPECT_EQ(ui().lblLevelInMenu->text, "Level 6");
    EXPECT_EQ(ui().lblExpInMenu->text, "15 / 655");
    EXPECT_EQ(ui().lblUserNameInMenu->text, "ann");
    EXPECT_FALSE(world().find("btBindAccount"));  // not a guest
}

// The wallet against the real server: the checks before it, then transfers
// it takes and one it refuses; the receiver gets what was sent.
TEST_F(AccountMenu, WalletChecksTransfersAndTheReceiverGetsThem) {
    launch();
    signUpAndIn("bea@example.com", "secret-42");
    const std::string beaAddress = ServerComunication::loginInfo->user.address;
    ASSERT_FALSE(beaAddress.empty());
    openMenu();
    click("btnLogout");
    ASSERT_TRUE(inScene("Login"));
    signUpAndIn("ann@example.com", "secret-42");

    auto& gc = *controller();
    creditEveryAccount(200);
    gc.playerData->totalDEder = 200;
    gc.saveData("Add Gold");  // the server learns the balance
    ASSERT_TRUE(synced());
    openMenu();
    click("btnWallet");
    auto& wallet = *menu().walletMenu->getComponent<WalletSubMenu>();
    EXPECT_EQ(wallet.lblDEder->text, "200.00000");

    struct Case {
        std::int32_t totalExp;
        const char* address;
        const char* amount;
        const char* toast;  // "" for none
        float balanceAfter;
    };
    const std::string bea = beaAddress;
    const Case cases[] = {
        {kLevel15Exp, "", "60", "", 200},
        {kLevel15Exp - 1, bea.c_str(), "60", "You must reach level 15.", 200},
        {kLevel15Exp, bea.c_str(), "50", "DEder amount must greater than 50", 200},
        {kLevel15Exp, bea.c_str(), "abc", "DEder amount must greater than 50", 200},
        {kLevel15Exp, bea.c_str(), "5\u00e90", "DEder amount must greater than 50", 200},  // the field keeps "50"
        {kLevel15Exp, bea.c_str(), "200.5", "You don't have enough DEder.", 200},
        {kLevel15Exp, bea.c_str(), "50.5", "Transfer succeed!", 149.5f},
        {kLevel15Exp, "0xNOBODY", "60", "Transfer failed!", 149.5f},
        {kLevel15Exp, bea.c_str(), "149.5", "Transfer succeed!", 0},  // the whole balance
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.amount);
        gc.playerData->totalExp = c.totalExp;
        ui().updateExpBar();
        clearToast();
        wallet.ipToID->setText(c.address);
        wallet.ipDEder->setText(c.amount);
        click("btnTransfer");
        const bool sent = loadingShown();
        EXPECT_EQ(sent, std::string(c.toast).find("Transfer") == 0);
        if (sent) {
            ASSERT_TRUE(answered());
        }
        EXPECT_EQ(toast(), c.toast);
        EXPECT_FLOAT_EQ(gc.playerData->totalDEder, c.balanceAfter);
        EXPECT_FLOAT_EQ(SaveData::LoadFromJson()->totalDEder, c.balanceAfter);  // kept on the device too
        ASSERT_TRUE(synced());
    }
    EXPECT_EQ(gc.lblTotalDEder->text, "0.00000");

    // Bea's game collects what reached her account.
    click("btnClose");
    clickMenuClose();
    openMenu();
    click("btnLogout");
    ASSERT_TRUE(inScene("Login"));
    signIn("bea@example.com", "secret-42");
    ASSERT_TRUE(onBoard());
    ASSERT_TRUE(until([&] { return controller()->playerData->totalDEder > 0; }));
    EXPECT_FLOAT_EQ(controller()->playerData->totalDEder, 200);
}

TEST_F(AccountMenu, ProfileShowsTheFreshAccountAndCopiesTheID) {
    launch();
    signUpAndIn("ann@example.com", "secret-42");
    controller()->playerData->totalExp = 1234;
    controller()->playerData->totalDEder = 1234.5678f;
    openMenu();
    click("btnProfile");
    auto& profile = *menu().profileMenu->getComponent<ProfileSubMenu>();
    const auto& user = ServerComunication::loginInfo->user;
    ASSERT_TRUE(until([&] { return profile.lblDEder->text == "1234.568"; }));  // the answer's refresh: local balance
    EXPECT_EQ(profile.lblEmail->text, "ann@example.com");
    EXPECT_EQ(profile.lblExp->text, "1234");
    EXPECT_EQ(profile.lblReferral->text, user.ref_code);
    EXPECT_FALSE(user.ref_code.empty());
    EXPECT_EQ(profile.lblID->text, user.address);
    click("btnCopy");
    EXPECT_EQ(MyConstant::platform().clipboard->text(), user.address);
    EXPECT_EQ(toast(), "Your ID is copied.");
}

TEST_F(AccountMenu, AnAnswerThatComesBeforeTheProfilesFirstFrameIsNotOverwritten) {
    launch();
    signUpAndIn("ann@example.com", "secret-42");
    controller()->playerData->totalDEder = 7.25f;  // the login brought 0
    openMenu();
    menu().openProfile();  // shown, not started yet
    menu().onGetUserDetail("", true);
    frames(2);
    EXPECT_EQ(menu().profileMenu->getComponent<ProfileSubMenu>()->lblDEder->text, "7.25");
}

TEST_F(AccountMenu, LinksOpenTheSettingsAddresses) {
    launch();
    signUpAndIn("ann@example.com", "secret-42");
    DialogMenu::links = {"https://chat.example.org/merge", "help@example.org", "https://example.org/faq"};
    std::vector<std::string> opened;
    app_->platform().openUrl = [&](const std::string& url) { opened.push_back(url); };
    openMenu();
    click("btnCommunity");
    click("btnContact");
    click("btnHelp");
    click("btnHelpPage");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://chat.example.org/merge", "mailto:help@example.org",
                                                "https://example.org/faq"}));
}

TEST_F(AccountMenu, TheLeaderboardShowsTheServersPlayersAndCars) {
    launch();
    signUpAndIn("ann@example.com", "secret-42");
    creditEveryAccount(12.5);
    controller()->playerData->totalDEder = 12.5f;
    controller()->addVipCarToInventory(35);
    grantEveryAccountVipCar(35);  // the car is the server's gift, as a merge's would be
    controller()->saveData("Add Gold");
    ASSERT_TRUE(synced());
    click("btnTop");
    EXPECT_TRUE(loadingShown());
    ASSERT_TRUE(answered());
    frames(1);
    auto& top = *ui().dialogTop->getComponent<DialogTop>();
    ASSERT_EQ(top.gridTop200->rowCount(), 1u);
    auto* first = top.gridTop200->content().child(0)->getComponent<RowTopDEder>();
    EXPECT_EQ(first->lblNo->text, "1");
    EXPECT_EQ(first->lblName->text, "ann");
    EXPECT_EQ(first->lblDEderAmount->text, "12.5");

    top.toggleStatistic->handleClick({});
    ASSERT_TRUE(answered());
    frames(1);
    ASSERT_EQ(top.gridStatistic->rowCount(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        auto* row = top.gridStatistic->content().child(i)->getComponent<RowCarStatistic>();
        EXPECT_EQ(row->lblAmount->text, i == 4 ? "x 1" : "x 0") << i;
    }
}

TEST_F(AccountMenu, LogoutOfAnAccountReturnsToTheSignInForm) {
    launch();
    signUpAndIn("ann@example.com", "secret-42");
    openMenu();
    click("btnLogout");
    EXPECT_TRUE(loadingShown());
    ASSERT_TRUE(inScene("Login"));
    EXPECT_TRUE(MyConstant::getSecure(MyConstant::KEY_TOKEN).empty());
}

TEST_F(AccountMenu, AGuestConfirmsTheLogoutFirst) {
    launch();
    playAsGuest();
    openMenu();
    EXPECT_TRUE(world().find("btBindAccount"));  // a guest may bind
    click("btnLogout");
    EXPECT_TRUE(ui().dialogConfirmLogoutGuest->activeSelf());
    EXPECT_FALSE(loadingShown());
    frames(20);
    click("btnCancel");
    EXPECT_FALSE(ui().dialogConfirmLogoutGuest->activeSelf());
    EXPECT_FALSE(MyConstant::getGuestEmail().empty());
    click("btnLogout");
    frames(20);
    click("btnConfirm");
    ASSERT_TRUE(inScene("Login"));
    EXPECT_TRUE(MyConstant::getGuestEmail().empty());
}

}  // namespace

namespace {

// The field takes digits and a point only, but the amount is read again before
// it is sent: a text from anywhere else must not pass as a number either.
TEST(WalletAmount, OnlyAWholeDecimalNumberReads) {
    const struct {
        const char* text;
        std::optional<float> amount;
    } cases[] = {
        {"60", 60.0f},         {"50.5", 50.5f},        {"1e2", 100.0f},        {"60abc", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt},     {"0x3C", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"1e99", std::nullopt},  // beyond a float
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WalletSubMenu::readAmount(c.text), c.amount);
    }
}

TEST(MenuLinkSettings, TheSettingsFileGivesTheLinksAndMissingOnesKeepTheirDefaults) {
    testsupport::TempFolder folder;
    engine::writeFileAtomic(folder / "settings.json",
                            R"({"communityURL": "https://chat.example.org/", "helpURL": "https://example.org/faq"})");
    const auto links = GameSettings::load(folder.path()).links;
    EXPECT_EQ(links.communityURL, "https://chat.example.org/");
    EXPECT_EQ(links.supportEmail, DialogMenu::defaultLinks().supportEmail);
    EXPECT_EQ(links.helpURL, "https://example.org/faq");
}

}  // namespace
