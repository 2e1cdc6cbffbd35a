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
    // Members die in reverse order of declaration, so the folder and the clock, whose address the
    // game is given, both outlive the game.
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
    EXPECT_FLOAT_EQ(d.sliderMusic->value, 1.0f);  // a fresh device: full volume, both switches on
    EXPECT_FLOAT_EQ(d.sliderSound->value, 1.0f);
    EXPECT_TRUE(d.toggleMusicMute->isOn);
    EXPECT_TRUE(d.toggleSoundMute->isOn);

    play("drag sliderMusic " + along(*d.sliderMusic, 0.25f) + "; press " + along(*d.sliderSound, 0.75f) +
         "; press toggleMusicMute; press toggleSoundMute; press toggleBatterySaver; wait 0.2");
    // A quarter of the track is 30 dB down, three quarters 10 dB down.
    EXPECT_NEAR(20 * std::log10(SoundManager::GetMusicVolume()), -30, 1);
    EXPECT_NEAR(20 * std::log10(SoundManager::GetSoundVolume()), -10, 1);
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
    EXPECT_NEAR(SoundManager::GetMusicVolume(), DialogSettings::volumeAt(0.3f), 0.005f);
    EXPECT_NEAR(SoundManager::GetSoundVolume(), DialogSettings::volumeAt(0.6f), 0.005f);
    EXPECT_TRUE(SoundManager::GetMusicMuted());
    EXPECT_FALSE(SoundManager::GetSoundMuted());
    EXPECT_TRUE(BatterySaver::isOn());
    play("press btnSettings; wait 0.5");
    DialogSettings& d = dialog();
    EXPECT_NEAR(d.sliderMusic->value, 0.3f, 0.02f);
    EXPECT_NEAR(d.sliderSound->value, 0.6f, 0.02f);
    EXPECT_FALSE(d.toggleMusicMute->isOn);  // muted: the switch is off
    EXPECT_TRUE(d.toggleSoundMute->isOn);
    EXPECT_TRUE(d.toggleBatterySaver->isOn);
}

TEST(VolumeCurve, TheSliderMovesInDecibelsFromSilenceToFull) {
    struct Case {
        float position, volume;
    } cases[] = {{0, 0}, {-0.5f, 0}, {1, 1}, {1.5f, 1}, {0.5f, 0.1f}, {0.75f, 0.316228f}, {0.25f, 0.0316228f}};
    for (const auto& c : cases) EXPECT_NEAR(DialogSettings::volumeAt(c.position), c.volume, 1e-4f) << c.position;
    float last = 0;
    for (int i = 1; i <= 100; ++i) {  // rising, and the inverse shows each volume where it was set
        const float p = static_cast<float>(i) / 100, v = DialogSettings::volumeAt(p);
        EXPECT_GT(v, last);
        EXPECT_NEAR(DialogSettings::positionOf(v), p, 1e-4f);
        last = v;
    }
    EXPECT_FLOAT_EQ(DialogSettings::positionOf(0), 0);
    EXPECT_FLOAT_EQ(DialogSettings::positionOf(0.001f), 0);  // below the range: the left end
    EXPECT_FLOAT_EQ(DialogSettings::positionOf(2), 1);
}

TEST_F(SettingsTest, ASliderDragWritesThePreferencesAtMostTwiceAndAPauseWritesTheRest) {
    play("press btnSettings; wait 1.5");
    engine::Preferences& store = *app->platform().preferences;
    const auto before = store.commits();
    // A drag over the whole track: a change in every one of its frames.
    play("drag " + along(*dialog().sliderMusic, 0.95f) + " " + along(*dialog().sliderMusic, 0.05f) + "; drag " +
         along(*dialog().sliderMusic, 0.1f) + " " + along(*dialog().sliderMusic, 0.6f));
    EXPECT_LE(store.commits() - before, 2u);
    EXPECT_GE(store.commits() - before, 1u);
    const float set = SoundManager::GetMusicVolume();
    EXPECT_NEAR(set, DialogSettings::volumeAt(0.6f), 0.01f);

    app->world().setApplicationPaused(true);  // the last value is on disk before the game may be ended
    EXPECT_FALSE(store.dirty());
    EXPECT_FLOAT_EQ(engine::Preferences(store.file()).getFloat("SM_MusicVolume"), set);
    app->world().setApplicationPaused(false);

    play("wait 2");  // and a change left alone is written within a second
    SoundManager::SetSoundVolume(0.5f);
    play("wait 1.1");
    EXPECT_FLOAT_EQ(engine::Preferences(store.file()).getFloat("SM_SoundVolume"), 0.5f);
}
