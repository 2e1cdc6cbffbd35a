// The loudness meter against the figures of an EBU R 128 meter, the levelling
// of clips, and the game's own clips as the player hears them.
#include <gtest/gtest.h>

#include <cmath>

#include "app/sounds.h"
#include "engine/audio/clip.h"
#include "engine/audio/loudness.h"

using engine::audio::integratedLoudness;
using engine::audio::kSampleRate;

namespace {

std::vector<float> sine(float freq, float amplitude, float seconds) {
    std::vector<float> s(static_cast<std::size_t>(seconds * kSampleRate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude *
               static_cast<float>(std::sin(2 * 3.14159265358979 * freq * static_cast<double>(i) / kSampleRate));
    return s;
}

std::vector<float> joined(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(Loudness, TheMeterReadsWhatAnR128MeterReads) {
    // Figures of a standard meter on the same signals (mono, 44.1 kHz).
    struct Case {
        const char* what;
        std::vector<float> samples;
        double lufs;
    } cases[] = {
        {"1 kHz at half scale", sine(1000, 0.5f, 2), -9.0},
        {"100 Hz: under the shelf", sine(100, 0.5f, 2), -10.9},
        {"40 Hz: on the high pass", sine(40, 0.5f, 2), -15.3},
        {"5 kHz: on the shelf", sine(5000, 0.5f, 2), -5.7},
        {"12 kHz", sine(12000, 0.5f, 2), -5.7},
        {"a quiet tail 40 dB down is gated out", joined(sine(1000, 0.5f, 1), sine(1000, 0.005f, 3)), -9.7},
        {"a tail 8 dB down counts", joined(sine(1000, 0.5f, 1), sine(1000, 0.2f, 3)), -13.6},
    };
    for (const auto& c : cases) EXPECT_NEAR(integratedLoudness(c.samples, kSampleRate), c.lufs, 0.1) << c.what;
    // Shorter than a block: the clip is its own block, so a short tone reads as the long one.
    EXPECT_NEAR(integratedLoudness(sine(1000, 0.5f, 0.05f), kSampleRate), -9.0, 0.15);
    EXPECT_LE(integratedLoudness(std::vector<float>(kSampleRate), kSampleRate), -70);
    EXPECT_LE(integratedLoudness({}, kSampleRate), -70);
}

TEST(Loudness, LevellingMeetsTheTargetAndKeepsPeaksUnderTheCeiling) {
    struct Case {
        const char* what;
        std::vector<float> samples;
    } cases[] = {
        {"a quiet tone", sine(440, 0.01f, 1)},
        {"a loud tone", sine(440, 0.99f, 1)},
        // A sharp spike on a quiet bed: the target asks for far more than the spike allows.
        {"a spike on a bed",
         [] {
             auto s = sine(300, 0.02f, 1.5f);
             for (std::size_t i = 20000; i < 20040; ++i) s[i] += 0.9f;
             return s;
         }()},
    };
    for (auto& c : cases) {
        engine::audio::normaliseLoudness(c.samples, kSampleRate, -16, -1.5);
        EXPECT_NEAR(integratedLoudness(c.samples, kSampleRate), -16, 0.1) << c.what;
        EXPECT_LE(engine::audio::peakDb(c.samples), -1.5 + 1e-4) << c.what;
    }
    std::vector<float> silence(1000, 0.0f);
    engine::audio::normaliseLoudness(silence, kSampleRate, -16, -1.5);
    EXPECT_EQ(silence, std::vector<float>(1000, 0.0f));
}

TEST(Loudness, TheGamesClipsPlayAtOneLevelWithTheMusicUnderTheEffects) {
    engine::audio::ClipLibrary clips;
    defineGameSounds(clips);
    ASSERT_EQ(clips.paths().size(), 9u);
    for (const auto& path : clips.paths()) {
        auto clip = clips.load(path);
        std::vector<float> s(clip->samples.size());  // what the player hears: the 16-bit clip
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(clip->samples[i]) / 32767.0f;
        const bool music = path.find("/Music/") != std::string::npos;
        EXPECT_NEAR(integratedLoudness(s, kSampleRate), music ? kMusicLufs : kEffectsLufs, 0.2) << path;
        EXPECT_LT(engine::audio::peakDb(s), -1.0) << path;
    }
    EXPECT_LT(kMusicLufs, kEffectsLufs);
}
