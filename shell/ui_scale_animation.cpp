/*
 * Grows a dialog from nothing when it opens and shrinks it before hiding it when it closes. The
 * static pair routes a dialog through its UIScaleAnimation if it has one and otherwise just
 * switches it on or off. A close takes effect only when its tween ends, so init cancels a pending
 * hide.
 */
#include "shell/ui_scale_animation.h"

#include "engine/ui/tween.h"

void UIScaleAnimation::init() {
    if (!animatedObject) return;
    animatedObject->transform().localScale = {0, 0, 0};
    auto& tween = engine::TweenScale::begin(*animatedObject, duration, scaleTo);
    tween.delay = startDelay;
    tween.animationCurve = animationCurve;
    // A hide left by an unfinished close must not fire any more.
    tween.clearOnFinished();
    animatedObject->setActive(true);
}

void UIScaleAnimation::setDisable() {
    if (!animatedObject) return;
    animatedObject->transform().localScale = {1, 1, 1};
    auto& tween = engine::TweenScale::begin(*animatedObject, duration, shrinkTo);
    tween.delay = startDelay;
    tween.animationCurve = animationCurve;
    // Hiding waits for the tween's end; deactivating here would make the dialog vanish before it
    // shrank.
    tween.addOnFinished(this, "hideDialog", [this] { hideDialog(); });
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
