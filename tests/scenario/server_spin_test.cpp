// The lucky spin against the stand-in server, which draws it: the wheel turns
// while the server answers and stops on its draw; a lost answer or an outage
// neither loses the paid spin nor pays its prize twice; a refusal gives back
// what the server did not take.
#include <gtest/gtest.h>

#include <numeric>

#include "backend/storage.h"
#include "features/dialog_spin.h"
#include "features/popup_reward.h"
#include "records/balance.h"
#include "shell/ui_controller.h"
#include "tests/scenario/account_session.h"

namespace {

class ServerSpin : public AccountSession {
protected:
    // The server's wheel lands on segment 12, and its DEder prize is the fifth (0.5).
    static constexpr int kSegment = 12;
    static constexpr std::size_t kPrize = 4;

    ServerSpin() {
        server_.reset();
        backend::BackendSettings settings;
        settings.withTestHashing();
        settings.workerThreads = 4;
        settings.drawBelow = [](std::uint32_t bound) -> std::uint32_t {
            const auto& wheel = balance::defaultSpinRate;
            const auto& deder = balance::dederRate;
            if (bound == static_cast<std::uint32_t>(std::accumulate(wheel.begin(), wheel.end(), 0)))
                return static_cast<std::uint32_t>(std::accumulate(wheel.begin(), wheel.begin() + kSegment - 1, 0));
            if (bound == static_cast<std::uint32_t>(std::accumulate(deder.begin(), deder.end(), 0)))
                return static_cast<std::uint32_t>(std::accumulate(deder.begin(), deder.begin() + kPrize, 0));
            return bound - 1;  // a merge: no gift
        };
        server_ = backend::EmbeddedServer::start(serverFolder_.path(), settings);
    }

    UIController& ui() { return *controller()->uiController; }
    DialogSpin& dialog() { return *ui().dialogSpin->getComponent<DialogSpin>(); }
    bool synced() {
        return until([&] { return app_->http().inFlight() == 0; });
    }
    // A guest with `deder` DEder that the server holds too.
    void guestWith(float deder) {
        launchBehindProxy();
        signin().requestPlayAsGuest();
        ASSERT_TRUE(onBoard());
        ASSERT_TRUE(synced());
        creditEveryAccount(deder);
        controller()->playerData->totalDEder = deder;
        controller()->saveData("Add Gold");
        ASSERT_TRUE(synced());
    }
    void openWheel() {
        ui().openDialogSpin();
        frames(30);
    }
    backend::AccountBook serverBook() {
        auto storage =
            backend::openStorage((serverFolder_.path() / backend::EmbeddedServer::kDatabaseName).string(), 1);
        auto account = storage->accountByEmail(MyConstant::getGuestEmail());
        return storage->book(account->id, std::time(nullptr), {}).value();
    }
    bool prizeShown() {
        return until([&] { return dialog().popupReward->gameObject().activeSelf() && !dialog().isSprinning; }, 20);
    }
};

TEST_F(ServerSpin, ALostAnswerIsAskedAgainWithItsKeyAndPaysThePrizeOnce) {
    guestWith(2);
    openWheel();
    proxy().resetAfterForwarding("/api/spin");  // the server draws; the game never hears of it
    dialog().getSpinWithDEder();
    EXPECT_NEAR(controller()->playerData->totalDEder, 1.5f, 1e-6) << "the price goes at the press";
    ASSERT_TRUE(prizeShown());
    EXPECT_EQ(proxy().forwarded("/api/spin"), 2);
    EXPECT_EQ(dialog().resultIndex, kSegment);
    EXPECT_EQ(dialog().popupReward->lblCoinAmount->text, "0.5 DEder");
    EXPECT_NEAR(controller()->playerData->totalDEder, 2.0f, 1e-4) << "paid 0.5, won 0.5, once";
    EXPECT_EQ(MyConstant::getDEderSpinCount(), 4);
    EXPECT_FALSE(dialog().pendingSpin());
    EXPECT_EQ(MyConstant::getPendingSpin(), "");
    controller()->saveData("Add Gold");
    ASSERT_TRUE(synced());
    const auto book = serverBook();
    EXPECT_EQ(book.dederDraws, 1) << "the server drew one spin";
    EXPECT_NEAR(book.spent, 0.5, 1e-9);
    EXPECT_NEAR(book.balance, controller()->playerData->totalDEder, 1e-4) << "the game shows the server's balance";
    EXPECT_LT(book.wanted, 0) << "no report was cut";
}

TEST_F(ServerSpin, APaidSpinOutlivesAnOutageAndARestart) {
    guestWith(2);
    openWheel();
    proxy().setDown(true);
    dialog().getSpinWithDEder();
    // The wheel turns on; the line under the buttons says what happens, and the dialog still closes.
    ASSERT_TRUE(until([&] { return dialog().lblRefill->text.rfind("No connection", 0) == 0; }, 20));
    EXPECT_TRUE(dialog().isSprinning);
    ASSERT_NE(ui().dialogSpin->findChild("btnClose"), nullptr);
    ui().closeDialogSpin();
    frames(30);
    EXPECT_FALSE(ui().dialogSpin->activeSelf());
    EXPECT_NE(MyConstant::getPendingSpin(), "") << "the paid spin is kept";
    quit();

    proxy().setDown(false);
    launchBehindProxy();
    ASSERT_TRUE(onBoard());
    ASSERT_TRUE(synced());
    openWheel();  // the kept spin goes on by itself
    ASSERT_TRUE(prizeShown());
    EXPECT_EQ(dialog().popupReward->lblCoinAmount->text, "0.5 DEder");
    EXPECT_EQ(MyConstant::getPendingSpin(), "");
    EXPECT_EQ(serverBook().dederDraws, 1);
    frames(240);  // the popup closes; nothing turns again
    EXPECT_FALSE(dialog().isSprinning);
    EXPECT_EQ(serverBook().dederDraws, 1);
}

TEST_F(ServerSpin, ARefusalSaysWhyAndGivesBackWhatTheServerDidNotTake) {
    guestWith(2);
    // Another device of the account used the day's DEder spins: this one still shows five.
    serverSql("UPDATE accounts SET deder_draws = 5, counters_day = CAST(strftime('%s', 'now') AS INTEGER) / 86400");
    openWheel();
    dialog().getSpinWithDEder();
    ASSERT_TRUE(toastShows("No spins left today."));
    EXPECT_FALSE(dialog().isSprinning);
    EXPECT_NEAR(controller()->playerData->totalDEder, 2.0f, 1e-4) << "the price comes back";
    EXPECT_EQ(MyConstant::getDEderSpinCount(), 0) << "the server's count is taken";
    EXPECT_EQ(MyConstant::getPendingSpin(), "");
    EXPECT_NEAR(serverBook().spent, 0, 1e-12);
}

}  // namespace
