#pragma once
// A device source on an object: it stops when its object goes.
#include <memory>

#include "engine/audio/device.h"
#include "engine/core/object.h"

namespace engine::audio {

class AudioSource : public Component {
public:
    explicit AudioSource(std::unique_ptr<Source> source) : source_(std::move(source)) {}
    Source& source() const { return *source_; }
    void onDestroy() override { source_->stop(); }

private:
    std::unique_ptr<Source> source_;
};

}  // namespace engine::audio
