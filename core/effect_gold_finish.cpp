/*
 * Draws its text on the effect layer and schedules its own object's destruction at start, so a
 * pointer to it must not be kept beyond that lifetime.
 */
#include "core/effect_gold_finish.h"

#include <string>

#include "engine/core/world.h"
#include "engine/ui/label.h"
#include "engine/ui/render.h"

void EffectGoldFinish::start() {
    if (goldText) {
        goldText->layer = engine::SortingLayers::value("Effect");
        if (auto* label = goldText->getComponent<engine::Label>()) label->sortingOrder = 1;
    }
    world().destroy(gameObject(), kLifetimeSeconds);
}

void EffectGoldFinish::setGold(std::int32_t amount) {
    if (!goldText) return;
    // The amount is not scaled: 25 reads "25k".
    if (auto* label = goldText->getComponent<engine::Label>()) label->text = std::to_string(amount) + "k";
}
