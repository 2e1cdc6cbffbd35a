#include "engine/ui/interactable.h"

#include <cmath>

#include "engine/core/class_level_state.h"
#include "engine/ui/sprite.h"

namespace engine {

Vec2 Interactable::hitRectSize() const {
    if (hitSize.x > 0 && hitSize.y > 0) return hitSize;
    if (auto* s = gameObject().getComponent<Sprite>()) return s->size;
    return {0, 0};
}

bool Interactable::rectContains(const Transform& t, Vec2 size, Vec3 p) {
    const Vec3 s = t.lossyScale();
    if (size.x <= 0 || size.y <= 0 || std::fabs(s.x) < 1e-6f || std::fabs(s.y) < 1e-6f) return false;
    const Vec3 local = t.inverseTransformPoint({p.x, p.y, t.position().z});
    return std::fabs(local.x) <= size.x / 2 && std::fabs(local.y) <= size.y / 2;
}

bool Interactable::hitTest(Vec3 p) const { return rectContains(transform(), hitRectSize(), p); }

const bool Interactable::registered_ = ClassLevelState::add("Interactable focus request", [] {
    focusRequest_ = nullptr;
    focusRequestLife_ = {};
    keyboardFocus_ = nullptr;
    keyboardFocusLife_ = {};
});

Interactable* Interactable::keyboardFocus() {
    return keyboardFocusLife_.alive() && keyboardFocus_->gameObject().activeInHierarchy() ? keyboardFocus_ : nullptr;
}

void Interactable::setKeyboardFocus(Interactable* widget) {
    keyboardFocus_ = widget;
    keyboardFocusLife_ = widget ? widget->lifeToken() : LifeToken{};
}

void Interactable::requestFocus() {
    focusRequest_ = this;
    focusRequestLife_ = lifeToken();
}

Interactable* Interactable::takeFocusRequest() {
    Interactable* w = focusRequestLife_.alive() ? focusRequest_ : nullptr;
    focusRequest_ = nullptr;
    focusRequestLife_ = {};
    return w;
}

}  // namespace engine
