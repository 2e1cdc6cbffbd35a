// The sound manager on the silent device: limits, the voice queue, delays
// under a stopped game, the listener pause, volumes and their stored settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/silent_device.h"
#include "engine/core/log.h"
#include "shell/sound_manager.h"
#include "tests/shell/shell_fixture.h"

namespace {

// One frame at 60 per second. A half-second voice clip therefore lasts 30 frames and a one-second
// sound 60.
constexpr float kFrame = 1.0f / 60;

// Adds an audio device that makes no sound and a library of generated clips to the shell world.
// Tests drive SoundManager through its static calls, advance time with frames or seconds, and
// inspect the manager's live sources.
class SoundManagerTest : public ShellTest {
protected:
    engine::audio::ClipLibrary clips;
    std::unique_ptr<engine::audio::SilentDevice> device;

    // The base SetUp must run first, since the device is built on the world it creates. Binding
    // comes last, when the world, device and clips the manager is given pointers to are ready.
    void SetUp() override {
        ShellTest::SetUp();
        for (const char* name : {"beep", "boop", "tock"}) clip("Sounds/" + std::string(name), 1.0f);
        clip("Music/theme", 4.0f);
        for (const char* name : {"a", "b", "c"}) clip("Voices/" + std::string(name), 0.5f);
        clip("Voices/fr/a", 0.25f);
        device = std::make_unique<engine::audio::SilentDevice>(*world);
        SoundManager::bind(world.get(), device.get(), &clips);
    }
    // The manager is unbound before the device is freed, so it keeps no pointer to a dead device.
    // The base TearDown resets world again, which does nothing on an empty unique_ptr.
    void TearDown() override {
        world.reset();  // the manager's sources go before the device they play on
        SoundManager::bind(nullptr, nullptr, nullptr);
        device.reset();
        ShellTest::TearDown();
    }
    // Defines a clip of zero samples, as just its length matters here: 0.5 s gives half of
    // kSampleRate samples. The length is captured by value because the callback may outlive this
    // call.
    void clip(const std::string& path, float seconds) {
        clips.define("SoundManager/" + path, [seconds] {
            return std::vector<float>(static_cast<std::size_t>(seconds * engine::audio::kSampleRate), 0.0f);
        });
    }
    // Valid only while the world lives: once it is destroyed, Instance() returns null and this
    // dereference would be undefined.
    SoundManager& manager() { return *SoundManager::Instance(); }
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) world->frame(dt);
    }
    // Rounds to the nearest whole number of frames, so 0.9 s at the default step is 54 frames. The
    // time is unscaled; world->timeScale does not change the frame count.
    void seconds(float s, float dt = kFrame) { frames(static_cast<int>(s / dt + 0.5f), dt); }
    // Counts the manager's listed sources by bare clip name, such as "beep", not by the library
    // path. Sources without a clip are skipped, because a missing sound also gets a source and its
    // clip pointer may be null.
    std::size_t live(const std::string& clipName) {
        const auto& s = manager().sounds();
        return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [&](engine::audio::AudioSource* a) {
            return a->source().clip && a->source().clip->name == clipName;
        }));
    }
    // Sends the requests in one frame, then steps once so that they finish loading and become
    // live. The limits look only at live sources, so a batch is judged against what was live
    // before it, not against its own members.
    void playLoaded(const std::string& name, int times) {
        for (int i = 0; i < times; ++i) SoundManager::PlaySound(name);
        frames(1);
    }
    // Name of the object playing the current line, such as "Voice: a", or an empty string between
    // lines and during a delay.
    std::string voiceNow() {
        auto* v = manager().currentVoiceSource();
        return v ? v->gameObject().name : "";
    }
};

