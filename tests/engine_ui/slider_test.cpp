// The slider under real pointer input: taps jump, drags follow, the ends clamp.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/clock.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/ui/input.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite.h"

using namespace engine;

namespace {

// A 450 × 800 screen showing 9 × 16 world units: 50 pixels per unit, origin in the middle.
class SliderTest : public ::testing::Test {
protected:
    // Declaration order matters: world is constructed from clock and input from world, and C++
    // destroys members in the reverse order.
    ManualClock clock;
    World world{clock};
    Input input{world};
    Slider* slider = nullptr;
    GameObject* knob = nullptr;
    Sprite* fill = nullptr;
    std::vector<float> changes;

    void SetUp() override {
        auto& cam = world.createObject("Main Camera");
        cam.tag = "MainCamera";
        cam.addComponent<Camera>().orthographicSize = 8;
        // The parent's scale of 2 turns the local sizes into world sizes: the track runs from x =
        // -1 to 3 and is drawn from y = 1.7 to 2.3, while hitSize reaches from 1.4 to 2.6.
        world.build([&] {
            // A 4-unit track centred at (1, 2), scaled by a parent as a dialog is.
            auto& parent = world.createObject("Dialog");
            parent.transform().localScale = {2, 2, 1};
            parent.transform().localPosition = {1, 2, 0};
            auto& track = parent.addChild("slider");
            track.addComponent<Sprite>().size = {2, 0.3f};
            fill = &track.addChild("fill").addComponent<Sprite>();
            knob = &track.addChild("handle");
            slider = &track.addComponent<Slider>();
            slider->hitSize = {2, 0.6f};
            slider->fill = fill;
            slider->handle = knob;
            slider->set(0.5f, false);
        });
        // Subscribed after the starting value is set, so changes holds only what the pointer
        // causes.
        slider->onValueChanged.subscribe([this](float v) { changes.push_back(v); }).release();
        world.frame(0.016f);
    }
    // Turns world units into screen pixels. World y points up and pixel y points down, hence the
    // minus: (3, 2.1) becomes (375, 295).
    static Vec2 px(float x, float y) { return {225 + x * 50, 400 - y * 50}; }
    void frame() { world.frame(0.016f); }
};

TEST_F(SliderTest, ATapOnTheTrackJumpsToThatPlace) {
    const struct {
        float worldX;
        float value;
    } taps[] = {{-1, 0}, {3, 1}, {2, 0.75f}, {0, 0.25f}};
    // The value is the distance from the left end over the width: x = 2 gives (2 + 1) / 4 = 0.75.
    // Each tap differs from the value before it, starting at 0.5, so four taps make four changes.
    for (const auto& t : taps) {
        SCOPED_TRACE(t.worldX);
        input.pointerDown(px(t.worldX, 2.1f));
        input.pointerUp(px(t.worldX, 2.1f));
        frame();
        EXPECT_NEAR(slider->value, t.value, 1e-4f);
        EXPECT_NEAR(fill->fillAmount, t.value, 1e-4f);
        EXPECT_NEAR(knob->transform().position().x, -1 + 4 * t.value, 1e-4f);
    }
    EXPECT_EQ(changes.size(), 4u);
}

TEST_F(SliderTest, ADragCarriesTheValueAndClampsPastTheEnds) {
    input.pointerDown(px(1, 2));  // the middle: no change
    frame();
    EXPECT_TRUE(changes.empty());
    for (float x : {1.5f, 2.0f, 5.0f}) {
        input.pointerMove(px(x, 1.5f));  // off the track's height, still held
        frame();
    }
    EXPECT_FLOAT_EQ(slider->value, 1);
    // Move and release both arrive before the next frame, so the last position must still count
    // although the pointer is already up by then.
    input.pointerMove(px(-4, 2));
    input.pointerUp(px(-4, 2));
    frame();
    EXPECT_FLOAT_EQ(slider->value, 0);
    // Stops the test here if there are too few entries, before changes[0] and back() read the
    // vector.
    ASSERT_GE(changes.size(), 3u);
    EXPECT_NEAR(changes[0], 0.625f, 1e-4f);
    EXPECT_FLOAT_EQ(changes.back(), 0);
}

TEST_F(SliderTest, PressesOutsideOrOnASwitchedOffSliderChangeNothing) {
    input.pointerDown(px(2, 3.5f));  // above the track
    input.pointerUp(px(2, 3.5f));
    frame();
    slider->interactable = false;
    // If this press counted it would give 0.875, and the move after it 0.25, so either one would
    // show in the value.
    input.pointerDown(px(2.5f, 2));
    input.pointerMove(px(0, 2));
    input.pointerUp(px(0, 2));
    frame();
    EXPECT_FLOAT_EQ(slider->value, 0.5f);
    EXPECT_TRUE(changes.empty());
}

}  // namespace
