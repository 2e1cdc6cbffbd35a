/*
 * Answers point and ray queries against box colliders and converts between screen pixels and world
 * units for an orthographic camera. Both queries walk the world's objects through one shared
 * filter, which passes on enabled boxes of active objects not queued for destruction. Each box is
 * rebuilt from its transform on every query, so nothing is cached between calls. The two camera
 * conversions go through normalized coordinates from -1 to 1 and undo each other.
 */
#include "engine/core/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/world.h"

namespace engine {

void BoxCollider::bounds(Vec3& lo, Vec3& hi) const {
    const Vec3 s = transform().lossyScale();
    const Vec3 c = transform().transformPoint(center);
    // Only scale enters the half size, so the box stays aligned to the world axes. fabs keeps lo
    // below hi under a negative scale.
    const Vec3 half{std::fabs(size.x * s.x) / 2, std::fabs(size.y * s.y) / 2, std::fabs(size.z * s.z) / 2};
    lo = c - half;
    hi = c + half;
}

bool BoxCollider::containsPoint2D(Vec2 p) const {
    Vec3 lo, hi;
    bounds(lo, hi);
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

std::optional<float> BoxCollider::raycast(Vec3 o, Vec3 d) const {
    Vec3 lo, hi;
    bounds(lo, hi);
    // Starting tmin at 0 ignores what lies behind the origin, and gives distance 0 when the ray
    // starts inside.
    float tmin = 0, tmax = std::numeric_limits<float>::infinity();
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, los[3] = {lo.x, lo.y, lo.z},
                his[3] = {hi.x, hi.y, hi.z};
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of faces never crosses them, so it can hit only if its
        // origin already lies between them.
        if (std::fabs(ds[a]) < 1e-12f) {
            if (os[a] < los[a] || os[a] > his[a]) return std::nullopt;
            continue;
        }
        // Entry and exit are in multiples of d, which equal world distance only for a unit
        // direction. From x = 0 with d.x = 1, a box spanning 2 to 4 gives 2 and 4.
        float t1 = (los[a] - os[a]) / ds[a], t2 = (his[a] - os[a]) / ds[a];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return std::nullopt;
    }
    return tmin;
}

namespace {
template <class Fn>
void forEachCollider(const World& world, Fn fn) {
    world.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy() || o.pendingDestroy()) return;
        for (auto& c : o.components())
            if (auto* box = dynamic_cast<BoxCollider*>(c.get()); box && box->enabled()) fn(*box);
    });
}
}  // namespace

std::optional<RaycastHit> overlapPoint(const World& world, Vec2 p) {
    std::optional<RaycastHit> best;
    float bestZ = 0;
    forEachCollider(world, [&](BoxCollider& box) {
        if (!box.is2D || !box.containsPoint2D(p)) return;
        const float z = box.transform().position().z;
        // The <= lets a later visited box win an equal z.
        if (!best || z <= bestZ) {
            best = RaycastHit{&box.gameObject(), &box, 0};
            bestZ = z;
        }
    });
    return best;
}

std::vector<RaycastHit> raycastAll(const World& world, Vec3 origin, Vec3 direction) {
    std::vector<RaycastHit> hits;
    forEachCollider(world, [&](BoxCollider& box) {
        if (box.is2D) return;
        if (auto t = box.raycast(origin, direction)) hits.push_back({&box.gameObject(), &box, *t});
    });
    std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
    return hits;
}

Camera* Camera::main(const World& world) {
    for (GameObject* o : world.findGameObjectsWithTag("MainCamera"))
        if (auto* cam = o->getComponent<Camera>(); cam && cam->enabled()) return cam;
    return nullptr;
}

float Camera::halfWidth() const {
    const auto& s = world().screen();
    return orthographicSize * static_cast<float>(s.width) / static_cast<float>(std::max(1, s.height));
}

Vec3 Camera::screenToWorldPoint(Vec2 px) const {
    const auto& s = world().screen();
    const float nx = px.x / static_cast<float>(std::max(1, s.width)) * 2 - 1;
    // Pixel y grows downward: at height 1080, y = 270 gives 1 - 0.25 * 2 = 0.5, half way up from
    // the centre.
    const float ny = 1 - px.y / static_cast<float>(std::max(1, s.height)) * 2;
    const Vec3 c = transform().position();
    return {c.x + nx * halfWidth(), c.y + ny * orthographicSize, c.z};
}

Vec2 Camera::worldToScreenPoint(Vec3 w) const {
    const auto& s = world().screen();
    const Vec3 c = transform().position();
    const float nx = (w.x - c.x) / halfWidth();
    const float ny = (w.y - c.y) / orthographicSize;
    return {(nx + 1) / 2 * static_cast<float>(s.width), (1 - ny) / 2 * static_cast<float>(s.height)};
}

}  // namespace engine
