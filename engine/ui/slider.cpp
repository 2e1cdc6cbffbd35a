/*
 * Turns a pointer position into a 0..1 value: follow() computes it, set() stores it and redraws
 * before raising the event.
 */
#include "engine/ui/slider.h"

#include <algorithm>

#include "engine/ui/sprite.h"

namespace engine {

void Slider::set(float v, bool notify) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == value) return;
    value = v;
    show();
    if (notify) onValueChanged.raise(value);
}

void Slider::follow(const PointerEvent& e) {
    if (!interactable) return;
    const float w = width();
    if (w <= 0) return;
    // With w = 200, a local x of 50 gives 50 / 200 + 0.5 = 0.75.
    const Vec3 local = transform().inverseTransformPoint({e.world.x, e.world.y, transform().position().z});
    set(local.x / w + 0.5f);
}

void Slider::show() {
    if (fill) fill->fillAmount = value;
    if (handle) handle->transform().localPosition.x = (value - 0.5f) * width();
}

}  // namespace engine
