// The game by keyboard alone, through the headless script's keys: Tab reaches
// the gear, Enter opens the settings, Tab stays inside the open dialog while
// the ring shows where the focus is, Enter flips a switch, Escape closes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_app.h"
#include "app/headless.h"
#include "core/my_constant.h"
#include "engine/ui/button.h"
#include "engine/ui/interactable.h"
#include "engine/ui/sprite.h"
#include "shell/battery_saver.h"
#include "shell/dialog_tutorial.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

namespace {

class Keyboard : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    std::unique_ptr<GameApp> app;

    void SetUp() override {
        GameApp::resetClassLevelState();
        app = std::make_unique<GameApp>(GameOptions{folder.path(), &clock, testsupport::kFixedSeed});
        MyConstant::setTutorialStep(DialogTutorial::kFinished);
        app->startOnLocalRecord();
        play("wait 0.5");
    }
    void TearDown() override {
        app.reset();
        GameApp::resetClassLevelState();
    }
    void play(const std::string& script) {
        auto steps = parseScript(script);
        ASSERT_TRUE(steps);
        const auto errors = runScript(*app, *steps, {});
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    std::string focus() {
        auto* w = engine::Interactable::keyboardFocus();
        return w ? w->gameObject().name : "";
    }
    bool inside(const std::string& dialog) {
        auto* w = engine::Interactable::keyboardFocus();
        for (auto* o = w ? &w->gameObject() : nullptr; o; o = o->parent())
            if (o->name == dialog) return true;
        return false;
    }
};

}  // namespace

TEST_F(Keyboard, TabEnterAndEscapeWorkTheSettingsWithoutAPointer) {
    for (int i = 0; i < 40 && focus() != "btnSettings"; ++i) play("key tab; wait 0.05");
    ASSERT_EQ(focus(), "btnSettings");
    auto& ring = *app->world().find("FocusRing");
    play("wait 0.05");
    EXPECT_GT(ring.getComponent<engine::Sprite>()->alpha(), 0.5f);
    EXPECT_NEAR(ring.transform().position().x, app->world().find("btnSettings")->transform().position().x, 1e-4f);

    play("key enter; wait 0.6");
    ASSERT_TRUE(app->world().find("DialogSettings"));
    for (int i = 0; i < 12; ++i) {  // round and round the dialog's own controls
        play("key tab; wait 0.02");
        EXPECT_TRUE(inside("DialogSettings")) << focus();
    }
    for (int i = 0; i < 12 && focus() != "toggleBatterySaver"; ++i) play("key tab; wait 0.02");
    ASSERT_EQ(focus(), "toggleBatterySaver");
    play("key enter; wait 0.1");
    EXPECT_TRUE(BatterySaver::isOn());

    play("key escape; wait 0.6");
    EXPECT_EQ(app->world().find("DialogSettings"), nullptr);  // closed, through its close button's animation
    play("wait 0.05");
    EXPECT_LT(ring.getComponent<engine::Sprite>()->alpha(), 0.01f);  // the focus left with the dialog
}

TEST(ScriptKeys, EscapeIsAKeyAndAnUnknownOneIsRefused) {
    auto steps = parseScript("key escape; key tab");
    ASSERT_TRUE(steps);
    ASSERT_EQ(steps->size(), 2u);
    EXPECT_EQ((*steps)[0].key, engine::Key::Escape);
    std::string error;
    EXPECT_FALSE(parseScript("key esc", &error));
    EXPECT_EQ(error, "line 1: unknown key");
}
