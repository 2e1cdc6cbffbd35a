/*
 * Plays music, sound effects and voice lines through one manager object, which Instance makes on
 * first use and which is kept across scene loads. The static calls fetch that object and forward
 * to it, doing nothing when there is none. Music changes by overlapping fades, effects may overlap
 * up to a limit, and voice lines wait in a queue that voiceLoop plays one at a time. Every frame
 * update drops finished effects and advances the fades. The world and the device must be bound
 * before a call can be heard.
 */
#include "shell/sound_manager.h"

#include <algorithm>

#include "core/game_session.h"
#include "core/my_constant.h"
#include "engine/core/log.h"

using engine::Log;
using engine::audio::AudioSource;

// The state belongs to the current game session, not to a manager object.
SoundManager::Shared& SoundManager::shared() { return GameSession::current().sound; }

namespace {
const std::string kFolder = "SoundManager/";
const std::string kKeyMusicVolume = "SM_MusicVolume";
const std::string kKeySoundVolume = "SM_SoundVolume";
const std::string kKeyVoiceVolume = "SM_VoiceVolume";
const std::string kKeyMusicMute = "SM_MusicMute";
const std::string kKeySoundMute = "SM_SoundMute";
const std::string kKeyVoiceMute = "SM_VoiceMute";
constexpr int kMusicPriority = 0;
constexpr int kVoicePriority = 64;
constexpr int kSoundPriority = 128;
constexpr int kMaxDuplicates = 8;  // live copies of one clip that still admit another
constexpr int kMaxSounds = 16;     // live sources that still admit another

engine::Preferences* preferences() { return MyConstant::platform().preferences; }
}  // namespace

// Without a world or a device Instance makes no manager. Without a clip library effects are
// skipped, while music and voice lines get a source that has no clip.
void SoundManager::bind(engine::World* world, engine::audio::Device* device, engine::audio::ClipLibrary* clips) {
    world_ = world;
    device_ = device;
    clips_ = clips;
}

// ---- the instance ----

SoundManager* SoundManager::Instance() {
    // Comes first, so that a late call during shutdown does not build a new manager after the
    // registered one is gone.
    if (applicationIsQuitting) {
        Log::warning(
            "[Singleton] Instance 'SoundManager' already destroyed on application quit. Won't create again - "
            "returning null.");
        return nullptr;
    }
    if (_instance) return _instance;
    if (!world_ || !device_) return nullptr;  // nothing to play through
    if (managerTemplate) {
        engine::GameObject& obj = world_->instantiate(managerTemplate);
        obj.name = "SoundManager (singleton)";
        // The copy registers itself as _instance in its awake. A template that carries no
        // SoundManager falls through to the last return, which then gives null.
        if (auto* m = obj.getComponent<SoundManager>(); m && m == _instance) return m;
    } else {
        Log::warning(
            "SoundManager template 'SoundManager/SoundManager' not found; the sound manager is created with "
            "default settings");
        world_->build([] { world_->createObject("SoundManager (singleton)").addComponent<SoundManager>(); });
    }
    return _instance;
}

void SoundManager::awake() {
    // One manager at a time: a second one removes itself here, before it loads settings or sets
    // registered_.
    if (_instance) {
        world().destroy(gameObject());
        return;
    }
    _instance = this;
    registered_ = true;
    world().dontDestroyOnLoad(gameObject());
    loadSettings();
}

void SoundManager::onDestroy() {
    // A surplus manager that awake turned away ends here; going on would set the quitting flag and
    // silence the game while the real one lives.
    if (!registered_) return;
    // Only the application's end takes the registered manager away.
    if (_instance == this) _instance = nullptr;
    // From now on Instance returns null, so every static call does nothing.
    applicationIsQuitting = true;
}

// ---- static operations ----

void SoundManager::PlayMusic(const std::string& name) {
    if (auto* m = Instance()) m->playMusic(name);
}
void SoundManager::StopMusic() {
    if (auto* m = Instance()) m->stopMusic();
}
void SoundManager::PlaySound(const std::string& name, bool pausable) {
    if (auto* m = Instance()) m->playSound(name, pausable);
}
void SoundManager::PlaySoundWithDelay(const std::string& name, float delay, bool pausable) {
    if (auto* m = Instance()) m->playSoundWithDelay(name, delay, pausable);
}
void SoundManager::PlayVoice(const std::string& voiceName, float delay, bool killOtherVoices) {
    if (auto* m = Instance()) m->playVoice(voiceName, delay, killOtherVoices);
}
void SoundManager::StopVoices() {
    if (auto* m = Instance()) m->killAllVoices();
}
bool SoundManager::IsVoicePlaying() {
    auto* m = Instance();
    return m && m->_voiceBusy;
}
void SoundManager::StopAllPausableSounds() {
    if (auto* m = Instance()) m->stopAllPausableSounds();
}

