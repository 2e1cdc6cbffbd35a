#include "engine/ads/ad_sdk.h"

#include "engine/core/class_level_state.h"
#include "engine/core/world.h"

namespace engine {

const bool AdSdk::registered_ = ClassLevelState::add("AdSdk", [] { initialized_ = false; });

// The stand-in has nothing to set up; the completion still arrives through the
// queue, at the start of the next frame, as a real SDK's callback would.
void AdSdk::initialize(World& world, std::function<void()> onComplete) {
    world.mainThread().post([done = std::move(onComplete)] {
        initialized_ = true;
        if (done) done();
    });
}

}  // namespace engine
