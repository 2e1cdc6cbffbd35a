/*
 * Checks how the screen controller starts up together with the game controller, fills in the login
 * name and handles its dialogs. The fixture builds both controllers with the labels and objects
 * they refer to, and the first frame then runs their start logic. Login and guest data live in
 * static storage outside the world, so tests set them before that frame.
 */
#include <gtest/gtest.h>

#include "core/game_controller.h"
#include "engine/ui/label.h"
#include "shell/ui_controller.h"
#include "shell/ui_scale_animation.h"
#include "tests/shell/shell_fixture.h"

using engine::GameObject;

class UIControllerTest : public ShellTest {
protected:
    GameObject* hub = nullptr;
    GameController* gc = nullptr;
    UIController* ui = nullptr;
    engine::Label* name = nullptr;
    engine::Label* nameInMenu = nullptr;
    GameObject* bind = nullptr;
    GameObject* fade = nullptr;
    GameObject* loading = nullptr;

    void SetUp() override {
        ShellTest::SetUp();
        // Gives the controllers an empty player record that belongs to this test.
        ServerComunication::onlinePlayerData = std::make_shared<PlayerData>();
    }
    // Builds the two controllers in either order; the hub may start inactive.
    void build(bool screenFirst, bool hubActive = true) {
        // The whole scene is made and wired in one build call, so the first frame sees complete
        // references whichever controller was created first.
        world->build([&] {
            auto makeUi = [&] {
                auto& o = world->createObject("UIController");
                ui = &o.addComponent<UIController>();
                name = &o.addChild("lblUserName").addComponent<engine::Label>();
                name->text = "scene name";
                nameInMenu = &o.addChild("lblUserNameInMenu").addComponent<engine::Label>();
                bind = &o.addChild("btBindAccount");
                fade = &o.addChild("FadeIn");
                fade->setActive(false);
                loading = &o.addChild("dialogLoading");
                // The dialog animates itself: its own object is the animation's target. It starts
                // inactive, so it shows only when something opens it.
                loading->addComponent<UIScaleAnimation>().animatedObject = loading;
                loading->setActive(false);
            };
            auto makeHub = [&] {
                hub = &world->createObject("GameController");
                hub->tag = MyConstant::TAG_GAME_CONTROLLER;
                gc = &hub->addComponent<GameController>();
            };
            if (screenFirst)
                makeUi(), makeHub();
            else
                makeHub(), makeUi();
            // Wired only after both objects exist, since with screenFirst the game controller is
            // still null while makeUi runs.
            ui->gameController = gc;
            ui->lblUserName = name;
            ui->lblUserNameInMenu = nameInMenu;
            ui->btBindAccount = bind;
            ui->fadeInObject = fade;
            ui->dialogLoading = loading;
            gc->uiController = ui;
            // Done last, after the wiring, so that the hub is already inactive when the first
            // frame comes.
            if (!hubActive) hub->setActive(false);
        });
    }
    // Stores a login record in static state. Call it before the first frame, where the names and
    // the bind button are set from it.
    void login(const std::string& userName, const std::string& email) {
        auto info = std::make_shared<LoginInfo>();
        info->user.name = userName;
        info->user.email = email;
        ServerComunication::loginInfo = info;
    }
};

TEST_F(UIControllerTest, ScreenStartWaitsForTheGameControllerInEitherOrder) {
    for (bool screenFirst : {true, false}) {
        SCOPED_TRACE(screenFirst ? "screen controller created first" : "game controller created first");
        // The new world is constructed before the assignment destroys the old one. The fixture's
        // raw pointers then refer to dead objects until build() sets them again.
        world = std::make_unique<engine::World>(clock);
        build(screenFirst, /*hubActive=*/false);
        world->frame(0.016f);
        // A frame with the hub inactive must not start the screen. One frame after activation is
        // enough for both the game load and the screen start, in either order of creation.
        EXPECT_FALSE(ui->screenStarted());
        EXPECT_FALSE(fade->activeSelf());
        hub->setActive(true);
        world->frame(0.016f);
        EXPECT_TRUE(gc->gameLoaded());
        EXPECT_TRUE(ui->screenStarted());
        EXPECT_TRUE(fade->activeSelf());
    }
}

