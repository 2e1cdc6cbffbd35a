/*
 * Tests world points against a widget's rectangle and keeps two widget references for each world:
 * the pending focus request and the widget the keyboard moved to. Each is stored with its life
 * token, which is checked before the pointer is used, because the widget may be destroyed in
 * between.
 */
#include "engine/ui/interactable.h"

#include <cmath>

#include "engine/core/world.h"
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
    // The point is moved to the object's own z, so the pointer's depth doesn't matter. A size of 4
    // by 2 then accepts local x from -2 to 2 and y from -1 to 1.
    const Vec3 local = t.inverseTransformPoint({p.x, p.y, t.position().z});
    return std::fabs(local.x) <= size.x / 2 && std::fabs(local.y) <= size.y / 2;
}

bool Interactable::hitTest(Vec3 p) const { return rectContains(transform(), hitRectSize(), p); }

namespace {
// Each world's own: two worlds in one process never see each other's focus.
struct Focus {
    Interactable* request = nullptr;
    Component::LifeToken requestLife{};
    Interactable* keyboard = nullptr;
    Component::LifeToken keyboardLife{};
};
}  // namespace

Interactable* Interactable::keyboardFocus(const World& world) {
    const Focus& f = world.moduleState<Focus>();
    return f.keyboardLife.alive() && f.keyboard->gameObject().activeInHierarchy() ? f.keyboard : nullptr;
}

void Interactable::setKeyboardFocus(World& world, Interactable* widget) {
    Focus& f = world.moduleState<Focus>();
    f.keyboard = widget;
    f.keyboardLife = widget ? widget->lifeToken() : LifeToken{};
}

void Interactable::requestFocus() {
    Focus& f = world().moduleState<Focus>();
    f.request = this;
    f.requestLife = lifeToken();
}

Interactable* Interactable::takeFocusRequest(World& world) {
    Focus& f = world.moduleState<Focus>();
    Interactable* w = f.requestLife.alive() ? f.request : nullptr;
    // Drops the request but carries the keyboard focus over, as both live in one struct.
    f = Focus{nullptr, {}, f.keyboard, f.keyboardLife};
    return w;
}

}  // namespace engine
