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

private:
    static inline bool initialized_ = false;
    static const bool registered_;
};

}  // namespace engine
