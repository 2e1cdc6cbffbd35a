/*
 * Runs the whole game scene without a window and checks it from the outside: its wiring, dialogs,
 * toast, text fields, drags, picture, reload and save. Most tests share a fixture that starts the
 * app on a local record in a temporary folder, then act through short scripts of presses, drags
 * and waits, which are parsed into steps and run against the app's own frames. The waits matter,
 * since dialogs, toast and fade-in change over time and a check made too early sees them halfway.
 * The script parser is also tested alone, and the screenshot is judged by the dominant colour of
 * its regions.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <tuple>

#include "app/game_app.h"
#include "app/headless.h"
#include "app/palette.h"
#include "core/car_in_slot.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/anim/bezier_path.h"
#include "engine/core/clock.h"
#include "engine/core/physics.h"
#include "engine/ui/drag_drop.h"
#include "engine/ui/label.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text_input.h"
#include "server/server_comunication.h"
#include "shell/toast_message.h"
#include "shell/ui_controller.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

using engine::GameObject;

// `ui` and `gc` point into the scene that SetUp started; the world owns them, so they are of no
// use after that scene is reloaded or the app is reset.
class GameSceneTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    std::unique_ptr<GameApp> app;
    UIController* ui = nullptr;
    GameController* gc = nullptr;

    void SetUp() override {
        // State kept at class level would carry over from an earlier test in the same process, so
        // it is cleared before the app is built.
        GameApp::resetClassLevelState();
        app = std::make_unique<GameApp>(GameOptions{folder.path(), &clock, testsupport::kFixedSeed});
        // The scene past the tutorial, whose chat covers the bottom bar (tutorial_test.cpp).
        MyConstant::setTutorialStep(8);
        // The tutorial step has to be set between making the app and this call, because the scene
        // reads it as it starts.
        app->startOnLocalRecord();
        // One frame lets the scene's components start before the controller and its UI are looked
        // up.
        app->world().frame(1.0f / 60);
        gc = app->world().findWithTag(MyConstant::TAG_GAME_CONTROLLER)->getComponent<GameController>();
        ui = gc->uiController;
    }
    void TearDown() override {
        // The app goes first, while the folder and clock it was given still exist, and the
        // class-level state is reset once nothing uses it.
        app.reset();
        GameApp::resetClassLevelState();
    }
    void play(const std::string& script, RunBounds bounds = {}) {
        std::string error;
        auto steps = parseScript(script, &error);
        // A script that does not parse ends this helper only; the calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(steps) << error;
        const auto errors = runScript(*app, *steps, bounds);
        // The message is evaluated only when the check fails, so `front()` is not called on an
        // empty list.
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
};

TEST_F(GameSceneTest, SceneHoldsItsPartsWiredAndDialogsHidden) {
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->screenStarted());
    ASSERT_NE(gc->gridCarInSlot, nullptr);
    EXPECT_EQ(gc->gridCarInSlot->childCount(), 10u);
    // The road's entry area takes drops; new road cars appear at the start of the loop.
    auto* entry = app->world().findWithTag(MyConstant::TAG_START_POINT);
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->getComponent<engine::BoxCollider>(), nullptr);
    ASSERT_NE(gc->startingPoint, nullptr);
    const auto* route = app->world().findWithTag(MyConstant::TAG_ROUTE);
    ASSERT_NE(route, nullptr);
    const auto first = route->getComponent<engine::BezierPathComponent>()->path.pointAtDistance(0);
    // Distance 0 on the route's path is the start of the loop, so moving the path without the
    // starting point, or the other way round, fails here.
    EXPECT_NEAR(gc->startingPoint->transform().position().x, first.x, 1e-4f);
    EXPECT_NEAR(gc->startingPoint->transform().position().y, first.y, 1e-4f);
    // The board draws with the board's layer; the unlock screen covers the bars.
    EXPECT_EQ(gc->gridCarInSlot->parent()->layer, engine::SortingLayers::value("Board"));
    EXPECT_GT(gc->unlockNewCarScreen->layer, engine::SortingLayers::value("UI"));
    EXPECT_EQ(gc->lblTotalGold->text, MyConstant::convertDisplayGold(gc->playerData->totalGold));
    for (GameObject* d : {ui->dialogSpin, ui->dialogShop, ui->dialogTop, ui->dialogMenu, ui->dialogRewardMergeCar,
                          ui->dialogNotEnoughMoney, ui->dialogGoldOffline, ui->dialogBindAccount,
                          ui->dialogConfirmLogoutGuest, ui->dialogLoading}) {
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->activeSelf()) << d->name;
    }
    // Controller and UI must share one loading dialog; with two, one could be shown and the other
    // hidden.
    EXPECT_EQ(gc->dialogLoading, ui->dialogLoading);
    // The fields have different pointer types, so each is cast to `void*` to fit one list.
    for (void* p :
         {static_cast<void*>(ui->imgLevelBar), static_cast<void*>(ui->lblBarInMenu), static_cast<void*>(ui->lblLevel),
          static_cast<void*>(ui->lblLevelInMenu), static_cast<void*>(ui->lblUserName),
          static_cast<void*>(ui->lblUserNameInMenu), static_cast<void*>(ui->lblTotalDEder),
          static_cast<void*>(ui->toastMessage), static_cast<void*>(ui->btBindAccount)})
        EXPECT_NE(p, nullptr);
    EXPECT_FALSE(ui->btBindAccount->activeSelf());  // no guest login
    ASSERT_NE(ui->fadeInObject, nullptr);
    EXPECT_TRUE(ui->fadeInObject->activeSelf());  // the fade-in plays at the start
    play("wait 1");
    EXPECT_FALSE(ui->fadeInObject->activeSelf());
}

TEST_F(GameSceneTest, ButtonsOpenTheirDialogsAndCloseControlsHideThem) {
    struct Case {
        const char* button;
        // A pointer to member lets the table name the field before there is an object;
        // `ui->*c.dialog` reads it from the live UI. Two buttons lead to the same menu dialog.
        GameObject* UIController::*dialog;
    };
    const Case cases[] = {{"btnSpin", &UIController::dialogSpin},
                          {"btnShop", &UIController::dialogShop},
                          {"btnTop", &UIController::dialogTop},
                          {"btnMenu", &UIController::dialogMenu},
                          {"btnAccount", &UIController::dialogMenu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        GameObject* d = ui->*c.dialog;
        // The first wait lets the fade-in finish, the second the opening animation, so the scale
        // checked below has reached 1.
        play(std::string("wait 1; press ") + c.button + "; wait 0.5");
        EXPECT_TRUE(d->activeSelf());
        EXPECT_FLOAT_EQ(d->transform().localScale.x, 1);
        play("press 300,400");  // on the panel: the board beneath gets nothing, the dialog stays
        EXPECT_TRUE(d->activeSelf());
        play("press btnClose");  // these close at once
        EXPECT_FALSE(d->activeSelf());
    }
}

TEST_F(GameSceneTest, NotEnoughMoneyClosesWithItsAnimation) {
    ui->openDialogNotEnoughMoney();
    // The dialog is still active 0.1 s after the press because it shrinks first; by 0.4 s it is
    // hidden.
    play("wait 0.5; press btnOk; wait 0.1");
    EXPECT_TRUE(ui->dialogNotEnoughMoney->activeSelf());
    play("wait 0.3");
    EXPECT_FALSE(ui->dialogNotEnoughMoney->activeSelf());
}

TEST_F(GameSceneTest, ToastShowsAndClosesItself) {
    ui->howMessage("No slot left.", ToastTone::Bad);
    auto* label = ui->toastMessage->msg->getComponentInChildren<engine::Label>();
    EXPECT_EQ(label->text, "No slot left.");
    play("wait 1");
    EXPECT_TRUE(ui->toastMessage->gameObject().activeSelf());
    // Together with the second before it this makes 3.5 s, by which the toast must have closed
    // without a press.
    play("wait 2.5");
    EXPECT_FALSE(ui->toastMessage->gameObject().activeSelf());
}

TEST_F(GameSceneTest, TypingGoesToTheFocusedFieldMaskedForPasswords) {
    ui->openDialogBindAccount();
    // Backspace turns "s3cret" into "s3cre", so the label shows five bullets while `text` keeps
    // the real characters. Pressing the second field moves the focus, and the rest of the typing
    // lands there.
    play("wait 0.5; press ipPassword; type s3cret; key backspace; press ipEmail; type ann@example.com");
    auto* password = app->world().find("ipPassword")->getComponent<engine::TextInput>();
    auto* email = app->world().find("ipEmail")->getComponent<engine::TextInput>();
    EXPECT_EQ(password->text, "s3cre");
    EXPECT_EQ(password->textLabel->text, "\u2022\u2022\u2022\u2022\u2022");
    EXPECT_EQ(email->text, "ann@example.com");
    EXPECT_TRUE(email->focused());
}

TEST_F(GameSceneTest, ScriptDragsFromOneNamedObjectToAnother) {
    // Slots are numbered from 1 and the list from 0, so index 2 is the slot named
    // CarInSlotPrefab3.
    CarInSlot& third = *gc->listCarInSlot[2];
    third.carID = 3;
    third.upgradeCar();
    auto* car = third.gameObject().getComponent<engine::DragDropItem>();
    std::vector<std::string> seen;
    engine::Vec3 end{};
    car->onDragStart.subscribe(this, [&](const engine::PointerEvent&) { seen.push_back("start"); });
    car->onDrag.subscribe(this, [&](const engine::PointerEvent&) {
        // A drag reports many moves; repeats are folded into one entry so the order can be
        // compared whatever the frame count. `back()` needs the start event to have come first.
        if (seen.back() != "drag") seen.push_back("drag");
    });
    car->onDragEnd.subscribe(this, [&](const engine::PointerEvent& e) {
        seen.push_back("end");
        end = e.world;
    });
    // Taken before the drag, as the drop makes the two slots change places.
    const auto target = app->world().find("CarInSlotPrefab7")->transform().position();
    play("wait 1; drag CarInSlotPrefab3 CarInSlotPrefab7");
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "drag", "end"}));
    EXPECT_NEAR(end.x, target.x, 0.02f);
    EXPECT_NEAR(end.y, target.y, 0.02f);
    EXPECT_EQ(app->world().find("dragClone"), nullptr);
    // Dropped on an empty slot: the two swap places.
    EXPECT_EQ(third.slotNumber, 7);
    // Slot 7 is index 6 in the record, so the swap has reached the saved data as well as the
    // scene.
    EXPECT_EQ(gc->playerData->listCarInSlotID[6], 3);
}

TEST_F(GameSceneTest, ScriptReportsMissingObjectsAndBoundsStopIt) {
    std::string error;
    auto steps = parseScript("press noSuchButton; wait 100", &error);
    ASSERT_TRUE(steps);
    const double before = app->world().time();
    // The second bound is the frame limit: 30 frames at 1/60 s make the 0.5 s checked below. The
    // missing button is reported without stopping the script, so the long wait still begins and is
    // cut short by the bound.
    const auto errors = runScript(*app, *steps, {-1, 30});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("noSuchButton"), std::string::npos);
    EXPECT_NEAR(app->world().time() - before, 0.5, 1e-3);  // 30 frames, not 100 s
}

TEST(HeadlessScript, ParsesCommandsAndRejectsBadLines) {
    std::string error;
    auto steps = parseScript(
        "# a comment\nwait 1.5\npress 10,20 ; drag Slot3 Slot7\ntype hello world\nkey enter\n"
        "wheel ShopList -2.5",
        &error);
    ASSERT_TRUE(steps) << error;
    // Newlines and semicolons both separate steps, and the comment line yields none, which leaves
    // six.
    ASSERT_EQ(steps->size(), 6u);
    EXPECT_DOUBLE_EQ((*steps)[0].seconds, 1.5);
    // A target given as coordinates has an empty name and fills `point` instead.
    EXPECT_TRUE((*steps)[1].from.name.empty());
    EXPECT_FLOAT_EQ((*steps)[1].from.point.y, 20);
    EXPECT_EQ((*steps)[2].from.name, "Slot3");
    EXPECT_EQ((*steps)[2].to.name, "Slot7");
    EXPECT_EQ((*steps)[3].text, "hello world");
    EXPECT_EQ((*steps)[4].key, engine::Key::Enter);
    EXPECT_EQ((*steps)[5].kind, ScriptStep::Kind::Wheel);
    EXPECT_EQ((*steps)[5].from.name, "ShopList");
    EXPECT_FLOAT_EQ((*steps)[5].notches, -2.5f);
    for (const char* bad : {"wait", "wait -1", "press", "drag a", "jump 3", "key space", "wheel a", "wheel a b"}) {
        EXPECT_FALSE(parseScript(bad, &error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
}

namespace {
// The most common colour in a region, in steps of 8 per channel.
std::tuple<int, int, int> dominant(SDL_Surface* s, int x0, int y0, int x1, int y1) {
    // Dividing each channel by 8 puts nearly equal shades, such as those of smoothed edges, into
    // one bin. `x1` and `y1` are exclusive, and the region must hold at least one pixel, or there
    // is no entry to return.
    std::map<std::tuple<int, int, int>, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // `pitch` is in bytes, so the row is found through a byte pointer before its pixels
            // are read as 32-bit values.
            const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
            // The shifts expect ARGB8888: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
            // Alpha is ignored.
            const Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
            ++counts[{static_cast<int>((v >> 16) & 255) / 8, static_cast<int>((v >> 8) & 255) / 8,
                      static_cast<int>(v & 255) / 8}];
        }
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second) best = it;
    return best->first;
}
// Brings a palette colour into the same bins as `dominant`: a channel of 0.5 becomes 127.5, rounds
// to 128 and falls in bin 16.
std::tuple<int, int, int> quantised(engine::Color c) {
    return {static_cast<int>(c.r * 255 + 0.5f) / 8, static_cast<int>(c.g * 255 + 0.5f) / 8,
            static_cast<int>(c.b * 255 + 0.5f) / 8};
}
// The tolerance counts bins per channel, so 3 steps accept values up to 31 of 255 apart.
bool near(std::tuple<int, int, int> got, engine::Color want, int steps) {
    const auto w = quantised(want);
    return std::abs(std::get<0>(got) - std::get<0>(w)) <= steps &&
           std::abs(std::get<1>(got) - std::get<1>(w)) <= steps && std::abs(std::get<2>(got) - std::get<2>(w)) <= steps;
}
}  // namespace

TEST_F(GameSceneTest, HeadlessScreenshotIsARealPicture) {
    // After this second the fade-in is hidden and no longer tints the picture.
    play("wait 1");
    const auto path = folder / "gameplay.png";
    std::string error;
    ASSERT_TRUE(app->screenshot(path, &error)) << error;
    SDL_Surface* raw = IMG_Load(path.string().c_str());
    ASSERT_NE(raw, nullptr);
    // The loaded PNG may have another pixel layout, and `dominant` reads only 32-bit ARGB.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    ASSERT_EQ(s->w, 450);
    ASSERT_EQ(s->h, 800);
    EXPECT_EQ(dominant(s, 0, 0, 450, 90), quantised(palette::navy)) << "top bar";
    // The slots are their colour with a light inner face; the panel is cream.
    EXPECT_TRUE(near(dominant(s, 10, 385, 440, 570), palette::slot, 3) ||
                near(dominant(s, 10, 385, 440, 570), palette::cream, 1))
        << "board";
    // The region includes the road, so this also requires that grass covers more of it than any
    // other colour.
    EXPECT_EQ(dominant(s, 0, 100, 450, 340), quantised(palette::grass)) << "road area";
    EXPECT_EQ(dominant(s, 150, 112, 300, 125), quantised(palette::asphalt)) << "the road's upper lane";
    SDL_FreeSurface(s);
}

TEST_F(GameSceneTest, ReloadingTheSceneRebuildsItCleanly) {
    ui->openDialogShop();
    ui->howMessage("Saved", ToastTone::Good);
    // The reload has to come while the dialog and toast are still animating, so that animations
    // whose objects are being destroyed are part of the test.
    play("wait 0.15");  // mid-animation
    const auto framesBefore = app->headlessRenderer().frames();
    app->world().loadScene("GamePlay");
    play("wait 1");
    EXPECT_GT(app->headlessRenderer().frames(), framesBefore);
    // The controller is looked up again because `gc` and `ui` belong to the scene that was
    // replaced.
    auto* hub = app->world().findWithTag(MyConstant::TAG_GAME_CONTROLLER);
    ASSERT_NE(hub, nullptr);
    auto* fresh = hub->getComponent<GameController>();
    EXPECT_TRUE(fresh->gameLoaded());
    EXPECT_TRUE(fresh->uiController->screenStarted());
    EXPECT_FALSE(fresh->uiController->dialogShop->activeSelf());
    EXPECT_FALSE(fresh->uiController->toastMessage->gameObject().activeSelf());
    // A second tagged controller would mean that the old scene had survived the reload.
    EXPECT_EQ(app->world().findGameObjectsWithTag(MyConstant::TAG_GAME_CONTROLLER).size(), 1u);
}

TEST_F(GameSceneTest, LeavingSavesTheRecord) {
    gc->playerData->totalGold = 4242;
    // The new total exists only in memory until this call writes the record to the test's folder.
    app->saveBeforeExit();
    std::ifstream in(folder / "PlayerData.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The search expects JSON without a space after the colon. If the file could not be opened the
    // text is empty and the check fails too.
    EXPECT_NE(text.find("\"totalGold\":4242"), std::string::npos);
}
