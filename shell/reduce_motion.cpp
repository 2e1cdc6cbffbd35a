/*
 * Decides whether motion is reduced and applies it to pop-ins and looping tweens. The stored
 * choice comes first, then the device default; StillWhenReduced checks the result every frame.
 */
#include "shell/reduce_motion.h"

#include "core/my_constant.h"
#include "engine/core/class_level_state.h"
#include "engine/ui/render.h"
#include "engine/ui/tween.h"

namespace {
bool deviceDefault = false;
[[maybe_unused]] const bool kRegistered =
    engine::ClassLevelState::add("ReduceMotion device default", [] { deviceDefault = false; });
}  // namespace

bool ReduceMotion::isOn() {
    auto* prefs = MyConstant::platform().preferences;
    // -1 means no choice is stored; 0 or 1 overrides the device.
    const int stored = prefs ? prefs->getInt(KEY, -1) : -1;
    return stored < 0 ? deviceDefault : stored == 1;
}

void ReduceMotion::set(bool on) {
    if (auto* prefs = MyConstant::platform().preferences) prefs->setInt(KEY, on ? 1 : 0);
}

void ReduceMotion::setDeviceDefault(bool on) { deviceDefault = on; }

void ReduceMotion::playPop(engine::GameObject& o) {
    auto* pop = o.getComponent<engine::TweenScale>();
    if (!pop) return;
    if (!isOn()) {
        // A fade cut short earlier could have left the object partly transparent.
        if (auto* group = o.getComponent<engine::AlphaGroup>()) group->alpha = 1;
        pop->resetToBeginning();
        pop->playForward();
        return;
    }
    pop->stop();
    // The stopped tween may be midway, so the end size is set directly before fading.
    o.transform().localScale = pop->to;
    auto* group = o.getComponent<engine::AlphaGroup>();
    (group ? *group : o.addComponent<engine::AlphaGroup>()).alpha = 0;
    engine::TweenAlpha::begin(o, pop->duration, 1);
}

void ReduceMotion::holdStillWhenReduced(engine::Tweener& loop, float restAt) {
    // follow() starts the loop instead; playing on enable would move it even with reduced motion.
    loop.playOnEnable = false;
    auto& holder = loop.gameObject().addComponent<StillWhenReduced>();
    holder.loop = &loop;
    holder.restAt = restAt;
}

void StillWhenReduced::onEnable() { follow(ReduceMotion::isOn()); }

void StillWhenReduced::update() {
    // Acts on a change only, since follow() would restart the loop every frame.
    if (const bool still = ReduceMotion::isOn(); still != still_) follow(still);
}

void StillWhenReduced::follow(bool still) {
    still_ = still;
    if (!loop) return;
    if (still) {
        loop->stop();
        loop->sample(restAt);
        return;
    }
    loop->resetToBeginning();
    loop->playForward();
}
