#pragma once
// The speakers, through SDL2_mixer: every source plays its clip on a mixer
// channel of its own. Clips are converted to the device's format once each.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/device.h"

struct Mix_Chunk;

namespace engine::audio {

class MixerDevice final : public Device {
public:
    // Nothing, with the reason in `error`, when no audio device can be opened.
    static std::unique_ptr<MixerDevice> open(std::string* error = nullptr);
    ~MixerDevice() override;

    std::unique_ptr<Source> createSource() override;
    void setListenerPaused(bool paused) override;
    bool listenerPaused() const override { return paused_; }

    struct Channels;  // which source owns which channel, and the converted clips

private:
    MixerDevice() = default;
    std::shared_ptr<Channels> channels_;
    bool paused_ = false;
};

}  // namespace engine::audio
