/*
 * Exercises animation curves on their own, then the tweens that use time to move, scale, turn and
 * fade objects. The curve tests compare evaluated values with hand-worked ones. The tween tests
 * start a tween on an object, push time through World::frame with chosen steps, and read the
 * result back from the transform or sprite. Finish actions, restarts, deactivation and destruction
 * are checked along the same path, since each can change a tween while it is running.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/world.h"
#include "engine/ui/curve.h"
#include "engine/ui/sprite.h"
#include "engine/ui/tween.h"

using namespace engine;

// At the middle of each segment the expected value is the plain average of its ends: (0 + 1.2) / 2
// = 0.6 and (1.2 + 1) / 2 = 1.1. The times -1 and 2 lie outside the keys and must hold the first
// and last value.
TEST(AnimationCurve, DialogCurveFollowsItsHermiteSegments) {
    const AnimationCurve curve = AnimationCurve::overshoot();
    struct Case {
        float t, value;
    };
    // Mid-segment values worked out by hand from the Hermite basis.
    const Case cases[] = {{-1, 0}, {0, 0}, {0.35f, 0.6f}, {0.7f, 1.2f}, {0.85f, 1.1f}, {1, 1}, {2, 1}};
    for (const auto& c : cases) EXPECT_NEAR(curve.evaluate(c.t), c.value, 1e-5f) << "t=" << c.t;
}

TEST(AnimationCurve, OvershootsPastTheKeyAndSettles) {
    const AnimationCurve curve = AnimationCurve::overshoot();
    float peak = 0;
    for (int i = 0; i <= 1000; ++i) peak = std::max(peak, curve.evaluate(static_cast<float>(i) / 1000));
    EXPECT_GE(peak, 1.2f);
    EXPECT_LT(peak, 1.3f);
}

TEST(AnimationCurve, KeysAddedOutOfOrderAreSorted) {
    AnimationCurve curve;
    curve.addKey({1, 10, 0, 0});
    curve.addKey({0, 0, 0, 0});
    EXPECT_FLOAT_EQ(curve.evaluate(0.5f), 5);  // smooth step midpoint
    EXPECT_FLOAT_EQ(AnimationCurve::linear().evaluate(0.25f), 0.25f);
}

// Members are built in declaration order, so the clock must stay above the world that takes it,
// and the world above the object it creates.
class TweenTest : public ::testing::Test {
protected:
    ManualClock clock;
    World world{clock};
    GameObject& obj = world.createObject("obj");
};

TEST_F(TweenTest, DelayThenCurveThenFinishActionsOnce) {
    auto& t = TweenScale::begin(obj, 1.0f, {2, 2, 2});
    t.delay = 0.5f;
    int finished = 0;
    t.addOnFinished(this, "done", [&] { ++finished; });
    // The count must end at 1: a second action under the same owner and name is dropped, neither
    // replacing the first nor running beside it.
    t.addOnFinished(this, "done", [&] { finished += 100; });  // already there: ignored
    world.frame(0.25f);
    EXPECT_FLOAT_EQ(obj.transform().localScale.x, 1);  // still in the delay
    // One second has now passed. Taking off the 0.5 s delay leaves 0.5 s of the 1 s tween, so the
    // scale is 1 + 0.5 × (2 - 1) = 1.5; time left over from the delay counts in the same frame.
    world.frame(0.75f);                                // half way through
    EXPECT_NEAR(obj.transform().localScale.x, 1.5f, 1e-5f);
    world.frame(0.6f);
    EXPECT_FLOAT_EQ(obj.transform().localScale.x, 2);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(t.isPlaying());
    world.frame(1);
    EXPECT_EQ(finished, 1);
}

TEST_F(TweenTest, RestartKeepsFinishActionsUntilCleared) {
    auto& t = TweenScale::begin(obj, 0.1f, {0, 0, 0});
    int finished = 0;
    t.addOnFinished(this, "hide", [&] { ++finished; });
    // The second begin only sets a new target, so the action added before it is still registered
    // and has to be cleared explicitly.
    auto& again = TweenScale::begin(obj, 0.1f, {3, 3, 3});
    EXPECT_EQ(&again, &t);  // created on first use, restarted afterwards
    EXPECT_EQ(t.onFinishedCount(), 1u);
    t.clearOnFinished();
    world.frame(0.2f);
    EXPECT_EQ(finished, 0);
    EXPECT_FLOAT_EQ(obj.transform().localScale.x, 3);
}

TEST_F(TweenTest, InactiveObjectHoldsItsTweenUntilActivated) {
    auto& t = TweenPosition::begin(obj, 1.0f, {4, 0, 0});
    obj.setActive(false);
    world.frame(0.5f);
    EXPECT_FLOAT_EQ(obj.transform().localPosition.x, 0);
    EXPECT_FALSE(Tweener::anyPlaying(world));
    obj.setActive(true);
    EXPECT_TRUE(Tweener::anyPlaying(world));
    // The half second spent inactive does not count: only this one does, which gives 4 × 0.5 = 2.
    world.frame(0.5f);
    EXPECT_NEAR(obj.transform().localPosition.x, 2, 1e-5f);
    EXPECT_TRUE(t.isPlaying());
}

TEST_F(TweenTest, FinishActionMayDeactivateAndDestroy) {
    auto& t = TweenAlpha::begin(obj, 0.1f, 0);
    auto& sprite = obj.addComponent<Sprite>();
    // The action removes the very object whose tween is calling it, so the tween update must
    // tolerate its owner going away during the call.
    t.addOnFinished(this, "destroy", [&] {
        obj.setActive(false);
        world.destroy(obj);
    });
    world.frame(0.2f);
    EXPECT_EQ(world.roots().size(), 0u);
    (void)sprite;
    world.frame(0.1f);  // no hook left behind
}

TEST_F(TweenTest, AlphaRotationAndLoopStyles) {
    auto& sprite = obj.addComponent<Sprite>();
    TweenAlpha::begin(obj, 1, 0);
    auto& spin = TweenRotation::begin(obj, 1, 360);
    spin.style = Tweener::Style::Loop;
    world.frame(0.25f);
    EXPECT_NEAR(sprite.color.a, 0.75f, 1e-5f);
    EXPECT_NEAR(obj.transform().localRotation, 90, 1e-3f);
    world.frame(1.0f);  // 1.25 s: the loop wraps, the alpha tween ended at 0
    EXPECT_NEAR(obj.transform().localRotation, 90, 1e-3f);
    EXPECT_FLOAT_EQ(sprite.color.a, 0);
    EXPECT_TRUE(spin.isPlaying());
}

TEST_F(TweenTest, PlayOnEnableRestartsFromTheBeginning) {
    Sprite* sprite = nullptr;
    world.build([&] {  // fields are bound before the object wakes, as a scene does
        sprite = &obj.addComponent<Sprite>();
        auto& fade = obj.addComponent<TweenAlpha>();
        fade.from = 1;
        fade.to = 0;
        fade.duration = 1;
        fade.playOnEnable = true;
    });
    world.frame(0.5f);
    EXPECT_NEAR(sprite->color.a, 0.5f, 1e-5f);
    obj.setActive(false);
    obj.setActive(true);
    // Checked without a frame in between: enabling has to write the starting value at once, or the
    // old 0.5 would still show.
    EXPECT_FLOAT_EQ(sprite->color.a, 1);
}
