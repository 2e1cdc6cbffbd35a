#pragma once
// What plays sound: a device makes sources; a source plays one clip, once or
// looping, at its volume unless muted. The listener pause holds every source
// that does not ignore it. Two devices: the mixer (the speakers) and a silent
// one for headless runs and tests that plays nothing but keeps time.
#include <memory>
#include <string>

#include "engine/audio/clip.h"

namespace engine::audio {

class Source {
public:
    virtual ~Source() = default;

    ClipPtr clip;
    bool loop = false;
    int priority = 128;  // 0 most important .. 256 least
    bool ignoreListenerPause = false;
    std::string output;  // the mixer group it is routed to; empty: the master

    float volume() const { return volume_; }
    void setVolume(float v) {
        volume_ = v;
        changed();
    }
    bool mute() const { return mute_; }
    void setMute(bool m) {
        mute_ = m;
        changed();
    }
    // The gain the speakers get: 0 when muted, else the volume within 0..1.
    float gain() const;

    virtual void play() = 0;
    virtual void stop() = 0;
    // True from play() until the clip ends or stop(); a source held by the
    // listener pause still counts as playing. Never true without a clip.
    virtual bool isPlaying() const = 0;

protected:
    virtual void changed() {}

private:
    float volume_ = 1;
    bool mute_ = false;
};

class Device {
public:
    virtual ~Device() = default;
    virtual std::unique_ptr<Source> createSource() = 0;
    virtual void setListenerPaused(bool paused) = 0;
    virtual bool listenerPaused() const = 0;
};

}  // namespace engine::audio
