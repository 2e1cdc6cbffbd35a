#include "app/sounds.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/audio/loudness.h"
#include "shell/game_sounds.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRate = static_cast<float>(engine::audio::kSampleRate);

float midi(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// A buffer that notes are mixed into; a looping one wraps its tails round to the start.
struct Track {
    std::vector<float> s;
    bool loop = false;
    explicit Track(float seconds, bool looping = false) : s(static_cast<std::size_t>(seconds * kRate)), loop(looping) {}
    void add(std::size_t i, float v) {
        if (i < s.size())
            s[i] += v;
        else if (loop)
            s[i % s.size()] += v;
    }
};

// A soft bell: a sine with a quieter octave and a fast-dying bright partial.
void bell(Track& t, float at, float freq, float amp, float decay) {
    const auto start = static_cast<std::size_t>(at * kRate);
    const auto n = static_cast<std::size_t>(decay * 5 * kRate);
    for (std::size_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(i) / kRate;
        const float attack = std::min(1.0f, x / 0.004f);
        const float body =
            std::sin(2 * kPi * freq * x) + 0.35f * std::sin(2 * kPi * 2 * freq * x) * std::exp(-x / (decay * 0.5f));
        const float shine = 0.2f * std::sin(2 * kPi * 2.76f * freq * x) * std::exp(-x / (decay * 0.15f));
        t.add(start + i, amp * attack * std::exp(-x / decay) * (body + shine) / 1.55f);
    }
}

// A plucked note: a triangle-ish tone whose upper harmonics die first.
void pluck(Track& t, float at, float freq, float amp, float decay) {
    const auto start = static_cast<std::size_t>(at * kRate);
    const auto n = static_cast<std::size_t>(decay * 5 * kRate);
    for (std::size_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(i) / kRate;
        const float attack = std::min(1.0f, x / 0.003f);
        float v = 0;
        for (int h = 1; h <= 5; h += 2)
            v += std::sin(2 * kPi * freq * static_cast<float>(h) * x) / static_cast<float>(h * h) *
                 std::exp(-x * static_cast<float>(h) / decay);
        t.add(start + i, amp * attack * std::exp(-x / (decay * 1.5f)) * v);
    }
}

// A slow pad chord for the music: gentle attack and release, a little chorus.
void pad(Track& t, float at, float length, std::initializer_list<float> notes, float amp) {
    const auto start = static_cast<std::size_t>(at * kRate);
    const float release = 0.4f;
    const auto n = static_cast<std::size_t>((length + release) * kRate);
    for (std::size_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(i) / kRate;
        float env = std::min(1.0f, x / 0.35f);
        if (x > length) env *= std::max(0.0f, 1 - (x - length) / release);
        float v = 0;
        for (float note : notes) {
            const float f = midi(note);
            v += std::sin(2 * kPi * f * x) + 0.5f * std::sin(2 * kPi * f * 1.003f * x + 1.0f);
        }
        t.add(start + i, amp * env * v / (1.5f * static_cast<float>(notes.size())));
    }
}

// A quick pitch sweep, for the pop of a purchase and the click.
void sweep(Track& t, float at, float from, float to, float length, float amp) {
    const auto start = static_cast<std::size_t>(at * kRate);
    const auto n = static_cast<std::size_t>(length * kRate);
    float phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(n);
        phase += 2 * kPi * (from + (to - from) * k) / kRate;
        const float env = std::sin(kPi * k);
        t.add(start + i, amp * env * env * std::sin(phase));
    }
}

// A soft tick of filtered noise: the music's hi-hat.
void tick(Track& t, float at, float amp, std::uint32_t& seed) {
    const auto start = static_cast<std::size_t>(at * kRate);
    float last = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.05f * kRate); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        const float high = noise - last;  // a first difference keeps the hiss bright but thin
        last = noise;
        t.add(start + i, amp * std::exp(-static_cast<float>(i) / (0.008f * kRate)) * high);
    }
}

// Ends fade over a few milliseconds so that no effect starts or stops with a click.
std::vector<float> finish(Track t) {
    if (t.loop) return std::move(t.s);
    const std::size_t edge = std::min<std::size_t>(t.s.size() / 2, static_cast<std::size_t>(0.004f * kRate));
    for (std::size_t i = 0; i < edge; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(edge);
        t.s[t.s.size() - 1 - i] *= k;
    }
    return std::move(t.s);
}

std::vector<float> click() {
    Track t(0.05f);
    sweep(t, 0, 2200, 1400, 0.025f, 0.16f);
    return finish(std::move(t));
}

std::vector<float> coin() {
    Track t(0.55f);
    bell(t, 0, midi(83), 0.14f, 0.06f);     // B5
    bell(t, 0.06f, midi(88), 0.16f, 0.1f);  // E6
    return finish(std::move(t));
}

std::vector<float> merge() {
    Track t(0.9f);
    const float notes[] = {72, 76, 79, 84};  // C6 E6 G6 C7, rising
    for (int i = 0; i < 4; ++i) bell(t, 0.055f * static_cast<float>(i), midi(notes[i]), 0.13f, 0.14f);
    return finish(std::move(t));
}

std::vector<float> purchase() {
    Track t(0.7f);
    sweep(t, 0, 300, 900, 0.09f, 0.2f);
    bell(t, 0.08f, midi(81), 0.16f, 0.12f);  // A5
    bell(t, 0.16f, midi(88), 0.12f, 0.1f);   // E6
    return finish(std::move(t));
}