TEST_F(SoundManagerTest, EightLiveCopiesAdmitANinthAndNineRefuseATenth) {
    engine::LogCapture log;
    playLoaded("beep", 8);
    ASSERT_EQ(live("beep"), 8u);
    // Sent as a separate batch so that the eight earlier copies are already live and counted when
    // this request is judged.
    playLoaded("beep", 1);
    EXPECT_EQ(live("beep"), 9u);
    EXPECT_FALSE(log.contains("Too much duplicates"));

    playLoaded("beep", 1);
    EXPECT_EQ(live("beep"), 9u);
    EXPECT_TRUE(log.contains("Too much duplicates for sound: beep"));
    playLoaded("boop", 1);  // another clip is still welcome
    EXPECT_EQ(live("boop"), 1u);
}

TEST_F(SoundManagerTest, SixteenLiveSourcesAdmitASeventeenthAndSeventeenRefuseAny) {
    engine::LogCapture log;
    playLoaded("beep", 8);
    playLoaded("boop", 8);
    ASSERT_EQ(manager().sounds().size(), 16u);
    playLoaded("beep", 1);  // the ninth copy and the seventeenth source at once
    EXPECT_EQ(manager().sounds().size(), 17u);
    EXPECT_FALSE(log.contains("Too much"));

    // No copy of "tock" is live, so this refusal can come only from the total of 17, not from the
    // limit on copies.
    playLoaded("tock", 1);
    EXPECT_EQ(manager().sounds().size(), 17u);
    EXPECT_EQ(live("tock"), 0u);
    EXPECT_TRUE(log.contains("Too much sounds"));
}

TEST_F(SoundManagerTest, RequestsInOneFrameAllPassBecauseLoadingSoundsDoNotCount) {
    // Thirty is above both the limit on copies and the limit on sources, so neither check can have
    // counted the pending requests.
    for (int i = 0; i < 30; ++i) SoundManager::PlaySound("beep");
    EXPECT_TRUE(manager().sounds().empty());  // still loading in the frame they were asked for
    frames(1);
    EXPECT_EQ(live("beep"), 30u);
    EXPECT_EQ(manager().gameObject().childCount(), 30u);
    EXPECT_EQ(manager().gameObject().child(0)->name, "Sound: beep");
}

TEST_F(SoundManagerTest, FinishedAndMissingSoundsAreRemoved) {
    engine::LogCapture log;
    SoundManager::PlaySound("beep");
    SoundManager::PlaySound("nothing");
    frames(1);
    EXPECT_TRUE(log.contains("Sound not loaded: nothing"));
    EXPECT_EQ(manager().sounds().size(), 2u);  // the missing clip still makes a silent source
    // The source for the missing clip has nothing to play and is dropped on the next frame,
    // leaving "beep" alone.
    frames(1);
    EXPECT_EQ(manager().sounds().size(), 1u);
    // About 56 frames, or 0.93 s, have now passed, just short of the clip's one second. The
    // following 0.2 s carries it past the end.
    seconds(0.9f);
    EXPECT_EQ(live("beep"), 1u);
    seconds(0.2f);
    EXPECT_TRUE(manager().sounds().empty());
    // The list empties first; the child objects are checked one frame later, when their
    // destruction has taken effect.
    frames(1);
    EXPECT_EQ(manager().gameObject().childCount(), 0u);

    SoundManager::PlaySound("");
    EXPECT_TRUE(log.contains("Sound null or empty"));
}

TEST_F(SoundManagerTest, VoiceLinesPlayInOrderOneFrameApart) {
    SoundManager::PlayVoice("a");
    SoundManager::PlayVoice("b");
    std::vector<std::pair<std::uint64_t, std::string>> starts;
    std::string last;
    for (int i = 0; i < 90; ++i) {
        frames(1);
        // Two half-second lines take at least 60 frames, so the busy flag must hold throughout,
        // including the gap between them when no source is current.
        if (i < 60) {
            EXPECT_TRUE(SoundManager::IsVoicePlaying()) << "frame " << i;
        }
        // Records a start only when the name changes to a non-empty one. The gap sets last to an
        // empty string, so a line repeated after a gap would be recorded too.
        if (voiceNow() != last && !voiceNow().empty()) starts.emplace_back(world->frameCount(), voiceNow());
        last = voiceNow();
    }
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].second, "Voice: a");
    EXPECT_EQ(starts[1].second, "Voice: b");
    // 30 frames of "a", then a frame with no line before "b".
    EXPECT_EQ(starts[1].first - starts[0].first, 32u);
    EXPECT_FALSE(SoundManager::IsVoicePlaying());
}

