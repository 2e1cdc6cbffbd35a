#pragma once
// Moves an object between two local positions and fades its label or sprite
// over a fixed time, then runs its finish actions. Used by the short pop-ups.
#include <functional>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class SlideFade : public Component {
public:
    Vec3 from{};
    Vec3 to{};
    float alphaFrom = 0;
    float alphaTo = 1;
    float duration = 1;  // seconds
    std::vector<std::function<void()>> onFinished;

    // Back to the beginning and playing forward.
    void play();
    bool playing() const { return playing_; }
    float elapsed() const { return elapsed_; }
    void update() override;

private:
    void applyAt(float f);
    bool playing_ = false;
    float elapsed_ = 0;
};

}  // namespace engine
