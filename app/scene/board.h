#pragma once
// The board of the "GamePlay" scene: ten slots in a grid, the bin, the road
// with its entry area, the purchase button, the unlock screen and the
// templates of road cars, drag copies and experience pop-ups.
#include <array>
#include <memory>
#include <string>

#include "engine/anim/bezier_path.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/world.h"

class GameController;
class CarInSlot;

// Where the board's parts sit in the "GamePlay" scene: the slots on the board
// panel, the purchase button and the bin between the panel and the nav bar,
// the cars' loop in the middle of the drawn asphalt (the scene draws the road
// from these numbers too).
struct BoardLayout {
    // The board is laid out in screen units: its root scales them to the world.
    float uiScale = 0.01f;
    engine::Vec2 screenSize{900, 1600};
    engine::Vec2 gridCentre{0, -155};  // the slots' block is centred here
    engine::Vec2 cellSize{168, 178};
    int columns = 5;
    engine::Vec2 carSize{150, 100};
    engine::Vec3 binPosition{330, -452, 0};
    engine::Vec3 buttonPosition{-20, -452, 0};
    // The road lives in world units: a stadium-shaped loop; roadLane is the
    // half size of the line the cars drive on, roadWidth the asphalt's width.
    engine::Vec2 roadCentre{0, 3.55f};
    engine::Vec2 roadLane{3.65f, 1.85f};
    float roadWidth = 0.9f;
    engine::Vec2 entrySize{6.2f, 2.6f};  // the field inside the loop
    engine::Vec2 roadCarSize{1.0f, 0.58f};
};

// The road loop the cars drive, in world units.
engine::BezierPath boardRoadPath(const BoardLayout& layout = {});
// "light_merge_car" (slot size) and "animation" (the unlock reveal): three car
// slots "xe_1", "xe_2", "xe_3" and a flash.
std::shared_ptr<const engine::SkeletonData> mergeCarSkeleton();
std::shared_ptr<const engine::SkeletonData> unlockCarSkeleton();
