#pragma once
// The advertising SDK's entry point. Its completion reaches the game through
// the main-thread queue, so the game sees it at the start of a later frame.
#include <functional>

namespace engine {

class World;

class AdSdk {
public:
    static void initialize(World& world, std::function<void()> onComplete);
    static bool initialized() { return initialized_; }
    static void reset() { initialized_ = false; }

private:
    static inline bool initialized_ = false;
};

}  // namespace engine
