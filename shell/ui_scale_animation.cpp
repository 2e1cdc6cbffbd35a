#include "shell/ui_scale_animation.h"

#include "engine/ui/render.h"
#include "engine/ui/tween.h"
#include "shell/reduce_motion.h"

namespace {
// Stops whichever of the two ways played last, its finish dropped: a hide left
// by an unfinished close must not fire any more. The object shows whole.
void settle(engine::GameObject& o) {
    if (auto* scale = o.getComponent<engine::TweenScale>()) {
        scale->stop();
        scale->clearOnFinished();
    }
    if (auto* fade = o.getComponent<engine::TweenAlpha>()) {
        fade->stop();
        fade->clearOnFinished();
    }
    o.transform().localScale = {1, 1, 1};
    if (auto* group = o.getComponent<engine::AlphaGroup>()) group->alpha = 1;
}
}  // namespace

engine::Tweener& UIScaleAnimation::play(bool opening) {
    engine::GameObject& o = *animatedObject;
    settle(o);
    engine::Tweener* tween = nullptr;
    if (ReduceMotion::isOn()) {
        // The same length and finish, without the bounce: a plain fade at full size.
        auto* group = o.getComponent<engine::AlphaGroup>();
        if (!group) group = &o.addComponent<engine::AlphaGroup>();
        if (opening) group->alpha = 0;
        tween = &engine::TweenAlpha::begin(o, duration, opening ? 1.0f : 0.0f);
    } else {
        if (opening) o.transform().localScale = {0, 0, 0};
        auto& scale = engine::TweenScale::begin(o, duration, opening ? scaleTo : shrinkTo);
        scale.animationCurve = animationCurve;
        tween = &scale;
    }
    tween->delay = startDelay;
    return *tween;
}

void UIScaleAnimation::init() {
    play(true);
    animatedObject->setActive(true);
}

void UIScaleAnimation::setDisable() {
    play(false).addOnFinished(this, "hideDialog", [this] { hideDialog(); });
}

void UIScaleAnimation::hideDialog() {
    if (animatedObject) animatedObject->setActive(false);
}

void UIScaleAnimation::openDialog(engine::GameObject* dialog) {
    if (!dialog) return;
    if (auto* anim = dialog->getComponent<UIScaleAnimation>())
        anim->open();
    else
        dialog->setActive(true);
}

void UIScaleAnimation::closeDialog(engine::GameObject* dialog) {
    if (!dialog) return;
    if (auto* anim = dialog->getComponent<UIScaleAnimation>())
        anim->close();
    else
        dialog->setActive(false);
}
