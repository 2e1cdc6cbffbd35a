/*
 * Keeps the object tree and works out world-space values by walking it, while World runs the
 * component hooks. Each object is owned by its parent's children_ or, as a root, by World's
 * roots_, so moving one passes its unique_ptr between those lists. Changes of activity compare
 * activeInHierarchy before and after, and tell World when the result flips. Timers and routines
 * sit in World's lists, tagged with the owning component.
 */
#include "engine/core/object.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "engine/core/world.h"

namespace engine {
namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}

// ---- Transform ----

Transform* Transform::parent() const { return owner_.parent() ? &owner_.parent()->transform() : nullptr; }

// Scales, rotates, then moves, and hands the result up the chain. On a root with scale 2, rotation
// 90 and position (10,0,0), the point (1,0,0) becomes (2,0,0), then (0,2,0), then (10,2,0).
Vec3 Transform::transformPoint(Vec3 p) const {
    const float r = localRotation * kDegToRad;
    const float c = std::cos(r), s = std::sin(r);
    const float x = p.x * localScale.x, y = p.y * localScale.y;
    Vec3 q{x * c - y * s + localPosition.x, x * s + y * c + localPosition.y, p.z * localScale.z + localPosition.z};
    return parent() ? parent()->transformPoint(q) : q;
}

// Undoes transformPoint in reverse order: the ancestors first, from the root down, then this
// object's own move, rotation and scale.
Vec3 Transform::inverseTransformPoint(Vec3 w) const {
    Vec3 q = parent() ? parent()->inverseTransformPoint(w) : w;
    Vec3 d = q - localPosition;
    const float r = -localRotation * kDegToRad;
    const float c = std::cos(r), s = std::sin(r);
    auto safe = [](float v) { return v == 0 ? 1e-12f : v; };
    return {(d.x * c - d.y * s) / safe(localScale.x), (d.x * s + d.y * c) / safe(localScale.y),
            d.z / safe(localScale.z)};
}

// Only the ancestors act on localPosition; an object's own rotation and scale do not move its
// origin.
Vec3 Transform::position() const { return parent() ? parent()->transformPoint(localPosition) : localPosition; }

void Transform::setPosition(Vec3 world) { localPosition = parent() ? parent()->inverseTransformPoint(world) : world; }

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale;
    if (auto* p = parent()) {
        Vec3 ps = p->lossyScale();
        s = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
    }
    return s;
}

// Angles add up along the chain and are not wrapped: 350 under a parent at 20 gives 370.
float Transform::rotation() const { return localRotation + (parent() ? parent()->rotation() : 0.0f); }

void Transform::setRotation(float worldDegrees) {
    localRotation = worldDegrees - (parent() ? parent()->rotation() : 0.0f);
}

// ---- Component ----

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

// On an inactive object only the flag changes; World is told when the object is active in the
// hierarchy.
void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (!object_ || !object_->activeInHierarchy()) return;
    if (on)
        world().awakeAndEnable(*this);
    else
        world().disableComponent(*this);
}

std::uint64_t Component::invoke(std::function<void()> fn, float delaySeconds) {
    return invokeRepeating(std::move(fn), delaySeconds, 0);
}

// Times become whole microseconds, so a delay of 0.25 s is due 250000 after timeMicros_. Negative
// values count as 0, and a period of 0 is what invoke passes for a single call.
std::uint64_t Component::invokeRepeating(std::function<void()> fn, float delaySeconds, float periodSeconds) {
    World& w = world();
    const auto id = w.nextTimerId_++;
    const auto delay = std::max<std::int64_t>(0, std::llround(static_cast<double>(delaySeconds) * 1e6));
    const auto period = std::max<std::int64_t>(0, std::llround(static_cast<double>(periodSeconds) * 1e6));
    w.timers_.push_back({id, this, std::move(fn), w.timeMicros_ + delay, period});
    return id;
}

// Entries are marked, not erased, so the list keeps its size; isInvoking already ignores marked
// ones.
void Component::cancelInvoke() {
    for (auto& t : world().timers_)
        if (t.owner == this) t.cancelled = true;
}

void Component::cancelInvoke(std::uint64_t id) {
    for (auto& t : world().timers_)
        if (t.id == id && t.owner == this) t.cancelled = true;
}

