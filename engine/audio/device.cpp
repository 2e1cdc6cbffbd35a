/*
 * Limits the gain only on reading, so volume() still returns exactly what was set.
 */
#include "engine/audio/device.h"

#include <algorithm>

namespace engine::audio {

float Source::gain() const { return mute_ ? 0.0f : std::clamp(volume_, 0.0f, 1.0f); }

}  // namespace engine::audio
