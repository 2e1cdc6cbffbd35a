// The account menu's lists and the leaderboard in the real scene: the VIP
// cars counting down with the tick, the referred players by tier, and the
// leaderboard's tabs against a scripted server for the answers a real one
// rarely gives (200 rows, odd names, failures, a slow answer).
#include <gtest/gtest.h>

#include "app/game_app.h"
#include "app/headless.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/sprite.h"
#include "features/dialog_menu.h"
#include "features/dialog_top.h"
#include "features/refferal_program_submenu.h"
#include "features/row_car_statistic.h"
#include "features/row_refferal_user.h"
#include "features/row_top_deder.h"
#include "features/row_user_vip_car.h"
#include "features/your_car_sub_menu.h"
#include "records/tick_stamp.h"
#include "server/server_comunication.h"
#include "shell/toast_message.h"
#include "shell/ui_controller.h"
#include "tests/scenario/board_session.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::int32_t kTutorialDone = 8;

// The rows of a list that stay past this frame, as components of type T.
template <class T>
std::vector<T*> rowsOf(engine::ScrollList& list) {
    std::vector<T*> rows;
    for (const auto& child : list.content().children())
        if (!child->pendingDestroy())
            if (auto* row = child->getComponent<T>()) rows.push_back(row);
    return rows;
}

// Each test gets its own board on an empty record, with the tutorial step stored before the scene
// loads. Cars are then added to the live record, so they exist before the list is first opened and
// its rows are built.
class MenuLists : public ::testing::Test {
protected:
    BoardSession s{PlayerData{}, kTutorialDone};
    UIController& ui() { return *s.gc().uiController; }
    DialogMenu& menu() { return *ui().dialogMenu->getComponent<DialogMenu>(); }
    YourCarSubMenu& vipList() { return *ui().yourCarSubMenu; }
    std::vector<RowUserVipCar*> vipRows() { return rowsOf<RowUserVipCar>(*vipList().gridCar); }

    // A VIP car made now that lives `lifetime` seconds.
    void addCar(std::int32_t level, std::int64_t lifetime, const std::string& id, std::int64_t agoSeconds = 0) {
        VipCarAttribute car;
        car.uniqueID = id;
        car.carID = level;
        car.dederPerSecond = 0.00009f;
        // The creation time comes from the world's clock, so step() ages the car. `agoSeconds`
        // moves it into the past: a lifetime of 10 with 60 seconds ago is a car that ran out 50
        // seconds before now.
        const auto now = s.world().clock().nowUnixMicros() - agoSeconds * 1'000'000;
        car.createdTime = tickstamp::write({now, DateTimeKind::Local});
        car.lastGetDEderTime = car.createdTime;
        car.lifeTimeInSeconds = lifetime;
        // The car goes straight into the live record instead of through addVipCarToInventory,
        // which takes only a level here, so that a test can choose its lifetime, id and age.
        s.record().listVIPCar.push_back(car);
    }
    void openVipList() {
        ui().openDialogMenu();
        menu().openYourCarMenu();
        s.step(0.1f);
    }
};

// Follows two cars through a tick, a closed list and a reopened one. Row pointers taken at the
// first opening serve until the list is opened again; after that the rows are looked up anew.
TEST_F(MenuLists, VipCarsCountDownWithTheTickOnlyWhileTheListShows) {
    s.gc().addVipCarToInventory(40);
    addCar(31, 120, "short");
    openVipList();
    auto rows = vipRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(vipList().lblTotalCar->text, "Total : 2 cars");
    EXPECT_EQ(rows[0]->lblLevel->text, "Lv.40");
    EXPECT_EQ(rows[0]->iconCar->spriteName, "xe_40");
    // 876000 hours are 3153600000 seconds, so losing three of them already reads 875999hr59m.
    EXPECT_EQ(rows[0]->lblTimeLeft->text, "876000hr0m");
    EXPECT_EQ(rows[1]->lblTimeLeft->text, "0hr2m");
    s.step(3.0f);  // the first gold tick: 117 s left
    EXPECT_EQ(rows[1]->lblTimeLeft->text, "0hr1m");
    EXPECT_EQ(rows[0]->lblTimeLeft->text, "875999hr59m");

    menu().closeSubmenu();  // hidden rows are left alone
    // About 57 of the 120 seconds are left after this. The old text proves that the hidden row was
    // not refreshed, and the reopened one then shows no whole minute although the car still lives.
    s.step(60.0f);
    EXPECT_EQ(rows[1]->lblTimeLeft->text, "0hr1m");
    menu().openYourCarMenu();  // shown again: rebuilt on the time now
    s.step(0.1f);
    ASSERT_EQ(vipRows().size(), 2u);
    EXPECT_EQ(vipRows()[1]->lblTimeLeft->text, "0hr0m");
}

