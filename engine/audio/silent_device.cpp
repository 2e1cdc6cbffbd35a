/*
 * Works out from the world's unscaled time whether a clip would still be sounding. The device and
 * its sources share one Shared record, in which sources list themselves for as long as they live.
 * setListenerPaused() walks that list so that each source can stop or restart its own count.
 */
#include "engine/audio/silent_device.h"

#include <algorithm>

#include "engine/core/world.h"

namespace engine::audio {

namespace {

class SilentSource;

}  // namespace

struct SilentDevice::Shared {
    const World& world;
    bool paused = false;
    std::vector<SilentSource*> sources;
    double now() const { return world.unscaledTime(); }
};

namespace {

class SilentSource final : public Source {
public:
    explicit SilentSource(std::shared_ptr<SilentDevice::Shared> shared) : shared_(std::move(shared)) {
        shared_->sources.push_back(this);
    }
    ~SilentSource() override { std::erase(shared_->sources, this); }

    void play() override {
        started_ = clip != nullptr;
        played_ = 0;
        since_ = shared_->now();
        // A source started during the pause begins held, with nothing played until the pause ends.
        held_ = shared_->paused && !ignoreListenerPause;
    }
    void stop() override { started_ = false; }
    bool isPlaying() const override {
        if (!started_) return false;
        return loop || playedSoFar() < clip->length();
    }
    // The listener pause changed: bank the time played so far, or start a new stretch.
    void hold(bool on) {
        // Repeated notices must be ignored: a second resume would move since_ forward and lose the
        // time played in the current stretch.
        if (ignoreListenerPause || on == held_) return;
        if (on) played_ = playedSoFar();
        since_ = shared_->now();
        held_ = on;
    }

private:
    // Played from 10 s, held at 12 and resumed at 20, a source has played_ 2 and since_ 20, so at
    // 21 this gives 3.
    double playedSoFar() const { return held_ ? played_ : played_ + (shared_->now() - since_); }

    std::shared_ptr<SilentDevice::Shared> shared_;
    bool started_ = false;
    bool held_ = false;
    double played_ = 0;  // seconds played before the current stretch
    double since_ = 0;   // world time the current stretch began
};

}  // namespace

SilentDevice::SilentDevice(const World& world) : shared_(std::make_shared<Shared>(Shared{world, false, {}})) {}

std::unique_ptr<Source> SilentDevice::createSource() { return std::make_unique<SilentSource>(shared_); }

void SilentDevice::setListenerPaused(bool paused) {
    paused_ = paused;
    shared_->paused = paused;
    for (SilentSource* s : shared_->sources) s->hold(paused);
}

}  // namespace engine::audio
