/*
 * Plays a small clip on a two-slot skeleton in a world stepped by hand, and checks pictures,
 * interpolated poses, completion callbacks and restarts. Rig builds the object with its data,
 * after which each world.frame(dt) moves the track on by dt. setAnimation() returns the track
 * entry on which the tests hang their completion handlers, or null for a name the data lacks.
 */
#include "engine/anim/skeleton_animation.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/label.h"

using namespace engine;

namespace {

std::shared_ptr<const SkeletonData> twoSlots() {
    auto data = std::make_shared<SkeletonData>();
    data->slots = {{"left", "a", {{-10, 0}, 1, 0, 1}, {1, 1}}, {"right", "b", {{10, 0}, 1, 0, 1}, {1, 1}}};
    SkeletonClip meet{"meet", 1.0f, {}};
    // In one second the left slot moves from x = −10 to 0, turns from 0 to 90 and fades from 1 to
    // 0, so halfway it is at −5 with alpha 0.5. The right slot has no keys.
    meet.keys["left"] = {{0, {{-10, 0}, 1, 0, 1}}, {1, {{0, 0}, 2, 90, 0}}};
    data->animations.push_back(meet);
    return data;
}

struct Rig {
    ManualClock clock;
    World world{clock};
    GameObject* obj = nullptr;
    SkeletonAnimation* anim = nullptr;
    SlotPictureAttacher* attacher = nullptr;

    Rig() {
        // Once build() returns the slots exist with their pictures: the first test reads them
        // before any frame has run.
        world.build([&] {
            obj = &world.createObject("anim");
            attacher = &obj->addComponent<SlotPictureAttacher>();
            anim = &obj->addComponent<SkeletonAnimation>();
            anim->skeletonData = twoSlots();
        });
    }
};

}  // namespace

TEST(SkeletonAnimation, SlotsShowTheirPicturesAndTakeNewOnesAtReinitialise) {
    Rig rig;
    ASSERT_NE(rig.anim->slotSprite("left"), nullptr);
    EXPECT_EQ(rig.anim->slotSprite("left")->spriteName, "a");
    EXPECT_EQ(rig.anim->slotSprite("right")->spriteName, "b");
    rig.attacher->pairs = {{"right", "xe_7"}};
    EXPECT_EQ(rig.anim->slotSprite("right")->spriteName, "b");  // not before the re-initialise
    rig.anim->initialize();
    EXPECT_EQ(rig.anim->slotSprite("right")->spriteName, "xe_7");
    EXPECT_EQ(rig.anim->slotSprite("left")->spriteName, "a");
    EXPECT_EQ(rig.obj->childCount(), 2u);  // slots are reused, not added again
}

TEST(SkeletonAnimation, OnceMovesThroughItsKeysCompletesOnceAndHoldsTheEnd) {
    Rig rig;
    int completed = 0;
    auto* entry = rig.anim->setAnimation(0, "meet", false);
    ASSERT_NE(entry, nullptr);
    entry->complete.push_back([&](TrackEntry&) { ++completed; });
    GameObject* left = rig.anim->slotObject("left");
    rig.world.frame(0.5f);
    EXPECT_NEAR(left->transform().localPosition.x, -5, 1e-4f);
    EXPECT_NEAR(rig.anim->slotSprite("left")->alpha(), 0.5f, 1e-4f);
    EXPECT_EQ(completed, 0);
    // 0.5 + 0.6 passes the clip's end at 1 s. The handler runs this once, and the pose rests on
    // the last key for the frames that follow.
    rig.world.frame(0.6f);
    EXPECT_EQ(completed, 1);
    EXPECT_NEAR(left->transform().localPosition.x, 0, 1e-4f);
    EXPECT_NEAR(left->transform().localRotation, 90, 1e-3f);
    rig.world.frame(2.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(entry->finished);
}

TEST(SkeletonAnimation, LoopCompletesEveryLapAndRestartingBeginsAgain) {
    Rig rig;
    int laps = 0;
    rig.anim->setAnimation(0, "meet", true)->complete.push_back([&](TrackEntry&) { ++laps; });
    // 25 frames of 0.1 s make 2.5 s: two finished laps and 0.5 s into the third. The entry's time
    // counts within the lap, not in total.
    for (int i = 0; i < 25; ++i) rig.world.frame(0.1f);
    EXPECT_EQ(laps, 2);
    EXPECT_NEAR(rig.anim->current(0)->time, 0.5f, 1e-3f);
    // Setting the same clip again starts it from 0 and poses the slots at once; no frame runs
    // before the checks.
    rig.anim->setAnimation(0, "meet", false);
    EXPECT_FLOAT_EQ(rig.anim->current(0)->time, 0);
    EXPECT_NEAR(rig.anim->slotObject("left")->transform().localPosition.x, -10, 1e-4f);
}

TEST(SkeletonAnimation, ACompletionHandlerMayHideItsObject) {
    Rig rig;
    auto* entry = rig.anim->setAnimation(0, "meet", false);
    // This deactivates the object while its own animation is being updated, so the component must
    // not rely on staying active across a callback.
    entry->complete.push_back([&](TrackEntry&) { rig.obj->setActive(false); });
    rig.world.frame(1.5f);
    EXPECT_FALSE(rig.obj->activeSelf());
    rig.obj->setActive(true);
    rig.anim->setAnimation(0, "meet", false);
    // A quarter of the clip after the restart is −10 + 2.5 = −7.5, so the earlier deactivation
    // leaves nothing stuck.
    rig.world.frame(0.25f);
    EXPECT_NEAR(rig.anim->slotObject("left")->transform().localPosition.x, -7.5f, 1e-4f);
}

TEST(SkeletonAnimation, AnUnknownAnimationIsReportedAndPlaysNothing) {
    Rig rig;
    LogCapture log;
    EXPECT_EQ(rig.anim->setAnimation(0, "nope", false), nullptr);
    EXPECT_TRUE(log.contains("nope"));
    EXPECT_EQ(rig.anim->current(0), nullptr);
}