bool Component::isInvoking() const {
    for (auto& t : world().timers_)
        if (t.owner == this && !t.cancelled) return true;
    return false;
}

void Component::startRoutine(std::function<bool()> step) {
    if (!isActiveAndEnabled()) return;  // an inactive object runs no routine
    world().routines_.push_back({this, std::move(step)});
}

void Component::stopAllRoutines() {
    for (auto& r : world().routines_)
        if (r.owner == this) r.dropped = true;
}

// Tokens watch only whether the shared int still exists; its value is not used. Without a live
// life_, an inactive or destroyed component hands out a token that is already expired. The enabled
// flag plays no part.
Component::LifeToken Component::lifeToken() {
    if (!life_ && object_ && object_->activeInHierarchy() && !destroyed_) life_ = std::make_shared<int>(0);
    return LifeToken(life_);
}

// ---- GameObject ----

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), world_(world), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const { return active_ && (!parent_ || parent_->activeInHierarchy()); }

// Under an inactive parent this flips only the object's own flag, and no activation or
// deactivation follows.
void GameObject::setActive(bool active) {
    if (active == active_) return;
    const bool was = activeInHierarchy();
    active_ = active;
    const bool now = activeInHierarchy();
    if (!was && now) world_.activate(*this);
    if (was && !now) world_.deactivate(*this);
}

void GameObject::setParent(GameObject* newParent) {
    if (newParent == parent_) return;
    for (auto* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    const bool was = activeInHierarchy();
    // From here until the push_back below, self is the sole owner of this object.
    auto self = world_.detach(*this);
    parent_ = newParent;
    if (newParent)
        newParent->children_.push_back(std::move(self));
    else
        world_.roots_.push_back(std::move(self));
    const bool now = activeInHierarchy();
    if (!was && now) world_.activate(*this);
    if (was && !now) world_.deactivate(*this);
}

int GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : world_.roots_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::setSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : world_.roots_;
    const int from = siblingIndex();
    if (from < 0) return;
    auto self = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    // The range is clamped after removal, so the index counts the other siblings: in [A,B,C],
    // moving A to 1 gives [B,A,C], and 99 puts it last.
    const int to = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + to, std::move(self));
}

// For "a/b" the first child named "a" is searched for "b". A second child also named "a" is not
// tried if that fails.
GameObject* GameObject::findChild(std::string_view path) const {
    const auto slash = path.find('/');
    const auto head = path.substr(0, slash);
    for (auto& c : children_)
        if (c->name == head) return slash == std::string_view::npos ? c.get() : c->findChild(path.substr(slash + 1));
    return nullptr;
}

GameObject& GameObject::addChild(std::string childName) { return world_.createObject(std::move(childName), this); }

void GameObject::attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    // The back pointer must be set before World sees the component, because transform() and
    // world() go through it.
    ref.object_ = this;
    components_.push_back(std::move(c));
    world_.registerComponent(ref);
    if (activeInHierarchy()) world_.awakeAndEnable(ref);
}

namespace {

// The component's class without its namespace, as a reader of the log knows it.
std::string typeName(const Component& c) {
    int status = 0;
    char* readable = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : typeid(c).name();
    // The demangled text is allocated with malloc and must be freed here, after name has copied
    // it; free accepts null.
    std::free(readable);
    if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

}  // namespace

// From "a, b" the first call returns "a" and leaves " b"; the second returns "b" and leaves an
// empty list. listRequired relies on this to pair names with references from left to right.
std::string_view Component::nextName(std::string_view& names) {
    const auto comma = names.find(',');
    std::string_view name = names.substr(0, comma);
    names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

std::vector<std::string> Component::unboundReferences(const std::vector<Component*>& components) {
    std::vector<std::string> out;
    std::vector<Required> required;
    for (const Component* c : components) {
        if (!c || c->destroyed_) continue;
        required.clear();
        c->requiredReferences(required);
        for (const auto& r : required)
            if (!r.bound)
                out.push_back(typeName(*c) + "." + std::string(r.field) + " unbound (on " + c->object_->name + ")");
    }
    return out;
}

}  // namespace engine