TEST_F(SoundManagerTest, AKillingVoiceStopsTheLineDropsTheQueueAndPlaysNext) {
    SoundManager::PlayVoice("a");
    SoundManager::PlayVoice("b");
    frames(5);
    ASSERT_EQ(voiceNow(), "Voice: a");
    // The third argument is the kill flag: it ends the current line and clears the waiting ones
    // before this line is queued.
    SoundManager::PlayVoice("c", 0, true);
    frames(1);
    EXPECT_EQ(world->find("Voice: a"), nullptr);  // stopped and removed within the frame
    std::vector<std::string> heard;
    // One second is twice the length of a voice clip, long enough for the dropped "b" to show up
    // if it had stayed in the queue.
    for (int i = 0; i < 60; ++i) {
        frames(1);
        if (!voiceNow().empty() && (heard.empty() || heard.back() != voiceNow())) heard.push_back(voiceNow());
    }
    EXPECT_EQ(heard, std::vector<std::string>{"Voice: c"});

    // An empty name with the kill only kills.
    SoundManager::PlayVoice("a");
    frames(3);
    SoundManager::PlayVoice("", 0, true);
    frames(3);
    EXPECT_EQ(voiceNow(), "");
    EXPECT_FALSE(SoundManager::IsVoicePlaying());
}

TEST_F(SoundManagerTest, AVoiceKilledDuringItsDelayClearsBusyAtOnce) {
    SoundManager::PlayVoice("a", 1.0f);
    // Ten frames are about 0.17 s of the one-second delay, so busy is true here although the line
    // has not begun.
    frames(10);
    EXPECT_TRUE(SoundManager::IsVoicePlaying());
    SoundManager::StopVoices();
    frames(1);
    EXPECT_FALSE(SoundManager::IsVoicePlaying());
    EXPECT_EQ(manager().gameObject().childCount(), 0u);
}

TEST_F(SoundManagerTest, TheLanguageFolderPicksTheLocalisedLine) {
    manager().languageFolder = "fr";
    SoundManager::PlayVoice("a");
    frames(2);
    ASSERT_NE(manager().currentVoiceSource(), nullptr);
    // The length tells the files apart: the "fr" version of "a" lasts 0.25 s, the plain one 0.5 s.
    EXPECT_DOUBLE_EQ(manager().currentVoiceSource()->source().clip->length(), 0.25);
}

// Voice delays and pausable sound delays run on scaled time, other sound delays on real time. With
// the time scale at 0, only "boop" gets through its half second.
TEST_F(SoundManagerTest, AStoppedGameHoldsVoiceDelaysAndPausableDelaysButNotOthers) {
    SoundManager::Instance();
    world->timeScale = 0;
    SoundManager::PlayVoice("a", 0.5f);
    SoundManager::PlaySoundWithDelay("beep", 0.5f, true);
    SoundManager::PlaySoundWithDelay("boop", 0.5f, false);
    // Checks on both sides of the 0.5 s delay: nothing at 0.4 s, playing at 0.6 s.
    seconds(0.4f);
    EXPECT_EQ(live("boop"), 0u);
    seconds(0.2f);
    EXPECT_EQ(live("boop"), 1u);
    seconds(2);
    EXPECT_EQ(live("beep"), 0u);
    EXPECT_EQ(voiceNow(), "");
    EXPECT_TRUE(SoundManager::IsVoicePlaying());  // waiting out its delay

    world->timeScale = 1;
    // The held delays had not advanced at all, so they need their full 0.5 s now. At 0.6 s both
    // clips have been playing for about 0.1 s and are still live.
    seconds(0.6f);
    EXPECT_EQ(live("beep"), 1u);
    EXPECT_EQ(voiceNow(), "Voice: a");
}