// Each setter stores the settings and applies the one it changed.
template <class T>
void SoundManager::setSetting(T SoundManager::*field, T value, void (SoundManager::*apply)()) {
    // With no manager the new value is dropped, neither stored nor applied later.
    if (auto* m = Instance()) {
        m->*field = value;
        m->saveSettings();
        (m->*apply)();
    }
}
// With no manager a volume reads 0 and a mute reads false, which differs from the full volume
// loadSettings falls back to.
template <class T>
T SoundManager::getSetting(T SoundManager::*field) {
    auto* m = Instance();
    return m ? m->*field : T{};
}

void SoundManager::SetMusicVolume(float v) {
    setSetting(&SoundManager::_volumeMusic, v, &SoundManager::applyMusicVolume);
}
float SoundManager::GetMusicVolume() { return getSetting(&SoundManager::_volumeMusic); }
void SoundManager::SetMusicMuted(bool m) { setSetting(&SoundManager::_mutedMusic, m, &SoundManager::applyMusicMute); }
bool SoundManager::GetMusicMuted() { return getSetting(&SoundManager::_mutedMusic); }
void SoundManager::SetSoundVolume(float v) {
    setSetting(&SoundManager::_volumeSound, v, &SoundManager::applySoundVolume);
}
float SoundManager::GetSoundVolume() { return getSetting(&SoundManager::_volumeSound); }
void SoundManager::SetSoundMuted(bool m) { setSetting(&SoundManager::_mutedSound, m, &SoundManager::applySoundMute); }
bool SoundManager::GetSoundMuted() { return getSetting(&SoundManager::_mutedSound); }
void SoundManager::SetVoiceVolume(float v) {
    setSetting(&SoundManager::_volumeVoice, v, &SoundManager::applyVoiceVolume);
}
float SoundManager::GetVoiceVolume() { return getSetting(&SoundManager::_volumeVoice); }
void SoundManager::SetVoiceMuted(bool m) { setSetting(&SoundManager::_mutedVoice, m, &SoundManager::applyVoiceMute); }
bool SoundManager::GetVoiceMuted() { return getSetting(&SoundManager::_mutedVoice); }

// ---- settings ----

void SoundManager::loadSettings() {
    auto* prefs = preferences();
    if (prefs) {
        // A key that was never saved gives full volume and no mute. With no preference store the
        // fields keep the values they have.
        _volumeMusic = prefs->getFloat(kKeyMusicVolume, 1.0f);
        _volumeSound = prefs->getFloat(kKeySoundVolume, 1.0f);
        _volumeVoice = prefs->getFloat(kKeyVoiceVolume, 1.0f);
        _mutedMusic = prefs->getInt(kKeyMusicMute, 0) == 1;
        _mutedSound = prefs->getInt(kKeySoundMute, 0) == 1;
        _mutedVoice = prefs->getInt(kKeyVoiceMute, 0) == 1;
    }
    // These reach only the sources that exist now; later ones read the fields when they are set
    // up.
    applySoundVolume();
    applyMusicVolume();
    applyVoiceVolume();
    applySoundMute();
    applyMusicMute();
    applyVoiceMute();
}

void SoundManager::saveSettings() const {
    auto* prefs = preferences();
    if (!prefs) return;
    // All six values are written, whichever one changed. Mutes are stored as 1 or 0, and
    // loadSettings takes anything but 1 as not muted.
    prefs->setFloat(kKeyMusicVolume, _volumeMusic);
    prefs->setFloat(kKeySoundVolume, _volumeSound);
    prefs->setFloat(kKeyVoiceVolume, _volumeVoice);
    prefs->setInt(kKeyMusicMute, _mutedMusic ? 1 : 0);
    prefs->setInt(kKeySoundMute, _mutedSound ? 1 : 0);
    prefs->setInt(kKeyVoiceMute, _mutedVoice ? 1 : 0);
}