TEST_F(UIControllerTest, NamesAndGuestButtonFollowTheLoginRecord) {
    struct Case {
        const char* email;
        const char* storedGuest;
        bool button;
    };
    // The bind button is shown when the login email equals the stored guest email. A different
    // stored guest or none at all hides it.
    const Case cases[] = {{"guest123@guest", "guest123@guest", true},
                          {"ann@example.com", "guest123@guest", false},
                          {"ann@example.com", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email);
        world = std::make_unique<engine::World>(clock);
        MyConstant::setGuestEmail(c.storedGuest);
        login("Ann", c.email);
        build(true);
        // Starts the button in the opposite state, so the check passes only if the controller
        // really sets it.
        bind->setActive(!c.button);
        world->frame(0.016f);
        EXPECT_EQ(name->text, "Ann");
        EXPECT_EQ(nameInMenu->text, "Ann");
        EXPECT_EQ(bind->activeSelf(), c.button);
    }
}

TEST_F(UIControllerTest, WithoutLoginTheSceneStateStays) {
    build(false);
    // Without a login record the controller leaves the button and the name texts as they were, but
    // the screen still starts and the fade appears.
    bind->setActive(false);
    world->frame(0.016f);
    EXPECT_EQ(name->text, "scene name");
    EXPECT_FALSE(bind->activeSelf());
    EXPECT_TRUE(fade->activeSelf());
}

TEST_F(UIControllerTest, AGuestLogoutThatCannotHappenKeepsTheGuestAndEndsTheWait) {
    MyConstant::setGuestEmail("guest123@guest");
    MyConstant::setGuestPassword("pw");
    build(true);
    world->frame(0.016f);
    // No server client in this scene: the logout cannot go out.
    ui->logoutGuest();
    // The stored guest account must survive a failed logout; losing it would leave the player no
    // way to sign in to that account again.
    EXPECT_EQ(MyConstant::getGuestEmail(), "guest123@guest");
    EXPECT_EQ(MyConstant::getGuestPassword(), "pw");
    // Half a second leaves room for the 0.3 s closing animation. The earlier direct frame() call
    // does not count towards elapsed, so this runs a full 50 frames.
    runUntil(0.5);
    EXPECT_FALSE(loading->activeSelf());
}

TEST_F(UIControllerTest, OpenAnimatesCloseHidesAtOnceBindAccountOnlyActivates) {
    build(true);
    GameObject* shop = nullptr;
    GameObject* bindDialog = nullptr;
    world->build([&] {
        shop = &world->createObject("dialogShop");
        shop->addComponent<UIScaleAnimation>().animatedObject = shop;
        shop->setActive(false);
        bindDialog = &world->createObject("dialogBindAccount");
        // Has no UIScaleAnimation, so opening it can do no more than activate it.
        bindDialog->setActive(false);
    });
    ui->dialogShop = shop;
    ui->dialogBindAccount = bindDialog;
    ui->openDialogShop();
    EXPECT_TRUE(shop->activeSelf());
    // A scale of 0 right after opening shows that the animation has begun; a plain activation
    // would leave the scale unchanged.
    EXPECT_FLOAT_EQ(shop->transform().localScale.x, 0);
    ui->closeDialogShop();
    // No frame has run since the close, so the dialog was hidden directly and not through the 0.3
    // s closing animation.
    EXPECT_FALSE(shop->activeSelf());
    ui->openDialogBindAccount();
    EXPECT_TRUE(bindDialog->activeSelf());
    ui->closeDialogBindAccount();
    EXPECT_FALSE(bindDialog->activeSelf());
}