TEST_F(SoundManagerTest, ADelayOfZeroPlaysInTheSameFrameAsAPlainSound) {
    SoundManager::PlaySoundWithDelay("beep", 0, true);
    // A negative delay is treated like zero: the sound starts without waiting.
    SoundManager::PlaySoundWithDelay("boop", -1, true);
    frames(1);
    EXPECT_EQ(live("beep"), 1u);
    EXPECT_EQ(live("boop"), 1u);
}

TEST_F(SoundManagerTest, TheListenerPausesBelowATenthOfTheTimeScale) {
    SoundManager::Instance();
    // A scale of exactly 0.1 still plays; 0.0999 is the nearest case below it. The final 0.5
    // follows a paused case and so checks that the listener resumes.
    const struct {
        float timeScale;
        bool paused;
    } cases[] = {{1, false}, {0.1f, false}, {0.0999f, true}, {0.05f, true}, {0, true}, {0.5f, false}};
    for (const auto& c : cases) {
        world->timeScale = c.timeScale;
        frames(1);
        EXPECT_EQ(device->listenerPaused(), c.paused) << "time scale " << c.timeScale;
    }
}

TEST_F(SoundManagerTest, ThePauseHoldsPausableSoundsAndVoicesButNotMusicOrOtherSounds) {
    SoundManager::PlayMusic("theme");
    SoundManager::PlaySound("beep", true);
    SoundManager::PlaySound("boop", false);
    SoundManager::PlayVoice("a");
    frames(2);
    // Below 0.1, so the listener pauses. Three real seconds are only 0.15 s of scaled time, yet
    // the one-second "boop" finishes: sounds that ignore the pause play in real time.
    world->timeScale = 0.05f;
    seconds(3);
    EXPECT_EQ(live("beep"), 1u);  // held half-way
    EXPECT_EQ(live("boop"), 0u);  // played out
    EXPECT_EQ(voiceNow(), "Voice: a");
    EXPECT_TRUE(manager().currentMusicSource()->source().isPlaying());

    // Called while still paused, so a held sound must be removable without first resuming. The
    // voice is not affected by this call and finishes once time runs again.
    SoundManager::StopAllPausableSounds();
    frames(1);
    EXPECT_EQ(live("beep"), 0u);
    world->timeScale = 1;
    seconds(1);
    EXPECT_EQ(voiceNow(), "");
}

