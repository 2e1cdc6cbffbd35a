#pragma once
// A device that plays nothing but keeps time: a source reports playing for its
// clip's length of real (unscaled) world time, looping ones until stopped, and
// time held by the listener pause does not count.
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/device.h"

namespace engine {
class World;
}

namespace engine::audio {

class SilentDevice final : public Device {
public:
    explicit SilentDevice(const World& world);
    std::unique_ptr<Source> createSource() override;
    void setListenerPaused(bool paused) override;
    bool listenerPaused() const override { return paused_; }

    struct Shared;  // what the device and its sources both see

private:
    std::shared_ptr<Shared> shared_;
    bool paused_ = false;
};

}  // namespace engine::audio