void SoundManager::applyMusicVolume() {
    if (!_currentMusicSource) return;
    // A fade still running on the current track would overwrite the new volume in the next update
    // and end at the old target, so it is dropped first. A track that is fading out is no longer
    // current and keeps its fade.
    auto it = std::find_if(_musicFadings.begin(), _musicFadings.end(),
                           [&](const MusicFader& f) { return f.audio == _currentMusicSource; });
    if (it != _musicFadings.end()) {
        const bool destroy = it->destroyOnComplete;
        _musicFadings.erase(it);
        if (destroy) {
            removeSource(_currentMusicSource);
            _currentMusicSource = nullptr;
            return;
        }
    }
    _currentMusicSource->source().setVolume(_volumeMusic);
}

void SoundManager::applyMusicMute() {
    if (_currentMusicSource) _currentMusicSource->source().setMute(_mutedMusic);
}

void SoundManager::applySoundVolume() {
    // The same product as in playSound, so running and new effects stay equally loud. Music and
    // voices use their setting unscaled.
    for (AudioSource* s : _sounds) s->source().setVolume(_volumeSound * DefaultSoundVolume);
}

void SoundManager::applySoundMute() {
    for (AudioSource* s : _sounds) s->source().setMute(_mutedSound);
}

void SoundManager::applyVoiceVolume() {
    if (_currentVoiceSource) _currentVoiceSource->source().setVolume(_volumeVoice);
}

void SoundManager::applyVoiceMute() {
    if (_currentVoiceSource) _currentVoiceSource->source().setMute(_mutedVoice);
}

// ---- sources ----

AudioSource& SoundManager::createSource(const std::string& prefix, const std::string& name) {
    // Each source sits on a child object of its own, so removeSource can destroy one without
    // touching the manager or the other sources.
    engine::GameObject& child = gameObject().addChild(prefix + name);
    return child.addComponent<AudioSource>(device_->createSource());
}

void SoundManager::removeSource(AudioSource* source) {
    if (!source) return;
    // Stopped at once, since the object may stay pending for a while before it is gone. Callers
    // must drop their own pointer to the source too.
    source->source().stop();
    world().destroy(source->gameObject());
}

void SoundManager::startFade(AudioSource& source, float fadingTime, float targetVolume, bool destroyOnComplete) {
    // Starts from the volume the source has now, so a track stopped halfway through its fade-in
    // sinks from there without a jump. Both fades then run for a while; the newer one is later in
    // the list, writes last in each update and so wins.
    _musicFadings.push_back({&source, 0, fadingTime, source.source().volume(), targetVolume, destroyOnComplete});
}

// ---- music ----

void SoundManager::playMusic(const std::string& name) {
    if (name.empty()) {
        Log::info("Music empty or null");
        return;
    }
    // Asking for the current track again leaves it playing, so scenes sharing a track do not
    // restart it.
    if (name == _currentMusicName) {
        Log::info("Music already playing: " + name);
        return;
    }
    // Must run before the new name is stored, because it clears _currentMusicName. The old track
    // fades out while the new one fades in.
    stopMusic();
    _currentMusicName = name;
    engine::audio::ClipPtr clip = clips_ ? clips_->load(kFolder + "Music/" + name) : nullptr;
    AudioSource& audio = createSource("Music: ", name);
    auto& s = audio.source();
    s.output = musicAudioMixerGroup;
    s.loop = true;
    s.priority = kMusicPriority;
    s.setMute(_mutedMusic);
    // Music plays on while update holds the listener paused.
    s.ignoreListenerPause = true;
    s.clip = clip;
    s.play();
    // Must come before startFade, which takes the source's volume as the start of the fade.
    s.setVolume(0);
    startFade(audio, MusicFadeTime, _volumeMusic, false);
    _currentMusicSource = &audio;
}

void SoundManager::stopMusic() {
    // Cleared even when no source plays, so the same track can be asked for again.
    _currentMusicName.clear();
    if (!_currentMusicSource) return;
    startFade(*_currentMusicSource, MusicFadeTime, 0, true);
    // From here the fade alone holds the source and destroys it at the end; playMusic is free to
    // set a new current one.
    _currentMusicSource = nullptr;
}

// ---- sound effects ----

