// The game by keyboard alone, through the headless script's keys: Tab reaches
// the gear, Enter opens the settings, Tab stays inside the open dialog while
// the ring shows where the focus is, Enter flips a switch, Escape closes; and
// what a screen reader is told of the same screens.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/headless.h"
#include "app/screen_reader.h"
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

    void SetUp() override { launch(); }
    // The game on a saved record (JSON; the rest at its defaults), past the tutorial.
    void launch(const std::string& record = "") {
        app.reset();
        GameApp::resetClassLevelState();
        if (!record.empty()) std::ofstream(folder.path() / "PlayerData.json") << record;
        GameOptions options{folder.path(), &clock, testsupport::kFixedSeed};
        options.ads.fillDelaySeconds = 0;  // the clock stands still here: a fill with a delay would never come
        app = std::make_unique<GameApp>(options);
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

TEST_F(Keyboard, AScreenReaderHearsTheOpenDialogAndEveryToastAndPressesByName) {
    auto described = [&] { return nlohmann::json::parse(describeForScreenReader(app->world())); };
    auto board = described();
    EXPECT_FALSE(board["dialog"]);
    auto names = [](const nlohmann::json& d) {
        std::vector<std::string> out;
        for (const auto& c : d["controls"]) out.push_back(c["name"]);
        return out;
    };
    auto labelOf = [](const nlohmann::json& d, const std::string& name) -> std::string {
        for (const auto& c : d["controls"])
            if (c["name"] == name) return c["label"];
        return "(none)";
    };
    EXPECT_EQ(labelOf(board, "btnShop"), "SHOP");
    EXPECT_EQ(labelOf(board, "btnSettings"), "Settings");  // an icon button reads its name

    ASSERT_TRUE(pressByName(app->world(), "btnSettings"));
    play("wait 0.6");
    auto settings = described();
    EXPECT_TRUE(settings["dialog"]);
    EXPECT_EQ(settings["title"], "SETTINGS");
    EXPECT_EQ(names(settings),
              (std::vector<std::string>{"btnClose", "toggleMusicMute", "sliderMusic", "toggleSoundMute", "sliderSound",
                                        "toggleBatterySaver", "toggleReduceMotion", "sliderTextSize"}));
    EXPECT_EQ(labelOf(settings, "toggleBatterySaver"), "Battery saver");
    EXPECT_EQ(labelOf(settings, "sliderTextSize"), "Text size");
    EXPECT_EQ(settings["controls"][5]["state"], "off");
    ASSERT_TRUE(pressByName(app->world(), "toggleBatterySaver"));
    EXPECT_EQ(described()["controls"][5]["state"], "on");
    EXPECT_FALSE(pressByName(app->world(), "btnShop"));  // beneath the open dialog: not reachable
    ASSERT_TRUE(pressByName(app->world(), "btnClose"));
    play("wait 0.6");
    EXPECT_FALSE(described()["dialog"]);

    // Gold bought with an advert, by presses alone: the advert holds the keyboard, its close pays, a toast says so.
    ASSERT_TRUE(pressByName(app->world(), "btnGoldForAd"));
    play("wait 0.6");
    ASSERT_TRUE(pressByName(app->world(), "btnWatchAdActive"));
    play("wait 6");
    EXPECT_EQ(described()["title"], "AD");
    EXPECT_FALSE(pressByName(app->world(), "btnWatchAdActive"));  // beneath the advert
    ASSERT_TRUE(pressByName(app->world(), "btnAdClose"));
    play("wait 0.3");
    EXPECT_EQ(described()["toast"].get<std::string>().rfind("You've got ", 0), 0u) << described()["toast"];

    play("wait 3.5");
    EXPECT_EQ(described()["toast"], "");  // gone with the toast

    // A purchase on a full board says so in a toast, which the reader hears.
    launch(
        R"({"totalGold":900000,"highestCarUnlocked":3,"listCarInSlotID":[1,2,3,1,2,3,1,2,3,1],"purchasedCarCount":10})");
    play("press ButtonPurchaseCar; wait 0.3");
    EXPECT_EQ(described()["toast"], "No slot left.");
}