// The car ends at 34 s, between the ticks at 33 s and 36 s. The row therefore stays through the
// first step with 0hr0m, and goes at the tick inside the second.
TEST_F(MenuLists, ACarLeavesTheListWhenItsTimeIsUpAndNotBefore) {
    addCar(33, 34, "brief");
    openVipList();
    s.step(33.0f);  // ticks up to 33 s: one second left
    ASSERT_EQ(vipRows().size(), 1u);
    EXPECT_EQ(vipRows()[0]->lblTimeLeft->text, "0hr0m");
    s.step(3.0f);
    EXPECT_TRUE(vipRows().empty());
    EXPECT_EQ(vipList().lblTotalCar->text, "Total : 0 cars");
    // The car has to leave the record and the save file as well as the screen, or the next load
    // would bring it back.
    EXPECT_TRUE(s.record().listVIPCar.empty());
    EXPECT_TRUE(s.saved().listVIPCar.empty());
}

TEST_F(MenuLists, ARowThatFindsItsCarRunOutRemovesItAndTheListIsBuiltOnTheRest) {
    addCar(31, 10, "gone", 60);  // ran out while the list was closed, before any tick
    addCar(32, 7200, "kept");
    // Listening starts before the list opens, because opening it is what finds the expired car and
    // logs its removal.
    engine::LogCapture log;
    openVipList();
    ASSERT_EQ(vipRows().size(), 1u);
    EXPECT_EQ(vipRows()[0]->vipCarInfo.uniqueID, "kept");
    EXPECT_EQ(vipRows()[0]->lblTimeLeft->text, "2hr0m");
    // The total is the count after the removal, not the two cars the list was opened with.
    EXPECT_EQ(vipList().lblTotalCar->text, "Total : 1 cars");
    ASSERT_EQ(s.record().listVIPCar.size(), 1u);
    EXPECT_TRUE(log.contains("car removed: gone"));
    EXPECT_EQ(s.saved().listVIPCar.size(), 1u);
}

TEST_F(MenuLists, NoVipCarsGiveAnEmptyList) {
    openVipList();
    EXPECT_TRUE(vipRows().empty());
    EXPECT_EQ(vipList().lblTotalCar->text, "Total : 0 cars");
}

TEST(VipCarRow, TimeLeftIsWholeHoursThenWholeMinutes) {
    // Both parts are cut, not rounded: 3599 s is 59 minutes, and 30 s is none. 90061 s is 25 hours
    // and 61 s, so 25hr1m, with hours running on past a day. The last value is beyond a signed
    // 32-bit integer, so the seconds must stay 64-bit.
    const std::pair<std::int64_t, const char*> cases[] = {
        {3599, "0hr59m"}, {3600, "1hr0m"}, {90061, "25hr1m"}, {30, "0hr0m"}, {3153600000, "876000hr0m"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(RowUserVipCar::timeLeftText(seconds), text) << seconds;
}

TEST_F(MenuLists, ReferredPlayersByTierNumberedOnInTheServersOrder) {
    auto login = std::make_shared<LoginInfo>();
    login->user.totalref_deder.level1 = {{"A", "amy@example.com", 0.5f, 1}, {"B", "bob@example.com", 2, 1}};
    login->user.totalref_deder.level2 = {{"C", "cy@example.com", 1.25f, 7}};
    // The test keeps its own pointer to the same login object, so the change it makes further down
    // is what the menu reads on its next rebuild.
    ServerComunication::loginInfo = login;
    ui().openDialogMenu();
    menu().openRefferalProgram();
    s.step(0.1f);
    auto& referral = *menu().refferalProgramMenu->getComponent<RefferalProgramSubmenu>();
    // Looks the rows up on every call, since each toggle press rebuilds the list and old row
    // pointers cannot be kept.
    auto rowTexts = [&] {
        std::vector<std::string> out;
        for (auto* row : rowsOf<RowRefferalUser>(*referral.gridUserList))
            out.push_back(row->lblNo->text + " " + row->lblEmail->text + " " + row->lblDEder->text);
        return out;
    };
    // The numbers run on across the tiers, so the only player of tier 2 is number 3 here. They
    // belong to the rows shown: with tier 1 off the same player becomes number 1.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"1 amy@example.com 0.50000", "2 bob@example.com 2.00000",
                                                    "3 cy@example.com 1.25000"}));
    // The click is handed to the toggle directly, so neither its place on the screen nor anything
    // drawn over it matters.
    referral.toggleTier1->handleClick({});  // tier 1 off
    s.step(0.1f);
    EXPECT_EQ(rowTexts(), std::vector<std::string>{"1 cy@example.com 1.25000"});
    referral.toggleTier2->handleClick({});  // both off
    s.step(0.1f);
    EXPECT_TRUE(rowTexts().empty());

    // Emptied while both tiers are off; switching them on again builds the list from the emptied
    // data.
    login->user.totalref_deder = {};  // nobody referred, both tiers on
    referral.toggleTier1->handleClick({});
    referral.toggleTier2->handleClick({});
    s.step(0.1f);
    EXPECT_TRUE(rowTexts().empty());
}

