/*
 * Frames the control that holds the keyboard's focus, or turns the ring invisible.
 */
#include "shell/focus_ring.h"

#include <cmath>

#include "engine/ui/interactable.h"
#include "engine/ui/sprite.h"

void FocusRing::update() {
    engine::Interactable* w = engine::Interactable::keyboardFocus();
    const engine::Vec2 size = w ? w->hitRectSize() : engine::Vec2{};
    if (!w || size.x <= 0) {
        ring->setAlpha(0);
        return;
    }
    const engine::Transform& t = w->transform();
    const engine::Vec3 scale = t.lossyScale();
    auto& self = transform();
    // Keeps the ring's own z, so its depth does not follow the control.
    self.setPosition({t.position().x, t.position().y, self.position().z});
    self.setRotation(t.rotation());
    // fabs covers mirrored controls: width 2 at scale -1 with margin 0.12 gives 2.24.
    ring->size = {std::fabs(size.x * scale.x) + 2 * margin, std::fabs(size.y * scale.y) + 2 * margin};
    ring->setAlpha(1);
}
