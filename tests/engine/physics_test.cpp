/*
 * Tests the two collision queries: overlapPoint finds flat colliders at a point, and raycastAll
 * finds the others along a ray. The fixture's box() places a 2 by 2 by 1 collider of either kind.
 */
#include <gtest/gtest.h>

#include "engine/core/physics.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

struct PhysicsTest : ::testing::Test {
    ManualClock clock;
    World world{clock};
    BoxCollider& box(const char* name, Vec3 at, bool flat) {
        auto& o = world.createObject(name);
        o.transform().localPosition = at;
        auto& b = o.addComponent<BoxCollider>();
        b.size = {2, 2, 1};
        b.is2D = flat;
        return b;
    }
};

TEST_F(PhysicsTest, PointQueriesSeeFlatCollidersAndRaysTheOthers) {
    box("flat", {0, 0, 0}, true);
    box("near", {0, 0, -1}, false);
    box("far", {0.5f, 0, 3}, false);
    auto hit = overlapPoint(world, {0.2f, 0.2f});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name, "flat");
    auto hits = raycastAll(world, {0.5f, 0.2f, -10}, {0, 0, 1});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].object->name, "near");
    EXPECT_EQ(hits[1].object->name, "far");
    // The near box is centred at z = -1 and 1 deep, so its front face is at -1.5, which is 8.5
    // from the ray's start at -10.
    EXPECT_NEAR(hits[0].distance, 8.5f, 1e-4f);
    EXPECT_FALSE(overlapPoint(world, {5, 5}));
}

TEST_F(PhysicsTest, InactiveOrDisabledCollidersAreNotHit) {
    auto& a = box("a", {0, 0, 0}, true);
    a.setEnabled(false);
    auto& b = box("b", {0, 0, 0}, false);
    b.gameObject().setActive(false);
    // The flat box would answer the point query and the other one the ray, so each query has one
    // collider to leave out.
    EXPECT_FALSE(overlapPoint(world, {0, 0}));
    EXPECT_TRUE(raycastAll(world, {0, 0, -5}, {0, 0, 1}).empty());
}

}  // namespace