// ---- the leaderboard ----

std::string topBody(const std::vector<std::pair<std::string, std::string>>& rows) {
    // Names and amounts go in as raw JSON, so a name brings its own quotes and an amount keeps its
    // exact spelling. One row of "Ann" and 2.5 gives {"success":[{"name":"Ann","deder":2.5}]}.
    std::string body = R"({"success":[)";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i) body += ',';
        body += R"({"name":)" + rows[i].first + R"(,"deder":)" + rows[i].second + "}";
    }
    return body + "]}";
}

// Runs the app against a local scripted server, which BoardSession has no option for. The app is
// given the clock's address and the server's URL, so it is declared after both and TearDown drops
// it before they go.
class LeaderboardTest : public ::testing::Test {
protected:
    testsupport::ScriptedServer server;
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    std::unique_ptr<GameApp> app;
    UIController* ui = nullptr;

    void SetUp() override {
        GameApp::resetClassLevelState();
        // Plain successes for paths that the tests below do not look at, so that only the
        // leaderboard's own answers decide a result.
        for (const char* path : {"/api/savegame", "/api/updatexcoin", "/api/get_transfer_coin"})
            server.script(path, testsupport::ScriptedAnswer{200, R"({"success":true})"});
        GameOptions options{folder.path(), &clock, testsupport::kFixedSeed};
        options.serverURL = server.baseUrl();
        options.timeServiceURL = server.baseUrl();
        app = std::make_unique<GameApp>(options);
        MyConstant::setTutorialStep(kTutorialDone);
        // The client the login scene would have left behind.
        auto& client = app->world().createObject("ServerComunication");
        client.tag = MyConstant::TAG_SERVER_COMUNICATION;
        client.addComponent<ServerComunication>();
        // The tutorial step and the tagged client must be in place before this starts the game,
        // and the frame after it must run before the controller is looked up.
        app->startOnLocalRecord();
        app->world().frame(0.016f);
        ui = app->world().findWithTag(MyConstant::TAG_GAME_CONTROLLER)->getComponent<GameController>()->uiController;
    }
    void TearDown() override {
        app.reset();
        GameApp::resetClassLevelState();
    }
    DialogTop& top() { return *ui->dialogTop->getComponent<DialogTop>(); }
    bool loadingShown() { return ui->dialogLoading->activeSelf(); }
    bool until(const std::function<bool()>& done) {
        // Answers arrive in real time while the game's clock is manual, so the wait between frames
        // is for HTTP activity.
        return testsupport::frameUntil(app->world(), done, [&] { app->http().waitForActivity(5); });
    }
    bool answered() {
        // A hidden loading dialog counts as answered, after a failure as well as a success. It
        // must be showing when this is called, or the wait ends at once.
        return until([&] { return !loadingShown(); });
    }
    std::vector<RowTopDEder*> topRows() { return rowsOf<RowTopDEder>(*top().gridTop200); }
    // Reads the label whether or not the toast is showing, so it can also return the text of an
    // earlier one.
    std::string toast() { return ui->toastMessage->msg->getComponent<engine::Label>()->text; }
    void play(const std::string& script) {
        std::string error;
        auto steps = parseScript(script, &error);
        ASSERT_TRUE(steps) << error;
        const auto errors = runScript(*app, *steps, {});
        // The message after << is evaluated only when the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
};

TEST_F(LeaderboardTest, OpeningLoadsTheTopTwoHundredInOrderAndTheListScrolls) {
    std::vector<std::pair<std::string, std::string>> rows;
    // The server sends 50 rows more than the list takes. Player i has 1000 - i, so P1 shows 999
    // and the last row kept is P200.
    for (int i = 1; i <= 250; ++i) rows.emplace_back("\"P" + std::to_string(i) + "\"", std::to_string(1000 - i));
    server.script("/api/top200", testsupport::ScriptedAnswer{200, topBody(rows)});
    play("press btnTop");
    // The dialog shows as soon as the button is pressed, before an answer is in.
    EXPECT_TRUE(loadingShown());
    ASSERT_TRUE(answered());
    app->world().frame(0.016f);
    auto shown = topRows();
    ASSERT_EQ(shown.size(), 200u);
    EXPECT_EQ(shown[0]->lblNo->text, "1");
    EXPECT_EQ(shown[0]->lblName->text, "P1");
    EXPECT_EQ(shown[0]->lblDEderAmount->text, "999");
    EXPECT_EQ(shown[199]->lblNo->text, "200");
    EXPECT_EQ(shown[199]->lblName->text, "P200");
    EXPECT_TRUE(top().groupTop->activeSelf());
    EXPECT_FALSE(top().groupStatistic->activeSelf());

    auto& list = *top().gridTop200;
    EXPECT_EQ(list.firstVisibleRow(), 0u);
    play("wait 0.5; wheel gridTop200 -40; wait 0.2");
    EXPECT_GT(list.firstVisibleRow(), 30u);
    play("wheel gridTop200 -1000; wait 0.2");  // down to the last row and no further
    EXPECT_FLOAT_EQ(list.offset(), list.maxOffset());
    // The first visible index is then at least 186 of 0 to 199, so no more than 14 rows are left
    // from there to the end.
    EXPECT_GT(list.firstVisibleRow(), 185u);
}

TEST_F(LeaderboardTest, NamesAsSentAmountsInTheGeneralFormAndAnEmptyList) {
    // The answers are used in order, one for each opening: three rows first, then none.
    server.script(
        "/api/top200",
        std::vector{testsupport::ScriptedAnswer{
                        200, topBody({{R"("")", "0.00001"}, {R"("  Zoë <b>&amp;")", "12345678"}, {R"("Ann")", "0.5"}})},
                    testsupport::ScriptedAnswer{200, R"({"success":[]})"}});
    ui->openDialogTop();
    ASSERT_TRUE(answered());
    auto shown = topRows();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]->lblName->text, "");
    // Amounts keep seven significant digits and switch to an exponent when very small or large:
    // 0.00001 becomes 1E-05, and the eight digits of 12345678 round to 1.234568E+07.
    EXPECT_EQ(shown[0]->lblDEderAmount->text, "1E-05");
    // Leading spaces, tags and entities stay as they were sent; nothing is trimmed or interpreted.
    EXPECT_EQ(shown[1]->lblName->text, "  Zoë <b>&amp;");
    EXPECT_EQ(shown[1]->lblDEderAmount->text, "1.234568E+07");
    EXPECT_EQ(shown[2]->lblDEderAmount->text, "0.5");

    ui->closeDialogTop();
    ui->openDialogTop();  // each opening asks again: now nobody
    ASSERT_TRUE(answered());
    EXPECT_TRUE(topRows().empty());
}

