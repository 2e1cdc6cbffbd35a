// The account menu as a signed-in player uses it: the list and its submenus,
// the wallet, the profile, the links and the logout, against the stand-in
// server on loopback.
#include <gtest/gtest.h>

#include <httplib.h>

#include <cstdio>
#include <functional>

#include <nlohmann/json.hpp>

#include "app/settings.h"
#include "core/my_constant.h"
#include "core/save_data.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/text_input.h"
#include "engine/ui/tween.h"
#include "features/dialog_top.h"
#include "features/profile_sub_menu.h"
#include "features/row_car_statistic.h"
#include "features/row_top_deder.h"
#include "features/wallet_sub_menu.h"
#include "login/change_password_submenu.h"
#include "records/deder_amount.h"
#include "server/server_comunication.h"
#include "tests/scenario/account_menu_session.h"

namespace {

using AccountMenu = AccountMenuSession;

// The transfer table uses this value and one below it to stand on both sides of the wallet's level
// check.
constexpr std::int32_t kLevel15Exp = 74938;  // the first experience of level 15

// Every pass starts and ends with the menu shut, so the entries don't depend on their order.
// SCOPED_TRACE puts the button's name into a failure, as the loop's lines are the same for all
// six.
TEST_F(AccountMenu, EachEntryOpensItsSubmenuAndCloseGoesBackThenShuts) {
    launch();
    signUpAndIn("ann@example.com", "secret-42");
    struct Case {
        const char* button;
        // A pointer to member, so the table can be built before the menu is open; each pass
        // applies it to the live menu.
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
        // click() has run just one frame, so the tween is still under way here. Frames run before
        // this line would let the panel reach full size and fail the check.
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

// The experience label counts within the level, not in total: 990 shows as 15 of 655, so level 6
// begins at 975.
TEST_F(AccountMenu, TheListShowsTheLevelInWordsAndTheExperienceAsNumbers) {
    launch();
    signUpAndIn("ann@example.com", "secret-42");
    controller()->playerData->totalExp = 990;
    // totalExp was written directly, past the game's own ways of earning it, so the bar and its
    // labels are refreshed by hand.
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
    // Copied while Bea is signed in: loginInfo is shared by the whole program and holds Ann's
    // account after the next sign-in, which is where ownAddress below comes from.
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
        // The balance after the row, carried into the next one. The rows can't be reordered
        // freely: 200 less 50.5 leaves 149.5, the two refusals keep it, and the last row sends
        // exactly that.
        float balanceAfter;
        // True when the press gets as far as a request, even one the server refuses. Rows that
        // leave it out must be stopped by the wallet's own checks.
        bool sent = false;
    };
    const std::string bea = beaAddress;
    const std::string ownAddress = ServerComunication::loginInfo->user.address;
    // Each refused row breaks one rule and keeps the others. The amounts sit at the limits: 50 is
    // refused and 50.5 passes, so the minimum itself is not enough, while 200.5 is just over the
    // balance of 200 and 149.5 just meets it.
    const Case cases[] = {
        {kLevel15Exp, "", "60", "", 200},
        {kLevel15Exp - 1, bea.c_str(), "60", "You must reach level 15.", 200},
        {kLevel15Exp, bea.c_str(), "50", "DEder amount must greater than 50", 200},
        {kLevel15Exp, bea.c_str(), "abc", "DEder amount must greater than 50", 200},
        {kLevel15Exp, bea.c_str(), "5\u00e90", "DEder amount must greater than 50", 200},  // the field keeps "50"
        {kLevel15Exp, bea.c_str(), "200.5", "You don't have enough DEder.", 200},
        {kLevel15Exp, bea.c_str(), "50.5", "Transfer succeed!", 149.5f, true},
        {kLevel15Exp, "0xNOBODY", "60", "The wallet address is not valid.", 149.5f, true},  // the server's reason
        {kLevel15Exp, ownAddress.c_str(), "60", "You cannot send DEder to your own wallet.", 149.5f, true},
        {kLevel15Exp, bea.c_str(), "149.5", "Transfer succeed!", 0, true},  // the whole balance
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.amount);
        gc.playerData->totalExp = c.totalExp;
        ui().updateExpBar();
        // Without this a toast left by the row before could satisfy this one, as three rows in a
        // row expect the same text and the first expects none.
        clearToast();
        wallet.ipToID->setText(c.address);
        wallet.ipDEder->setText(c.amount);
        click("btnTransfer");
        // Read one frame after the press, before an answer is waited for: the loading dialog is
        // the sign that a request went out.
        const bool sent = loadingShown();
        EXPECT_EQ(sent, c.sent);
        if (sent) {
            ASSERT_TRUE(answered());
            EXPECT_EQ(wallet.lblTransferState->text, c.toast);  // the server's outcome stays on the wallet
        }
        EXPECT_EQ(toast(), c.toast);
        EXPECT_FLOAT_EQ(gc.playerData->totalDEder, c.balanceAfter);
        EXPECT_FLOAT_EQ(SaveData::LoadFromJson()->totalDEder, c.balanceAfter);  // kept on the device too
        char label[48];
        // Five decimals with the zeros kept, so 149.5 must read "149.50000" in the wallet.
        std::snprintf(label, sizeof label, "%.5f", static_cast<double>(c.balanceAfter));
        EXPECT_EQ(wallet.lblDEder->text, label);  // the wallet shows the new balance at once
        // The row's save and balance report finish here, so that their answers can't land in the
        // middle of the next row.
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
    // controller() is asked again, as gc was bound in Ann's session. Bea never reported a balance
    // of her own, so the 200 expected below is just the two transfers, 50.5 and 149.5.
    ASSERT_TRUE(until([&] { return controller()->playerData->totalDEder > 0; }));
    EXPECT_FLOAT_EQ(controller()->playerData->totalDEder, 200);
}

// A player with 1000 DEder at the wallet, and Bea's address to send to.
class WalletFaults : public AccountMenuSession {
protected:
    // Leaves each test with Ann signed in, the wallet open, 1000 DEder known to the server and the
    // level high enough to send. Bea comes first because her address can only be read while she is
    // signed in.
    void SetUp() override {
        http_.transferTimeoutMs = 2000;  // a hung answer is a lost one soon
        launchBehindProxy();
        signUpAndIn("bea@example.com", "secret-42");
        bea_ = ServerComunication::loginInfo->user.address;
        openMenu();
        click("btnLogout");
        ASSERT_TRUE(inScene("Login"));
        signUpAndIn("ann@example.com", "secret-42");
        creditEveryAccount(1000);
        controller()->playerData->totalDEder = 1000;
        controller()->playerData->totalExp = kLevel15Exp;
        ui().updateExpBar();
        controller()->saveData("Add Gold");
        ASSERT_TRUE(synced());
        openMenu();
        click("btnWallet");
    }
    WalletSubMenu& wallet() { return *menu().walletMenu->getComponent<WalletSubMenu>(); }
    // A player's balance as the server holds it.
    double serversBalance(const std::string& email) {
        // Goes straight to the server's port and not through the proxy, so a held or replaced
        // answer doesn't disturb the reading. The password is fixed, so an account whose password
        // a test has changed can't be read this way.
        httplib::Client http("127.0.0.1", server_->port());
        const nlohmann::json login = {{"email", email}, {"password", "secret-42"}};
        auto answer = http.Post("/api/login", login.dump(), "application/json");
        return nlohmann::json::parse(answer->body)["success"]["user"]["deder_balance"].get<double>();
    }
    double beasBalance() { return serversBalance("bea@example.com"); }
    // The screen shows the server's balance (Ann has no VIP car earning between them).
    void expectTheServersBalance() {
        // Game and server are compared only once no request is under way; a report still
        // travelling could leave them apart for a moment.
        ASSERT_TRUE(synced());
        // The game keeps a float and the server's figure is read as a double. Near 1000
        // neighbouring floats lie about 0.00006 apart, so a tolerance of 0.001 allows the rounding
        // but no real difference.
        EXPECT_NEAR(controller()->playerData->totalDEder, serversBalance("ann@example.com"), 1e-3);
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.5f", static_cast<double>(controller()->playerData->totalDEder));
        EXPECT_EQ(controller()->lblTotalDEder->text, shown);
    }
    std::string bea_;
};

TEST_F(WalletFaults, ATransferWhoseAnswerIsLostIsCheckedWithItsKeyAndMadeOnce) {
    struct Loss {
        const char* what;
        std::function<void(testsupport::FaultProxy&)> make;
        std::function<void(testsupport::FaultProxy&)> mend;  // once the wallet checks; none: it mends itself
    };
    // None of these answers tells the wallet whether the transfer was made, though the request did
    // reach the server. The wallet has to ask again and must neither report a failure nor send a
    // second transfer.
    const Loss losses[] = {
        {"a gateway's time-out page", [](auto& p) { p.replaceAnswers("/api/transfer", 504, "<html>Timeout</html>"); },
         nullptr},
        {"a captive portal's page", [](auto& p) { p.replaceAnswers("/api/transfer", 200, "<html>Sign in</html>"); },
         nullptr},
        {"the server still answering the first",
         [](auto& p) {
             p.replaceAnswers("/api/transfer", 409, R"({"error":"This request is still being answered."})");
         },
         nullptr},
        {"no answer in time", [](auto& p) { p.holdAnswers("/api/transfer"); },
         [](auto& p) { p.holdAnswers("/api/transfer", false); }},
    };
    int made = 0;
    for (const auto& loss : losses) {
        SCOPED_TRACE(loss.what);
        clearToast();
        // The proxy's count runs on through all the losses, so each pass measures from its own
        // start.
        const int before = proxy().forwarded("/api/transfer");
        loss.make(proxy());
        wallet().ipToID->setText(bea_);
        wallet().ipDEder->setText("52");
        click("btnTransfer");
        // Latched on every poll, because the outcome replaces both texts by the time the loading
        // dialog closes.
        bool checking = false, labelled = false;
        ASSERT_TRUE(until(
            [&] {
                checking = checking || toast() == "Checking…";
                labelled = labelled || wallet().lblTransferState->text == "Checking…";
                // Mended only after the wallet has begun to check; released sooner, the first
                // answer could still arrive and no check would be needed. It may run on several
                // polls, so mend must bear repeating.
                if (labelled && loss.mend) loss.mend(proxy());
                return !loadingShown();
            },
            30));
        ++made;
        EXPECT_TRUE(checking);
        EXPECT_TRUE(labelled);
        EXPECT_EQ(toast(), "Transfer succeed!");
        EXPECT_EQ(wallet().lblTransferState->text, "Transfer succeed!");
        // At least two requests: the transfer itself and one check, which goes to the same path.
        EXPECT_GE(proxy().forwarded("/api/transfer"), before + 2);
        expectTheServersBalance();
    }
    // After four losses Bea must hold 208. A check taken for a new transfer would add another 52.
    EXPECT_DOUBLE_EQ(beasBalance(), 52.0 * made);  // each transfer made once
}

TEST_F(WalletFaults, DederReceivedWhileTheNoticeIsLostIsNeitherLostNorDoubled) {
    wallet().ipToID->setText(bea_);
    wallet().ipDEder->setText("51");
    click("btnTransfer");
    ASSERT_TRUE(answered());
    ASSERT_EQ(toast(), "Transfer succeed!");
    click("btnClose");
    click("btnLogout");
    ASSERT_TRUE(inScene("Login"));
    // Opened after Ann's transfer and kept to the end, so the last check covers the reports of all
    // of Bea's starts.
    engine::LogCapture log;
    // Frames until the start's requests are through, noting whether the notice was shown.
    const std::string notice = "You've received 51.000000 DEder";
    // The toast is looked at on every poll, since another may replace it before the start is over.
    // controller() can be null until the board is there, hence the test before its use.
    auto startShowsTheNotice = [&] {
        bool shown = false;
        EXPECT_TRUE(until([&] {
            shown = shown || toast() == notice;
            return controller() && controller()->gameLoaded() && app_->http().inFlight() == 0;
        }));
        // Lets an answer handled in the last poll put up its toast before the final look.
        frames(2);
        return shown || toast() == notice;
    };
    // Bea's start: the notice of what she received never reaches her game, by a
    // reset connection (every one the HTTP client tries), and at the next start by
    // a gateway's page.
    proxy().resetAfterForwarding("/api/get_transfer_coin", 20);
    signIn("bea@example.com", "secret-42");
    ASSERT_TRUE(onBoard());
    EXPECT_FALSE(startShowsTheNotice());
    // Resets left over from the 20 would otherwise hit the next start too, which is meant to fail
    // by the gateway's page.
    proxy().cancelResets("/api/get_transfer_coin");
    EXPECT_NEAR(controller()->playerData->totalDEder, 51, 1e-3);  // the server's book holds it
    // Reports the 51 back to the server. It must stay 51: neither cut as unearned nor added to the
    // amount already booked.
    controller()->saveData("Add Gold");
    ASSERT_TRUE(synced());
    EXPECT_NEAR(controller()->playerData->totalDEder, 51, 1e-3);
    EXPECT_NEAR(beasBalance(), 51, 1e-3);
    quit();
    proxy().replaceAnswers("/api/get_transfer_coin", 504, "<html>Gateway Timeout</html>");
    // No sign-in follows here or at the later starts: the restarted game reaches the board with
    // the login kept on the device.
    launchBehindProxy();
    ASSERT_TRUE(onBoard());
    EXPECT_FALSE(startShowsTheNotice());
    EXPECT_NEAR(controller()->playerData->totalDEder, 51, 1e-3);
    // A notice the game never heard must not be acknowledged, or the server would have no reason
    // to tell it again. The count covers both failed starts, and the single one expected below is
    // the total so far.
    EXPECT_EQ(proxy().forwarded("/api/transfer_coin_seen"), 0);
    quit();
    // The next start that hears the answer shows the notice, and adds nothing on top.
    launchBehindProxy();
    ASSERT_TRUE(onBoard());
    EXPECT_TRUE(startShowsTheNotice());
    EXPECT_NEAR(controller()->playerData->totalDEder, 51, 1e-3);
    EXPECT_EQ(proxy().forwarded("/api/transfer_coin_seen"), 1);
    controller()->saveData("Add Gold");
    ASSERT_TRUE(synced());
    EXPECT_NEAR(controller()->playerData->totalDEder, 51, 1e-3);
    quit();
    // Acknowledged, it is shown no more.
    launchBehindProxy();
    ASSERT_TRUE(onBoard());
    EXPECT_FALSE(startShowsTheNotice());
    EXPECT_NEAR(controller()->playerData->totalDEder, 51, 1e-3);
    EXPECT_NEAR(beasBalance(), 51, 1e-3);
    EXPECT_FALSE(log.contains("cut to")) << "a report of the balance the server told was cut";
}

TEST_F(WalletFaults, DederReceivedWhilePlayingIsShownAtOnceAndNoReportIsCut) {
    // Bea, on another device, sends Ann 60 while Ann plays.
    httplib::Client http("127.0.0.1", server_->port());
    auto login = nlohmann::json::parse(
        http.Post("/api/login", R"({"email":"bea@example.com","password":"secret-42"})", "application/json")->body);
    const httplib::Headers bea = {{"Authorization", "Bearer " + login["success"]["token"].get<std::string>()}};
    // Gives Bea enough on the server for the 60 she sends next.
    ASSERT_TRUE(http.Post("/api/updatexcoin", bea, R"({"coin":100})", "application/json"));
    const nlohmann::json transfer = {{"address", ServerComunication::loginInfo->user.address}, {"coin", "60"}};
    auto sent = http.Post("/api/transfer", bea, transfer.dump(), "application/json");
    ASSERT_TRUE(sent && nlohmann::json::parse(sent->body).contains("success")) << (sent ? sent->body : "");
    engine::LogCapture log;
    // The reports that follow hold the 60 the server's answers showed, long before the next start asks for the notice.
    for (int i = 0; i < 3; ++i) {
        controller()->saveData("Add Gold");
        expectTheServersBalance();
    }
    EXPECT_NEAR(controller()->playerData->totalDEder, 1060, 1e-3);
    EXPECT_FALSE(log.contains("cut to")) << log.text();
}

TEST_F(WalletFaults, AWaitOnAHungServerCanBeEndedAndTheWalletStillConfirmsTheTransferOnce) {
    struct Ending {
        const char* what;
        // Returns void, as the ASSERT macros require. A failed ASSERT inside leaves only this
        // function, and the loop goes on.
        std::function<void()> end;
    };
    const Ending endings[] = {
        {"btnCancelWait",
         [&] {
             EXPECT_FALSE(shown("btnCancelWait"));  // not for a short wait
             ASSERT_TRUE(until([&] { return shown("btnCancelWait"); }, 30));
             click("btnCancelWait");
         }},
        {"the menu closed and opened again",
         [&] {
             click("btnClose");
             clickMenuClose();
             frames(30);
             EXPECT_FALSE(loadingShown());
             openMenu();
             click("btnWallet");
         }},
    };
    int made = 0;
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.what);
        proxy().holdAnswers("/api/transfer");
        wallet().ipToID->setText(bea_);
        wallet().ipDEder->setText("52");
        // "1000.00000" in the first pass and "948.00000" in the second; the wait below needs the
        // old text to notice the change.
        const std::string atPress = wallet().lblDEder->text;
        click("btnTransfer");
        ASSERT_TRUE(loadingShown());
        ending.end();
        frames(30);
        EXPECT_FALSE(loadingShown());
        // Its outcome unknown, the wallet says so and sends no other transfer.
        ASSERT_TRUE(until([&] { return wallet().lblTransferState->text == "Checking…"; }));
        // The server made it, and a report's answer says so: the wallet shows that balance too.
        controller()->saveData("Add Gold");
        // The transfer's own answer is still held, so the new balance can only have come with the
        // report. The extra frame lets the wallet take it over from the board.
        ASSERT_TRUE(until([&] { return controller()->lblTotalDEder->text != atPress; }));
        frames(1);
        EXPECT_EQ(wallet().lblDEder->text, controller()->lblTotalDEder->text);
        const int sent = proxy().forwarded("/api/transfer");
        // 60 would pass the amount and balance checks, so the refusal can only be due to the
        // unconfirmed transfer. If it were sent, Bea's balance at the end of the pass would be 60
        // too high.
        wallet().ipDEder->setText("60");
        click("btnTransfer");
        EXPECT_EQ(toast(), "The last transfer is still being checked.");
        frames(5);
        EXPECT_LE(proxy().forwarded("/api/transfer"), sent + 1);  // at most a check of the first, with its key
        EXPECT_FALSE(loadingShown());

        // The server made the first all the same: the wallet learns it with the same key.
        proxy().holdAnswers("/api/transfer", false);
        ASSERT_TRUE(until([&] { return wallet().lblTransferState->text == "Transfer succeed!"; }, 30));
        ++made;
        // Also what the next pass relies on, since a transfer still unconfirmed would block its
        // press.
        EXPECT_FALSE(menu().transferUnconfirmed());
        EXPECT_FALSE(loadingShown());
        expectTheServersBalance();
        EXPECT_DOUBLE_EQ(beasBalance(), 52.0 * made);
    }
    // Opened again, the wallet has nothing to tell.
    click("btnClose");
    click("btnWallet");
    EXPECT_EQ(wallet().lblTransferState->text, "");
}