TEST_F(SoundManagerTest, AFreshInstallationPlaysEverythingAtFullVolumeAndSoundsAtNineTenths) {
    SoundManager::PlayMusic("theme");
    SoundManager::PlaySound("beep");
    SoundManager::PlayVoice("a");
    frames(2);
    EXPECT_FLOAT_EQ(SoundManager::GetMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(SoundManager::GetSoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(SoundManager::GetVoiceVolume(), 1.0f);
    EXPECT_FALSE(SoundManager::GetMusicMuted() || SoundManager::GetSoundMuted() || SoundManager::GetVoiceMuted());
    EXPECT_FLOAT_EQ(manager().currentMusicSource()->source().volume(), 1.0f);
    // Effects are played at 0.9 of the sound volume, while music and voices use their setting
    // directly. The getter still reports 1.
    EXPECT_FLOAT_EQ(manager().sounds()[0]->source().volume(), 0.9f);
    EXPECT_FLOAT_EQ(manager().currentVoiceSource()->source().volume(), 1.0f);
    EXPECT_FALSE(preferences.hasKey("SM_SoundVolume"));  // nothing stored until a setter runs
}

TEST_F(SoundManagerTest, SettersApplyToLiveSourcesAndStoreAllSixSettings) {
    SoundManager::PlayMusic("theme");
    SoundManager::PlaySound("beep");
    frames(2);
    SoundManager::SetSoundVolume(0.5f);
    // 0.5 * 0.9 = 0.45. The factor applies to the source alone; the stored setting stays 0.5, as
    // the reread below shows.
    EXPECT_FLOAT_EQ(manager().sounds()[0]->source().volume(), 0.45f);
    SoundManager::SetSoundMuted(true);
    EXPECT_TRUE(manager().sounds()[0]->source().mute());
    SoundManager::SetMusicVolume(0.3f);
    EXPECT_FLOAT_EQ(manager().currentMusicSource()->source().volume(), 0.3f);
    SoundManager::SetMusicMuted(true);
    EXPECT_TRUE(manager().currentMusicSource()->source().mute());

    SoundManager::SetVoiceVolume(0.7f);  // no line playing: only stored
    SoundManager::PlayVoice("a");
    frames(2);
    EXPECT_FLOAT_EQ(manager().currentVoiceSource()->source().volume(), 0.7f);
    SoundManager::SetVoiceVolume(0.2f);
    EXPECT_FLOAT_EQ(manager().currentVoiceSource()->source().volume(), 0.2f);
    SoundManager::SetVoiceMuted(true);
    EXPECT_TRUE(manager().currentVoiceSource()->source().mute());

    // Each setter committed to the file: a new store reads them all.
    engine::Preferences reread(preferences.file());
    EXPECT_FLOAT_EQ(reread.getFloat("SM_MusicVolume"), 0.3f);
    EXPECT_FLOAT_EQ(reread.getFloat("SM_SoundVolume"), 0.5f);
    EXPECT_FLOAT_EQ(reread.getFloat("SM_VoiceVolume"), 0.2f);
    EXPECT_EQ(reread.getInt("SM_MusicMute"), 1);
    EXPECT_EQ(reread.getInt("SM_SoundMute"), 1);
    EXPECT_EQ(reread.getInt("SM_VoiceMute"), 1);
    SoundManager::SetSoundMuted(false);
    // The default of 7 tells a stored 0 apart from a missing key.
    EXPECT_EQ(engine::Preferences(preferences.file()).getInt("SM_SoundMute", 7), 0);
}

TEST_F(SoundManagerTest, StoredSettingsAreLoadedByTheNextRun) {
    // Written before the first use of the manager in this test, because the settings are read when
    // it is created.
    preferences.setFloat("SM_MusicVolume", 0.25f);
    preferences.setFloat("SM_SoundVolume", 0.5f);
    preferences.setInt("SM_SoundMute", 1);
    preferences.setInt("SM_VoiceMute", 2);  // only 1 means muted
    SoundManager::PlayMusic("theme");
    SoundManager::PlaySound("beep");
    frames(2);
    EXPECT_FLOAT_EQ(manager().currentMusicSource()->source().volume(), 0.25f);
    EXPECT_FLOAT_EQ(manager().sounds()[0]->source().volume(), 0.45f);
    EXPECT_TRUE(manager().sounds()[0]->source().mute());
    EXPECT_FALSE(SoundManager::GetVoiceMuted());
    EXPECT_FALSE(SoundManager::GetMusicMuted());
}

TEST_F(SoundManagerTest, MusicReplacesFadesAndRefusesTheTrackAlreadyPlaying) {
    engine::LogCapture log;
    SoundManager::PlayMusic("theme");
    auto* theme = manager().currentMusicSource();
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->gameObject().name, "Music: theme");
    EXPECT_TRUE(theme->source().loop);
    // Unlike a sound, a track has its source in the same frame as the request, before the fade has
    // raised the volume.
    EXPECT_FLOAT_EQ(theme->source().volume(), 0.0f);  // faded in from silence
    frames(1);
    EXPECT_FLOAT_EQ(theme->source().volume(), 1.0f);

    SoundManager::PlayMusic("theme");
    EXPECT_TRUE(log.contains("Music already playing: theme"));
    EXPECT_EQ(manager().currentMusicSource(), theme);
    // Longer than the four-second clip, so a track that did not loop would have stopped by now.
    seconds(5);
    EXPECT_TRUE(theme->source().isPlaying());  // it loops

    SoundManager::StopMusic();
    // The current track is cleared at once while the old source is still fading. That is why the
    // same name is accepted again, and on a new source.
    EXPECT_EQ(manager().currentMusicSource(), nullptr);
    SoundManager::PlayMusic("theme");
    ASSERT_NE(manager().currentMusicSource(), nullptr);
    EXPECT_NE(manager().currentMusicSource(), theme);
    frames(2);
    EXPECT_EQ(manager().gameObject().childCount(), 1u);  // the old track faded out and went

    SoundManager::PlayMusic("");
    EXPECT_TRUE(log.contains("Music empty or null"));
}

TEST_F(SoundManagerTest, AMissingTrackIsASilentCurrentTrack) {
    engine::LogCapture log;
    SoundManager::PlayMusic("none");
    frames(1);
    ASSERT_NE(manager().currentMusicSource(), nullptr);
    // The track keeps its place as the current one though it plays nothing, so asking for it again
    // is refused by name just like a real track.
    EXPECT_FALSE(manager().currentMusicSource()->source().isPlaying());
    SoundManager::PlayMusic("none");
    EXPECT_TRUE(log.contains("Music already playing: none"));
}

TEST_F(SoundManagerTest, OneManagerSurvivesScenesAndNoneIsMadeAfterTheApplicationCloses) {
    engine::LogCapture log;
    SoundManager* first = SoundManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name, "SoundManager (singleton)");
    // With no template set, the manager reports this and builds a plain object of its own.
    EXPECT_TRUE(log.contains("SoundManager template 'SoundManager/SoundManager' not found"));
    EXPECT_EQ(SoundManager::Instance(), first);

    world->registerScene("Other", [](engine::World&) {});
    world->loadScene("Other");
    frames(2);
    EXPECT_EQ(SoundManager::Instance(), first);
    EXPECT_NE(world->find("SoundManager (singleton)"), nullptr);

    // A second manager brought by a scene removes itself and leaves the first in place.
    world->build([&] { world->createObject("Copy").addComponent<SoundManager>(); });
    // The duplicate needs one frame to go. Its removal must not set applicationIsQuitting, or the
    // surviving manager would become unreachable through Instance().
    frames(1);
    EXPECT_EQ(world->find("Copy"), nullptr);
    EXPECT_EQ(SoundManager::Instance(), first);
    EXPECT_FALSE(SoundManager::applicationIsQuitting);

    // Destroying the world destroys the real manager, which sets the quitting flag. From here
    // manager() must not be used.
    world.reset();
    EXPECT_TRUE(SoundManager::applicationIsQuitting);
    log.clear();
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    EXPECT_TRUE(
        log.contains("[Singleton] Instance 'SoundManager' already destroyed on application quit. Won't "
                     "create again - returning null."));
    SoundManager::PlaySound("beep");  // does nothing, and does not crash
    SoundManager::PlayMusic("theme");
}

TEST_F(SoundManagerTest, TheTemplateMakesTheManagerWithItsSettings) {
    // The template creates the object under the given parent and may preset fields; the manager
    // then renames it, so its name ends up the same as without a template.
    SoundManager::managerTemplate = [](engine::World& w, engine::GameObject* parent) -> engine::GameObject& {
        auto& obj = w.createObject("SoundManager", parent);
        obj.addComponent<SoundManager>().languageFolder = "fr";
        return obj;
    };
    engine::LogCapture log;
    SoundManager* m = SoundManager::Instance();
    // Cleared before the ASSERT, which returns from the test on failure and would otherwise leave
    // this static set for later tests.
    SoundManager::managerTemplate = nullptr;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gameObject().name, "SoundManager (singleton)");
    EXPECT_EQ(m->languageFolder, "fr");
    EXPECT_FALSE(log.contains("not found"));
}

}  // namespace