TEST_F(LeaderboardTest, ThePlayersOwnRowIsLitAndAPlacePastTheListShowsUnderIt) {
    ServerComunication::loginInfo = std::make_shared<LoginInfo>();
    ServerComunication::loginInfo->user.name = "Me";
    // The row under the list takes its amount from the player's own record, as the answer carries
    // only a rank; the 0.25 is checked below.
    app->world().findWithTag(MyConstant::TAG_GAME_CONTROLLER)->getComponent<GameController>()->playerData->totalDEder =
        0.25f;
    // "Me" is the second row in every case, yet ranks 1 and 3 light the first and third rows: the
    // rank decides, not the name. Rank 4 is past these three rows, so none is lit and the player's
    // own row appears with a 4. A rank of 0 or none at all shows neither.
    std::string rows = R"({"name":"A","deder":3},{"name":"Me","deder":2},{"name":"C","deder":1})";
    const struct {
        const char* rank;   // the member as the server sends it, or nothing
        int lit;            // the row lit, from 1; 0 for none
        const char* under;  // the rank under the list, or nothing shown there
    } cases[] = {
        {R"(,"my_rank":2)", 2, nullptr},       {R"(,"my_rank":1)", 1, nullptr},
        {R"(,"my_rank":3)", 3, nullptr},       {R"(,"my_rank":4)", 0, "4"},
        {R"(,"my_rank":123456)", 0, "123456"}, {"", 0, nullptr},  // a server that does not say
        {R"(,"my_rank":0)", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rank);
        // The rank is pasted in after the array, leading comma included, so an empty one still
        // leaves valid JSON.
        server.script("/api/top200", testsupport::ScriptedAnswer{200, "{\"success\":[" + rows + "]" + c.rank + "}"});
        ui->openDialogTop();
        ASSERT_TRUE(answered());
        auto shown = topRows();
        ASSERT_EQ(shown.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(shown[i]->highlight->activeSelf(), i + 1 == c.lit) << i;
        RowTopDEder& mine = *top().myRankRow;
        EXPECT_EQ(mine.gameObject().activeSelf(), c.under != nullptr);
        if (c.under) {
            EXPECT_EQ(mine.lblNo->text, c.under);
            EXPECT_EQ(mine.lblName->text, "Me");
            EXPECT_EQ(mine.lblDEderAmount->text, "0.25");
            EXPECT_TRUE(mine.highlight->activeSelf());
        }
        ui->closeDialogTop();
        app->world().frame(0.5f);
    }
}

TEST_F(LeaderboardTest, TheStatisticsTabHasTenLevelsWithTheServersCounts) {
    server.script("/api/top200", testsupport::ScriptedAnswer{200, R"({"success":[]})"});
    server.script("/api/total_car",
                  testsupport::ScriptedAnswer{
                      200, R"({"success":"ok","data":{"car_31":"4","car_32":"0","car_33":"12","car_34":"1",)"
                           R"("car_35":"5","car_36":"6","car_37":"7","car_38":"8","car_39":"9","car_40":"1"}})"});
    ui->openDialogTop();
    ASSERT_TRUE(answered());
    app->world().frame(0.3f);
    // Choosing this tab switches the other one off and sends the request for the counts, which is
    // why the loading dialog is back at once.
    top().toggleStatistic->handleClick({});
    EXPECT_FALSE(top().toggleTop->isOn);
    EXPECT_TRUE(loadingShown());
    ASSERT_TRUE(answered());
    app->world().frame(0.016f);
    EXPECT_FALSE(top().groupTop->activeSelf());
    EXPECT_TRUE(top().groupStatistic->activeSelf());
    auto rows = rowsOf<RowCarStatistic>(*top().gridStatistic);
    // A level nobody owns still gets its row, as the "x 0" of level 32 shows.
    ASSERT_EQ(rows.size(), 10u);
    const char* amounts[] = {"x 4", "x 0", "x 12", "x 1", "x 5", "x 6", "x 7", "x 8", "x 9", "x 1"};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->lblLevel->text, "Lv. " + std::to_string(31 + i));
        EXPECT_EQ(rows[i]->iconCar->spriteName, "xe_" + std::to_string(31 + i));
        EXPECT_EQ(rows[i]->lblAmount->text, amounts[i]);
    }
    top().toggleStatistic->handleClick({});  // a second press on the selected tab keeps it
    EXPECT_TRUE(top().toggleStatistic->isOn);
    // No loading dialog here means that pressing the selected tab again did not start another
    // request.
    EXPECT_FALSE(loadingShown());
}

