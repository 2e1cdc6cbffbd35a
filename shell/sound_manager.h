#pragma once
// The game's audio service: one manager for the whole run that survives scene
// changes and plays looping music (one track, faded in and out), sound effects
// (many at once, bounded, loaded asynchronously, optionally paused with the
// game) and voice lines (one after another from a queue, each after its delay).
// Volumes and mute switches per kind live in the preference store.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/session_front.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/clip.h"
#include "engine/audio/device.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

class SoundManager : public engine::Component {
public:
    static constexpr bool AutoPause = true;
    static constexpr float DefaultMusicVolume = 1.0f;
    static constexpr float DefaultSoundVolume = 0.9f;
    static constexpr float DefaultVoiceVolume = 1.0f;
    static constexpr float MusicFadeTime = 0.0f;

    struct NextVoice {
        std::string name;
        float delay = 0;
    };
    struct MusicFader {
        engine::audio::AudioSource* audio = nullptr;
        float timer = 0;
        float fadingTime = 0;
        float startVolume = 0;
        float targetVolume = 0;
        bool destroyOnComplete = false;
    };

    // Set on the template.
    std::string languageFolder;
    std::string musicAudioMixerGroup, soundAudioMixerGroup, voiceAudioMixerGroup;

    // What the manager plays through and where its clips and template come from;
    // the app binds them once. Without a world or a device there is no instance.
    static void bind(engine::World* world, engine::audio::Device* device, engine::audio::ClipLibrary* clips);
    // What the manager of one game session plays through; the session holds it.
    struct Shared {
        engine::World* world = nullptr;
        engine::audio::Device* device = nullptr;
        engine::audio::ClipLibrary* clips = nullptr;
        SoundManager* instance = nullptr;
        bool applicationIsQuitting = false;
        engine::World::Template managerTemplate;
    };
    static Shared& shared();  // the current session's
    template <auto Member>
    using Field = SessionFront<&SoundManager::shared, Member>;
    // The template "SoundManager/SoundManager"; empty: the manager is made with default settings.
    static constexpr Field<&Shared::managerTemplate> managerTemplate{};

    // The one manager, made on first use; none once the application is closing.
    static SoundManager* Instance();
    // Set when the instance goes with the application, and kept.
    static constexpr Field<&Shared::applicationIsQuitting> applicationIsQuitting{};

    static void PlayMusic(const std::string& name);
    static void StopMusic();
    static void PlaySound(const std::string& name, bool pausable = true);
    static void PlaySoundWithDelay(const std::string& name, float delay, bool pausable = true);
    static void PlayVoice(const std::string& voiceName, float delay = 0, bool killOtherVoices = false);
    static void StopVoices();
    static bool IsVoicePlaying();
    static void StopAllPausableSounds();

    static void SetMusicVolume(float volume);
    static float GetMusicVolume();
    static void SetMusicMuted(bool muted);
    static bool GetMusicMuted();
    static void SetSoundVolume(float volume);
    static float GetSoundVolume();
    static void SetSoundMuted(bool muted);
    static bool GetSoundMuted();
    static void SetVoiceVolume(float volume);
    static float GetVoiceVolume();
    static void SetVoiceMuted(bool muted);
    static bool GetVoiceMuted();

    // For tests and diagnostics: the live sound-effect sources, the music and voice now playing.
    const std::vector<engine::audio::AudioSource*>& sounds() const { return _sounds; }
    engine::audio::AudioSource* currentMusicSource() const { return _currentMusicSource; }
    engine::audio::AudioSource* currentVoiceSource() const { return _currentVoiceSource; }
    const std::string& currentMusicName() const { return _currentMusicName; }

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    enum class VoiceStep { Idle, Delay, Loading, Playing, Cleanup };

    void playMusic(const std::string& name);
    void stopMusic();
    void playSound(const std::string& name, bool pausable);
    void playSoundWithDelay(const std::string& name, float delay, bool pausable);
    void playVoice(const std::string& voiceName, float delay, bool killOtherVoices);
    void killAllVoices();
    void stopAllPausableSounds();
    bool voiceLoop();  // one frame of the voice loop; false when it may rest

    engine::audio::AudioSource& createSource(const std::string& prefix, const std::string& name);
    void removeSource(engine::audio::AudioSource* source);
    void startFade(engine::audio::AudioSource& source, float fadingTime, float targetVolume, bool destroyOnComplete);

    template <class T>
    static void setSetting(T SoundManager::*field, T value, void (SoundManager::*apply)());
    template <class T>
    static T getSetting(T SoundManager::*field);
    void loadSettings();
    void saveSettings() const;
    void applySoundVolume();
    void applyMusicVolume();
    void applyVoiceVolume();
    void applySoundMute();
    void applyMusicMute();
    void applyVoiceMute();

    std::vector<engine::audio::AudioSource*> _sounds;
    engine::audio::AudioSource* _currentMusicSource = nullptr;
    engine::audio::AudioSource* _currentVoiceSource = nullptr;
    bool _voiceBusy = false;
    bool _currentVoiceKilled = false;
    std::string _currentMusicName;
    std::vector<NextVoice> _voicesQueue;
    std::vector<MusicFader> _musicFadings;
    float _volumeMusic = 1, _volumeSound = 1, _volumeVoice = 1;
    bool _mutedMusic = false, _mutedSound = false, _mutedVoice = false;

    // The voice loop's place between frames; it runs as a routine while it has work.
    bool voiceLoopRunning_ = false;
    VoiceStep voiceStep_ = VoiceStep::Idle;
    float voiceTimer_ = 0;
    std::string voiceName_;
    std::shared_ptr<engine::audio::LoadRequest> voiceLoad_;
    bool registered_ = false;  // this is the instance (a duplicate removes itself)

    static constexpr Field<&Shared::instance> _instance{};
    static constexpr Field<&Shared::world> world_{};
    static constexpr Field<&Shared::device> device_{};
    static constexpr Field<&Shared::clips> clips_{};
};