void SoundManager::playSound(const std::string& name, bool pausable) {
    if (name.empty()) {
        Log::info("Sound null or empty");
        return;
    }
    // Counts started sounds only; a request joins _sounds once its clip has loaded.
    const auto duplicates = std::count_if(_sounds.begin(), _sounds.end(), [&](AudioSource* s) {
        return s->source().clip && s->source().clip->name == name;
    });
    // With 8 copies live a ninth still starts; with 9 the next is refused.
    if (duplicates > kMaxDuplicates) {
        Log::info("Too much duplicates for sound: " + name);
        return;
    }
    // Likewise over all effects: 16 live ones admit a seventeenth, 17 admit no more.
    if (static_cast<int>(_sounds.size()) > kMaxSounds) {
        Log::info("Too much sounds");
        return;
    }
    if (!clips_) return;
    auto load = clips_->loadAsync(kFolder + "Sounds/" + name, world());
    // Runs once per step until it returns false. The name is captured by value, since the caller's
    // string may be gone before the clip is loaded.
    startRoutine([this, load, name, pausable] {
        if (!load->isDone()) return true;
        engine::audio::ClipPtr clip = load->clip();
        if (!clip) Log::info("Sound not loaded: " + name);
        AudioSource& audio = createSource("Sound: ", name);
        auto& s = audio.source();
        s.output = soundAudioMixerGroup;
        s.priority = kSoundPriority;
        // Read after loading, so a setting changed in the meantime already counts for this sound.
        s.setMute(_mutedSound);
        s.setVolume(_volumeSound * DefaultSoundVolume);
        s.clip = clip;
        // Does double duty: it decides whether a listener pause holds the sound, and
        // stopAllPausableSounds picks its targets by it.
        s.ignoreListenerPause = !pausable;
        s.play();
        _sounds.push_back(&audio);
        return false;
    });
}

void SoundManager::playSoundWithDelay(const std::string& name, float delay, bool pausable) {
    if (delay <= 0) {
        playSound(name, pausable);
        return;
    }
    auto timer = std::make_shared<float>(delay);
    startRoutine([this, timer, name, pausable] {
        // A delay of 0.25 with frames of 0.1 goes to 0.15, 0.05, -0.05, and the next step plays.
        // Pausable sounds count game time, which stands still at time scale 0; the others count
        // real time. The limits in playSound are checked only now.
        if (*timer <= 0) {
            playSound(name, pausable);
            return false;
        }
        *timer -= pausable ? world().deltaTime() : world().unscaledDeltaTime();
        return true;
    });
}

void SoundManager::stopAllPausableSounds() {
    // Stopped sources stay in _sounds until the next update finds them silent and removes them.
    // Music and voices are not touched.
    for (AudioSource* s : _sounds)
        if (!s->source().ignoreListenerPause) s->source().stop();
}

// ---- voice lines ----

void SoundManager::playVoice(const std::string& voiceName, float delay, bool killOtherVoices) {
    // Before the new line is queued, or clearing the queue would remove that line as well.
    if (killOtherVoices) killAllVoices();
    if (voiceName.empty()) return;
    _voicesQueue.push_back({voiceName, delay});
    // A second routine would advance the same voiceStep_ and timer, so a running loop just finds
    // the new line in the queue.
    if (!voiceLoopRunning_) {
        voiceLoopRunning_ = true;
        startRoutine([this] { return voiceLoop(); });
    }
}

void SoundManager::killAllVoices() {
    // Only marks the current line; voiceLoop stops its source at its next step. A mark left while
    // nothing plays is harmless, as the loop clears it when it takes a line.
    _currentVoiceKilled = true;
    _voicesQueue.clear();
}