// A transfer still being checked in the background settles only its own wait.
TEST_F(WalletFaults, ATransfersLateOutcomeLeavesAnotherWaitUp) {
    proxy().holdAnswers("/api/transfer");
    wallet().ipToID->setText(bea_);
    wallet().ipDEder->setText("52");
    click("btnTransfer");
    ASSERT_TRUE(until([&] { return shown("btnCancelWait"); }, 30));
    click("btnCancelWait");
    frames(30);
    ASSERT_FALSE(loadingShown());
    click("btnClose");
    click("btnChangePassword");
    auto& form = *menu().changePasswordSubmenu->getComponent<ChangePasswordSubmenu>();
    form.ipCurrentPass->setText("secret-42");
    form.ipNewPass->setText("better-43");
    form.ipConfirmPass->setText("better-43");
    // Held before the press, so the password change is sure to be waiting when the transfer's
    // outcome arrives. Both waits use the same loading dialog.
    proxy().holdAnswers("/api/resetpassword");
    click("btnChangePasswordConfirm");
    ASSERT_TRUE(loadingShown());
    proxy().holdAnswers("/api/transfer", false);
    ASSERT_TRUE(until([&] { return toast() == "Transfer succeed!"; }, 30));
    // A dialog closed by mistake gets time to disappear, so the check doesn't pass merely because
    // it is still closing.
    frames(30);
    EXPECT_TRUE(loadingShown()) << "the password change's wait was closed by the transfer";
    proxy().holdAnswers("/api/resetpassword", false);
    ASSERT_TRUE(answered());
    EXPECT_DOUBLE_EQ(beasBalance(), 52);
}

