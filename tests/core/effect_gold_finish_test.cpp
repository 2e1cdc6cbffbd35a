/*
 * Builds the effect with a label child, sets an amount and steps the world by hand to see the
 * text, the drawing layer and the removal after its time.
 */
#include "core/effect_gold_finish.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/world.h"
#include "engine/ui/label.h"
#include "engine/ui/render.h"

TEST(EffectGoldFinish, ShowsTheAmountInThousandsAndGoesAwayAfterItsTime) {
    engine::SortingLayers::define("Effect", 6);
    engine::ManualClock clock;
    engine::World world(clock);
    EffectGoldFinish* effect = nullptr;
    engine::Label* text = nullptr;
    world.build([&] {
        auto& obj = world.createObject("EffectGoldFinish");
        auto& child = obj.addChild("goldText");
        text = &child.addComponent<engine::Label>();
        effect = &obj.addComponent<EffectGoldFinish>();
        effect->goldText = &child;
    });
    effect->setGold(12);
    EXPECT_EQ(text->text, "12k");
    // A frame of no length lets the effect set its layer and order without using up its time.
    world.frame(0);
    EXPECT_EQ(effect->goldText->layer, engine::SortingLayers::value("Effect"));
    EXPECT_EQ(text->sortingOrder, 1);
    // Seven frames make 0.7 s and the effect is still there; the eighth, at about 0.8 s, removes
    // it.
    for (int i = 0; i < 7; ++i) world.frame(0.1f);
    EXPECT_NE(world.find("EffectGoldFinish"), nullptr);
    world.frame(0.1f);
    EXPECT_EQ(world.find("EffectGoldFinish"), nullptr);
}