bool SoundManager::voiceLoop() {
    // `break` leaves only the switch, so the next step runs in the same frame; `return true` waits
    // for the next frame and `return false` ends the routine. A line without delay thus gets from
    // Idle to Loading in one call.
    for (;;) switch (voiceStep_) {
            case VoiceStep::Idle: {
                if (_voicesQueue.empty()) {
                    // Rests until the next line is queued, so an idle game can sleep between frames.
                    _voiceBusy = false;
                    // Lets playVoice start a new routine; voiceStep_ is still Idle, so that one
                    // begins here.
                    voiceLoopRunning_ = false;
                    return false;
                }
                _voiceBusy = true;
                // A copy, because the erase below would leave a reference to the front invalid.
                NextVoice next = _voicesQueue.front();
                _voicesQueue.erase(_voicesQueue.begin());
                // An earlier kill was meant for the lines before this one.
                _currentVoiceKilled = false;
                voiceName_ = next.name;
                voiceTimer_ = next.delay;
                voiceStep_ = VoiceStep::Delay;
                break;
            }
            case VoiceStep::Delay: {
                // Counts game time, so the wait holds at time scale 0; a kill ends it without
                // loading anything.
                if (voiceTimer_ > 0 && !_currentVoiceKilled) {
                    voiceTimer_ -= world().deltaTime();
                    return true;
                }
                if (_currentVoiceKilled) {
                    _voiceBusy = false;
                    voiceStep_ = VoiceStep::Idle;
                    break;
                }
                // With the folder "en" the line "hello" loads from "SoundManager/Voices/en/hello",
                // with none from "SoundManager/Voices/hello". The folder is read after the delay,
                // so a change made before then still counts.
                const std::string path = languageFolder.empty()
                                             ? kFolder + "Voices/" + voiceName_
                                             : kFolder + "Voices/" + languageFolder + "/" + voiceName_;
                voiceLoad_ = clips_ ? clips_->loadAsync(path, world()) : nullptr;
                voiceStep_ = VoiceStep::Loading;
                break;
            }
            case VoiceStep::Loading: {
                // A killed line also waits for its load to finish, and is then dropped before a
                // source is made.
                if (voiceLoad_ && !voiceLoad_->isDone()) return true;
                if (_currentVoiceKilled) {
                    voiceLoad_.reset();
                    _voiceBusy = false;
                    voiceStep_ = VoiceStep::Idle;
                    break;
                }
                AudioSource& audio = createSource("Voice: ", voiceName_);
                _currentVoiceSource = &audio;
                auto& s = audio.source();
                s.output = voiceAudioMixerGroup;
                s.priority = kVoicePriority;
                s.setMute(_mutedVoice);
                s.setVolume(_volumeVoice);
                s.clip = voiceLoad_ ? voiceLoad_->clip() : nullptr;
                voiceLoad_.reset();
                s.play();
                voiceStep_ = VoiceStep::Playing;
                break;
            }
            case VoiceStep::Playing: {
                auto& s = _currentVoiceSource->source();
                // The natural end and a kill share the removal below; only a killed line still
                // needs stopping.
                if (s.isPlaying() && !_currentVoiceKilled) return true;
                if (s.isPlaying()) s.stop();
                removeSource(_currentVoiceSource);
                // The volume and mute setters check this pointer, so it must not outlive the
                // source.
                _currentVoiceSource = nullptr;
                voiceStep_ = VoiceStep::Cleanup;
                return true;  // one frame before the next line
            }
            case VoiceStep::Cleanup:
                // If another line is queued, Idle sets the flag again in this same call, so
                // IsVoicePlaying stays true between lines. It is true during a line's delay and
                // loading too.
                _voiceBusy = false;
                voiceStep_ = VoiceStep::Idle;
                break;
        }
}

// ---- every frame ----

void SoundManager::update() {
    // Sounds that ended or were stopped lose their source here, which frees their place under the
    // limits. erase returns the next element, so the iterator moves on only in the other branch.
    for (auto it = _sounds.begin(); it != _sounds.end();) {
        if ((*it)->source().isPlaying()) {
            ++it;
            continue;
        }
        removeSource(*it);
        it = _sounds.erase(it);
    }

    if (AutoPause) {
        // Nearly stopped counts as paused: a time scale of 0.05 pauses the listener, 0.5 does not.
        // The device is called only when the state changes.
        const bool pause = world().timeScale < 0.1f;
        if (device_ && device_->listenerPaused() != pause) device_->setListenerPaused(pause);
    }

    for (auto it = _musicFadings.begin(); it != _musicFadings.end();) {
        MusicFader& f = *it;
        // The source may have been removed elsewhere; its fade goes without touching the volume.
        if (!f.audio || f.audio->gameObject().pendingDestroy()) {
            it = _musicFadings.erase(it);
            continue;
        }
        // Real time, so fades finish even while the game is paused.
        f.timer += world().unscaledDeltaTime();
        // A fade time of 0 fails this test at once, so the division below never sees it and the
        // target is set directly.
        if (f.fadingTime > f.timer) {
            // For a fade of 2 seconds from 0 to 0.8, a timer of 0.5 gives t = 0.25 and a volume of
            // 0.2.
            const float t = std::clamp(f.timer / f.fadingTime, 0.0f, 1.0f);
            f.audio->source().setVolume(f.startVolume + (f.targetVolume - f.startVolume) * t);
            ++it;
            continue;
        }
        // The last frame may overshoot the fade time, so the exact target is set here.
        f.audio->source().setVolume(f.targetVolume);
        // Before the erase, because `f` refers to the element being erased.
        if (f.destroyOnComplete) removeSource(f.audio);
        it = _musicFadings.erase(it);
    }
}