TEST_F(LeaderboardTest, AFailureInTransportClosesTheLoadingDialogSaysSoAndKeepsTheRows) {
    // The first opening fills the list and the second one fails, which shows that a failure leaves
    // the earlier rows standing.
    server.script("/api/top200", std::vector{testsupport::ScriptedAnswer{200, topBody({{R"("Ann")", "2.5"}})},
                                             testsupport::ScriptedAnswer{500, "{}"}});
    ui->openDialogTop();
    ASSERT_TRUE(answered());
    ui->closeDialogTop();
    ui->openDialogTop();
    // Makes sure the second request is under way, so that the wait below is for its failure and
    // not over already.
    EXPECT_TRUE(loadingShown());
    ASSERT_TRUE(answered());
    EXPECT_EQ(toast(), "Network or connection error.");
    ASSERT_EQ(topRows().size(), 1u);
    EXPECT_EQ(topRows()[0]->lblName->text, "Ann");
}

TEST_F(LeaderboardTest, ADialogClosedBeforeTheAnswerTakesItsLoadingDialogAlong) {
    // The last value holds the answer back, so the dialog is closed while the request is still
    // open.
    server.script("/api/top200", testsupport::ScriptedAnswer{200, topBody({{R"("Ann")", "2.5"}}), 300});
    ui->openDialogTop();
    EXPECT_TRUE(loadingShown());
    ui->closeDialogTop();
    app->run(0.4);
    EXPECT_FALSE(loadingShown());
    // Waits until the answer has been sent and nothing is in flight. Without this the empty list
    // below could merely mean that the answer had not arrived yet.
    ASSERT_TRUE(until([&] { return server.answered() >= 1 && app->http().inFlight() == 0; }));
    // One more frame gives a late answer its chance to add rows before they are counted.
    app->world().frame(0.016f);
    EXPECT_TRUE(topRows().empty());  // the answer was not for a closed dialog
}

}  // namespace
