/*
 * Checks three small screen behaviours on a hand-stepped world: camera fitting, per-frame counters
 * and text sorting. Each test assembles its objects inside world->build and keeps raw pointers to
 * what it reads later. The camera and counters need frames to run; the sorting layer must already
 * be applied when build returns.
 */
#include <gtest/gtest.h>

#include "engine/core/physics.h"
#include "engine/ui/label.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite.h"
#include "shell/camera_script.h"
#include "shell/decrease.h"
#include "shell/text_sorting_layer.h"
#include "shell/trailer.h"
#include "tests/shell/shell_fixture.h"

class BehavioursTest : public ShellTest {};

TEST_F(BehavioursTest, CameraKeepsTheSceneWidthOnEveryScreenShape) {
    struct Case {
        int w, h;
        float halfHeight;
    };
    // The half width stays 5, so the half height is 5 * h / w: 1080 x 1920 gives 5 * 1920 / 1080 =
    // 8.8889.
    const Case cases[] = {{1080, 1920, 8.8889f}, {1920, 1080, 2.8125f}, {800, 800, 5}};
    engine::Camera* cam = nullptr;
    world->build([&] {
        auto& o = world->createObject("Main Camera");
        cam = &o.addComponent<engine::Camera>();
        o.addComponent<CameraScript>();
    });
    for (const auto& c : cases) {
        world->screen().width = c.w;
        world->screen().height = c.h;
        world->frame(0.016f);
        EXPECT_NEAR(cam->orthographicSize, c.halfHeight, 1e-3f) << c.w << " x " << c.h;
        EXPECT_NEAR(cam->halfWidth(), 5, 1e-4f);
    }
}

TEST_F(BehavioursTest, CountersStepEveryFrameNotEverySecond) {
    engine::Label *down = nullptr, *up = nullptr;
    world->build([&] {
        auto& a = world->createObject("a");
        down = &a.addComponent<engine::Label>();
        a.addComponent<Decrease>().lblDEder = down;
        auto& b = world->createObject("b");
        up = &b.addComponent<engine::Label>();
        b.addComponent<Trailer>().lblDEder = up;
    });
    world->frame(0.016f);
    // The first frame already steps: down goes from 1000 to 998, up from 20 to 23. Ten frames give
    // 1000 - 20 = 980 and 20 + 30 = 50.
    EXPECT_EQ(down->text, "998");
    EXPECT_EQ(up->text, "23");
    for (int i = 0; i < 9; ++i) world->frame(i == 4 ? 2.0f : 0.016f);  // a long frame counts once
    EXPECT_EQ(down->text, "980");
    EXPECT_EQ(up->text, "50");
}

TEST_F(BehavioursTest, TextSortingLayerSetsLayerAndOrderWhenEnabled) {
    engine::SortingLayers::define("Text", 5);
    engine::GameObject* o = nullptr;
    world->build([&] {
        o = &world->createObject("lbl");
        o->addComponent<engine::Label>();
        auto& tsl = o->addComponent<TextSortingLayer>();
        tsl.layerName = "Text";
        tsl.sortingOrder = 7;
    });
    EXPECT_EQ(o->layer, 5);
    EXPECT_EQ(o->getComponent<engine::Label>()->sortingOrder, 7);
    // Clearing the layer first proves that re-enabling writes it again, rather than the value
    // surviving from the build.
    o->layer = 0;
    o->setActive(false);
    o->setActive(true);
    EXPECT_EQ(o->layer, 5);
}
