/*
 * Interpolates position and alpha together. play() applies the start values, and each update()
 * turns elapsed time into a fraction from 0 to 1 for applyAt().
 */
#include "engine/anim/slide_fade.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

namespace engine {

void SlideFade::play() {
    elapsed_ = 0;
    playing_ = true;
    applyAt(0);
}

void SlideFade::update() {
    if (!playing_) return;
    elapsed_ += world().deltaTime();
    const float f = duration > 0 ? std::min(1.0f, elapsed_ / duration) : 1.0f;
    applyAt(f);
    if (f < 1) return;
    playing_ = false;
    // A copy is run, with playing_ already false, so an action may call play() or change
    // onFinished without disturbing this loop.
    auto actions = onFinished;
    for (auto& a : actions) a();
}

void SlideFade::applyAt(float f) {
    transform().localPosition = from + (to - from) * f;
    const float a = alphaFrom + (alphaTo - alphaFrom) * f;
    if (auto* label = gameObject().getComponent<Label>()) label->color.a = a;
    if (auto* sprite = gameObject().getComponent<Sprite>()) sprite->setAlpha(a);
}

}  // namespace engine
