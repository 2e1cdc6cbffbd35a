/*
 * Each lap is a reset, then a drop that schedules the next reset; disabling cancels that pending
 * restart, and enabling begins a fresh lap.
 */
#include "shell/tutorial_hand.h"

#include "engine/anim/skeleton_animation.h"
#include "engine/ui/tween.h"

void TutorialHand::onEnable() { reset(); }

void TutorialHand::onDisable() { cancelInvoke(); }

void TutorialHand::reset() {
    if (auto* path = gameObject().getComponent<engine::TweenPosition>()) {
        // After a finished lap the tween stands at its end, so it is rewound first.
        path->resetToBeginning();
        path->playForward();
    }
    if (auto* skeleton = gameObject().getComponent<engine::SkeletonAnimation>())
        skeleton->setAnimation(0, "move", true);
}

void TutorialHand::drop() {
    if (auto* skeleton = gameObject().getComponent<engine::SkeletonAnimation>())
        skeleton->setAnimation(0, "drop", false);
    invoke([this] { reset(); }, kRestartDelay);
}
