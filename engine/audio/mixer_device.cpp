/*
 * Plays clips on a fixed pool of SDL2_mixer channels. The device and its sources share one
 * Channels record, which notes the source that last took each channel and the converted chunk of
 * each clip. A source's play() gets the chunk, takes a free channel and enters itself as owner;
 * its later calls act on the channel only while that entry still names it. Destroying the device
 * closes the record, and sources that remain then do nothing.
 */
#include "engine/audio/mixer_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"

namespace engine::audio {

namespace {
// Room for every live sound effect, the music and a voice line, with spare.
constexpr int kChannels = 32;
class MixerSource;
}  // namespace

struct MixerDevice::Channels {
    int frequency = kSampleRate;
    Uint16 format = AUDIO_S16SYS;
    int outputChannels = 2;
    bool paused = false;
    std::vector<MixerSource*> owner = std::vector<MixerSource*>(kChannels, nullptr);
    // Keyed by address. The entry also holds the ClipPtr, so the clip stays alive and its address
    // cannot be reused by another clip while the chunk is cached.
    std::map<const Clip*, std::pair<ClipPtr, Mix_Chunk*>> chunks;

    bool open = true;

    Mix_Chunk* chunk(const ClipPtr& clip);
    // Sources that outlive the device find no channel and no chunk after this.
    void close() {
        // Halting comes first because playing channels read from the buffers freed below.
        Mix_HaltChannel(-1);
        std::fill(owner.begin(), owner.end(), nullptr);
        for (auto& [key, entry] : chunks) {
            Uint8* buffer = entry.second->abuf;  // ours: a chunk made over a buffer does not free it
            Mix_FreeChunk(entry.second);
            SDL_free(buffer);
        }
        chunks.clear();
        open = false;
    }
};

Mix_Chunk* MixerDevice::Channels::chunk(const ClipPtr& clip) {
    if (auto it = chunks.find(clip.get()); it != chunks.end()) return it->second.second;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, kSampleRate, format, static_cast<Uint8>(outputChannels), frequency) <
        0)
        return nullptr;
    const int bytes = static_cast<int>(clip->samples.size() * sizeof(std::int16_t));
    cvt.len = bytes;
    // The conversion works in place, so the buffer must hold its largest stage, not just the
    // input. A clip of 1000 samples is 2000 bytes, and turning it to stereo alone makes it 4000.
    cvt.buf = static_cast<Uint8*>(SDL_malloc(static_cast<std::size_t>(bytes) * static_cast<std::size_t>(cvt.len_mult)));
    if (!cvt.buf) return nullptr;
    if (bytes > 0) std::memcpy(cvt.buf, clip->samples.data(), static_cast<std::size_t>(bytes));
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        SDL_free(cvt.buf);
        return nullptr;
    }
    // len_cvt is only filled in by a conversion; when none was needed the input length stands.
    // From here the chunk uses the buffer, which stays allocated until close().
    Mix_Chunk* c = Mix_QuickLoad_RAW(cvt.buf, static_cast<Uint32>(cvt.needed ? cvt.len_cvt : cvt.len));
    if (!c) {
        SDL_free(cvt.buf);
        return nullptr;
    }
    chunks[clip.get()] = {clip, c};
    return c;
}

namespace {

class MixerSource final : public Source {
public:
    explicit MixerSource(std::shared_ptr<MixerDevice::Channels> channels) : channels_(std::move(channels)) {}
    // Clears the owner entry as well, so setListenerPaused() never meets a pointer to a destroyed
    // source.
    ~MixerSource() override { stop(); }

    void play() override {
        // Gives up the channel still held, so playing again restarts the clip instead of layering
        // a second copy over it.
        stop();
        if (!clip || !channels_->open) return;
        Mix_Chunk* c = channels_->chunk(clip);
        if (!c) return;
        // The first -1 asks for any free channel; a loop count of -1 repeats without end and 0
        // plays once.
        const int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
        if (ch < 0 || ch >= kChannels) {
            Log::warning(std::string("No free sound channel: ") + Mix_GetError());
            return;
        }
        channel_ = ch;
        channels_->owner[static_cast<std::size_t>(ch)] = this;
        // The channel still has the volume of its previous user. This must follow the owner entry,
        // since changed() does nothing for a source that owns no channel.
        changed();
        if (channels_->paused && !ignoreListenerPause) Mix_Pause(ch);
    }
    void stop() override {
        if (!owns()) return;
        Mix_HaltChannel(channel_);
        channels_->owner[static_cast<std::size_t>(channel_)] = nullptr;
        channel_ = -1;
    }
    // Mix_Playing also counts paused channels, so a held source still reports playing.
    bool isPlaying() const override { return owns() && Mix_Playing(channel_) != 0; }
    void hold(bool on) {
        if (!owns() || ignoreListenerPause) return;
        on ? Mix_Pause(channel_) : Mix_Resume(channel_);
    }

protected:
    void changed() override {
        // Scales the gain to the mixer's range of 0 to 128: a gain of 0.5 sets 64.
        if (owns()) Mix_Volume(channel_, static_cast<int>(std::lround(gain() * MIX_MAX_VOLUME)));
    }

private:
    // A channel that finished may have been handed to another source since.
    bool owns() const { return channel_ >= 0 && channels_->owner[static_cast<std::size_t>(channel_)] == this; }

    std::shared_ptr<MixerDevice::Channels> channels_;
    // Keeps its number after a clip ends by itself, so it means nothing until owns() has checked
    // it.
    int channel_ = -1;
};

}  // namespace

std::unique_ptr<MixerDevice> MixerDevice::open(std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<MixerDevice> {
        if (error) *error = why + ": " + Mix_GetError();
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail("Cannot start the audio system");
    if (Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail("Cannot open the audio device");
    }
    Mix_AllocateChannels(kChannels);
    std::unique_ptr<MixerDevice> d(new MixerDevice());
    d->channels_ = std::make_shared<Channels>();
    // The device may have opened with settings other than those requested; chunk() converts to the
    // ones read here.
    Mix_QuerySpec(&d->channels_->frequency, &d->channels_->format, &d->channels_->outputChannels);
    return d;
}

MixerDevice::~MixerDevice() {
    // Halts the channels and frees the chunks while the mixer is still open.
    channels_->close();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<Source> MixerDevice::createSource() { return std::make_unique<MixerSource>(channels_); }

void MixerDevice::setListenerPaused(bool paused) {
    paused_ = paused;
    channels_->paused = paused;
    for (MixerSource* s : channels_->owner)
        if (s) s->hold(paused);
}

}  // namespace engine::audio