TEST_F(WalletFaults, TheLeaderboardsWaitOnAHungServerCanBeEnded) {
    // The fixture starts in the wallet: one press goes back to the list and the next shuts the
    // menu, which leaves the board's own buttons to press.
    click("btnClose");
    clickMenuClose();
    proxy().holdAnswers("/api/top200");
    click("btnTop");
    ASSERT_TRUE(until([&] { return loadingShown(); }));
    ASSERT_TRUE(until([&] { return shown("btnCancelWait"); }, 30));
    click("btnCancelWait");
    frames(30);
    EXPECT_FALSE(loadingShown());
    EXPECT_FALSE(shown("btnCancelWait"));
    // The answer comes after the wait was given up. It must finish quietly and not bring the
    // loading dialog back.
    proxy().holdAnswers("/api/top200", false);
    ASSERT_TRUE(synced());
    frames(5);
    EXPECT_FALSE(loadingShown());
}

TEST_F(AccountMenu, ProfileShowsTheFreshAccountAndCopiesTheID) {
    launch();
    signUpAndIn("ann@example.com", "secret-42");
    controller()->playerData->totalExp = 1234;
    // Set in the game only and never reported, so the label shows whether the local balance is
    // used. It is rounded to three decimals: 1234.5678 reads "1234.568".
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
    // Called directly because click() would run a frame, and the profile would then have started
    // before the answer is handed over.
    menu().openProfile();  // shown, not started yet
    menu().onGetUserDetail("", true);
    // The profile starts in these frames. If its start filled in the login's values again, the
    // label would lose the 7.25.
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
    // Comparing the whole list checks the order as well, and that btnHelp opens only its submenu.
    // The support address gains "mailto:" on the way.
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

    // The statistics come with a request of their own, so there is a second wait before the rows
    // can be read.
    top.toggleStatistic->handleClick({});
    ASSERT_TRUE(answered());
    frames(1);
    ASSERT_EQ(top.gridStatistic->rowCount(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        auto* row = top.gridStatistic->content().child(i)->getComponent<RowCarStatistic>();
        // The one car granted, 35, is counted in the fifth row, and the other nine stay at zero.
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
    // The scene alone is not enough: a token left in the secure store would outlast the logout.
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
    // Cancelling must leave the guest's stored email as it was; only the confirmed logout below
    // clears it.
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
// it is sent, by the server's own rule: a text from anywhere else must not
// pass as a number either.
TEST(WalletAmount, OnlyAWholeDecimalNumberReads) {
    // The refused texts include ones a common number parser would accept in whole or in part:
    // "1e2" as 100, "0x3C" and "60abc" as 60, and "inf" and "nan" as values no balance can be
    // compared with.
    const struct {
        const char* text;
        std::optional<double> amount;
    } cases[] = {
        {"60", 60.0},          {"50.5", 50.5},         {"1e2", std::nullopt},  {"60abc", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt},     {"0x3C", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"1e99", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readDEderAmount(c.text), c.amount);
    }
}

TEST(MenuLinkSettings, TheSettingsFileGivesTheLinksAndMissingOnesKeepTheirDefaults) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(engine::writeFileAtomic(
        folder / "settings.json",
        R"({"communityURL": "https://chat.example.org/", "helpURL": "https://example.org/faq"})"));
    const auto links = GameSettings::load(folder.path()).links;
    EXPECT_EQ(links.communityURL, "https://chat.example.org/");
    // supportEmail is the one link left out of the file. It is compared with defaultLinks() and
    // not with a literal, so the default can change without touching this test.
    EXPECT_EQ(links.supportEmail, DialogMenu::defaultLinks().supportEmail);
    EXPECT_EQ(links.helpURL, "https://example.org/faq");
}

}  // namespace
