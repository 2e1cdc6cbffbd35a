// The settings dialog in the game scene, driven by the pointer, and what of
// it the next launch finds.
#include <gtest/gtest.h>

#include <cmath>

#include "app/game_app.h"
#include "app/headless.h"
#include "core/my_constant.h"
#include "engine/core/physics.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "shell/battery_saver.h"
#include "shell/dialog_settings.h"
#include "shell/dialog_tutorial.h"
#include "shell/sound_manager.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    std::unique_ptr<GameApp> app;

    void SetUp() override { launch(); }
    void TearDown() override {
        app.reset();
        GameApp::resetClassLevelState();
    }
    // The game on this device, as after a restart: the same data folder.
    void launch() {
        app.reset();
        GameApp::resetClassLevelState();
        app = std::make_unique<GameApp>(GameOptions{folder.path(), &clock, testsupport::kFixedSeed});
        MyConstant::setTutorialStep(DialogTutorial::kFinished);
        app->startOnLocalRecord();
        play("wait 0.5");
    }
    void play(const std::string& script) {
        auto steps = parseScript(script);
        ASSERT_TRUE(steps);
        const auto errors = runScript(*app, *steps, {});
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    DialogSettings& dialog() { return *app->world().find("DialogSettings")->getComponent<DialogSettings>(); }
    // The screen point at `share` of a slider's track.
    std::string along(engine::Slider& slider, float share) {
        const engine::Vec3 p = slider.transform().transformPoint({(share - 0.5f) * slider.trackWidth, 0, 0});
        const engine::Vec2 s = engine::Camera::main(app->world())->worldToScreenPoint(p);
        return std::to_string(std::lround(s.x)) + "," + std::to_string(std::lround(s.y));
    }
};

}  // namespace

TEST_F(SettingsTest, TheGearOpensTheControlsAndEveryChangeGoesThroughTheSoundManager) {
    play("press btnSettings; wait 0.5");
    ASSERT_TRUE(app->world().find("DialogSettings")->activeSelf());
    DialogSettings& d = dialog();
    EXPECT_FLOAT_EQ(d.sliderMusic->value, SoundManager::GetMusicVolume());
    EXPECT_FLOAT_EQ(d.sliderSound->value, SoundManager::GetSoundVolume());
    EXPECT_FALSE(d.toggleMusicMute->isOn);

    play("drag sliderMusic " + along(*d.sliderMusic, 0.25f) + "; press " + along(*d.sliderSound, 0.75f) +
         "; press toggleMusicMute; press toggleSoundMute; press toggleBatterySaver; wait 0.2");
    EXPECT_NEAR(SoundManager::GetMusicVolume(), 0.25f, 0.02f);
    EXPECT_NEAR(SoundManager::GetSoundVolume(), 0.75f, 0.02f);
    EXPECT_TRUE(SoundManager::GetMusicMuted());
    EXPECT_TRUE(SoundManager::GetSoundMuted());
    EXPECT_TRUE(BatterySaver::isOn());

    play("press toggleSoundMute; wait 0.1");  // and back
    EXPECT_FALSE(SoundManager::GetSoundMuted());
}

TEST_F(SettingsTest, TheSettingsSurviveARestart) {
    play("press btnSettings; wait 0.5");
    play("press " + along(*dialog().sliderMusic, 0.3f) + "; press " + along(*dialog().sliderSound, 0.6f) +
         "; press toggleMusicMute; press toggleBatterySaver; wait 0.1");
    launch();
    EXPECT_NEAR(SoundManager::GetMusicVolume(), 0.3f, 0.02f);
    EXPECT_NEAR(SoundManager::GetSoundVolume(), 0.6f, 0.02f);
    EXPECT_TRUE(SoundManager::GetMusicMuted());
    EXPECT_FALSE(SoundManager::GetSoundMuted());
    EXPECT_TRUE(BatterySaver::isOn());
    play("press btnSettings; wait 0.5");
    DialogSettings& d = dialog();
    EXPECT_NEAR(d.sliderMusic->value, 0.3f, 0.02f);
    EXPECT_NEAR(d.sliderSound->value, 0.6f, 0.02f);
    EXPECT_TRUE(d.toggleMusicMute->isOn);
    EXPECT_FALSE(d.toggleSoundMute->isOn);
    EXPECT_TRUE(d.toggleBatterySaver->isOn);
}
