/*
 * Runs the hand's laps: reset starts the movement, drop ends it and schedules the next reset, and
 * disabling cancels that reset so that it can't fire on a hidden hand.
 */
#include "shell/tutorial_hand.h"

#include "engine/anim/skeleton_animation.h"
#include "engine/ui/tween.h"

void TutorialHand::onEnable() { reset(); }

void TutorialHand::onDisable() { cancelInvoke(); }

void TutorialHand::reset() {
    if (auto* path = gameObject().getComponent<engine::TweenPosition>()) {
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

void TutorialHand::pointAt(engine::Vec3 from, engine::Vec3 to) {
    auto* path = gameObject().getComponent<engine::TweenPosition>();
    if (!path) return;
    // The tween moves the hand within its parent.
    const auto* parent = gameObject().parent();
    engine::Vec3 localFrom = parent ? parent->transform().inverseTransformPoint(from) : from;
    engine::Vec3 localTo = parent ? parent->transform().inverseTransformPoint(to) : to;
    localFrom.z = localTo.z = 0;  // the hand stays in its screen's plane, whatever depth it points at
    if (target) target->transform().setPosition({to.x, to.y, target->transform().position().z});
    // Repeating the same way must not disturb the lap; without this return each call would throw
    // it back to its start.
    if (path->from == localFrom && path->to == localTo) return;
    path->from = localFrom;
    path->to = localTo;
    // A reset still pending from drop belongs to the old way and would cut the new lap short.
    cancelInvoke();
    // While the hand is inactive only the way is stored; onEnable starts the lap later.
    if (isActiveAndEnabled()) reset();
}