std::vector<float> sale() {
    Track t(0.7f);
    pluck(t, 0, midi(79), 0.22f, 0.09f);  // G5, then down to C5
    pluck(t, 0.09f, midi(72), 0.22f, 0.12f);
    bell(t, 0.2f, midi(84), 0.08f, 0.08f);
    return finish(std::move(t));
}

std::vector<float> unlock() {
    Track t(2.2f);
    const float rise[] = {60, 64, 67};  // C5 E5 G5, then the chord on C6
    for (int i = 0; i < 3; ++i) pluck(t, 0.12f * static_cast<float>(i), midi(rise[i]), 0.2f, 0.1f);
    for (float note : {72.0f, 76.0f, 79.0f}) pluck(t, 0.36f, midi(note), 0.13f, 0.35f);
    pad(t, 0.36f, 0.8f, {60, 67, 72}, 0.08f);
    for (int i = 0; i < 4; ++i)
        bell(t, 0.5f + 0.09f * static_cast<float>(i), midi(91 + 2.0f * static_cast<float>(i)), 0.04f, 0.1f);
    return finish(std::move(t));
}

std::vector<float> levelUp() {
    Track t(1.4f);
    const float notes[] = {67, 72, 76, 79, 84};  // G5 C6 E6 G6 C7
    for (int i = 0; i < 5; ++i) pluck(t, 0.07f * static_cast<float>(i), midi(notes[i]), 0.15f, 0.12f);
    bell(t, 0.35f, midi(88), 0.1f, 0.25f);
    pad(t, 0.3f, 0.5f, {72, 76, 79}, 0.06f);
    return finish(std::move(t));
}

// A calm loop under the sign-in forms: four bars of Am F C G at 84 beats a minute.
std::vector<float> musicLogin() {
    const float beat = 60.0f / 84.0f;
    Track t(16 * beat, true);
    const float chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    const int melody[4][4] = {{76, 72, 69, 72}, {77, 72, 69, 72}, {76, 72, 67, 72}, {74, 71, 67, 71}};
    for (int bar = 0; bar < 4; ++bar) {
        const float at = 4 * beat * static_cast<float>(bar);
        pad(t, at, 4 * beat - 0.3f, {chords[bar][0], chords[bar][1], chords[bar][2]}, 0.05f);
        pluck(t, at, midi(chords[bar][0] - 12), 0.1f, 0.5f);
        for (int i = 0; i < 4; ++i)
            bell(t, at + beat * static_cast<float>(i), midi(static_cast<float>(melody[bar][i])), 0.035f, 0.3f);
    }
    return finish(std::move(t));
}

// A brighter loop on the board: four bars of C G Am F at 108 beats a minute.
std::vector<float> musicGame() {
    const float beat = 60.0f / 108.0f;
    Track t(16 * beat, true);
    const float chords[4][3] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}};
    std::uint32_t seed = 7;
    for (int bar = 0; bar < 4; ++bar) {
        const float at = 4 * beat * static_cast<float>(bar);
        pad(t, at, 4 * beat - 0.3f, {chords[bar][0], chords[bar][1], chords[bar][2]}, 0.035f);
        for (int i = 0; i < 4; ++i) {
            const float b = at + beat * static_cast<float>(i);
            pluck(t, b, midi(chords[bar][0] - 24 + (i % 2 ? 7.0f : 0.0f)), 0.11f, 0.25f);
            tick(t, b + beat / 2, 0.03f, seed);
        }
        // An arpeggio in eighths over the chord, an octave up.
        for (int i = 0; i < 8; ++i) {
            const float note = chords[bar][static_cast<std::size_t>(i % 3)] + 12 + (i >= 6 ? 12.0f : 0.0f);
            pluck(t, at + beat / 2 * static_cast<float>(i), midi(note), 0.045f, 0.12f);
        }
    }
    return finish(std::move(t));
}

// Every clip is levelled when it is made: the notes above are written for
// their shape, not their strength, and a player hears one level throughout,
// the music a little under the effects.
engine::audio::ClipLibrary::Maker levelled(std::vector<float> (*make)(), double lufs) {
    return [make, lufs] {
        std::vector<float> s = make();
        engine::audio::normaliseLoudness(s, engine::audio::kSampleRate, lufs, kSoundCeilingDb);
        return s;
    };
}

}  // namespace

void defineGameSounds(engine::audio::ClipLibrary& clips) {
    const std::string sounds = "SoundManager/Sounds/", music = "SoundManager/Music/";
    clips.define(sounds + GameSounds::Click, levelled(click, kEffectsLufs));
    clips.define(sounds + GameSounds::Coin, levelled(coin, kEffectsLufs));
    clips.define(sounds + GameSounds::Merge, levelled(merge, kEffectsLufs));
    clips.define(sounds + GameSounds::Purchase, levelled(purchase, kEffectsLufs));
    clips.define(sounds + GameSounds::Sale, levelled(sale, kEffectsLufs));
    clips.define(sounds + GameSounds::Unlock, levelled(unlock, kEffectsLufs));
    clips.define(sounds + GameSounds::LevelUp, levelled(levelUp, kEffectsLufs));
    clips.define(music + GameSounds::MusicLogin, levelled(musicLogin, kMusicLufs));
    clips.define(music + GameSounds::MusicGame, levelled(musicGame, kMusicLufs));
}
