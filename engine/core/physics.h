#pragma once
// Colliders and the two hit tests the game uses: a 2D point query and a ray
// cast. A collider is a box around its object's world position, scaled with it.
#include <optional>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class World;

class BoxCollider : public Component {
public:
    Vec3 center{};
    Vec3 size{1, 1, 1};
    // A flat collider answers only the 2D point query; the others only ray casts.
    bool is2D = false;

    bool containsPoint2D(Vec2 worldPoint) const;
    // Distance along the ray to the box, or nothing when it misses.
    std::optional<float> raycast(Vec3 origin, Vec3 direction) const;

private:
    void bounds(Vec3& lo, Vec3& hi) const;
};

struct RaycastHit {
    GameObject* object = nullptr;
    BoxCollider* collider = nullptr;
    float distance = 0;
};

// The 2D collider under a world point: the nearest to the viewer (smallest z),
// the latest created on a tie. Only active colliders count.
std::optional<RaycastHit> overlapPoint(const World& world, Vec2 worldPoint);
// Every active 3D collider the ray crosses, nearest first.
std::vector<RaycastHit> raycastAll(const World& world, Vec3 origin, Vec3 direction);

// An orthographic camera looking along +z. orthographicSize is half the
// visible height in world units; the width follows the screen's aspect.
class Camera : public Component {
public:
    float orthographicSize = 5;

    static Camera* main(const World& world);  // the active camera tagged "MainCamera"
    Vec3 screenToWorldPoint(Vec2 screenPixels) const;
    Vec2 worldToScreenPoint(Vec3 world) const;
    float halfWidth() const;
};

}  // namespace engine
