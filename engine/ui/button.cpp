/*
 * Darkens a button's sprite while it is pressed and puts the earlier colour back on release, and
 * keeps a toggle's checkmark in step with its value. The colour saved at the press is what the
 * release restores, so the two handlers work as a pair.
 */
#include "engine/ui/button.h"

#include "engine/ui/sprite.h"

namespace engine {

void Button::handlePress(const PointerEvent&) {
    auto* sprite = gameObject().getComponent<Sprite>();
    if (!sprite || !interactable) return;
    unpressed_ = sprite->color;
    sprite->color = {sprite->color.r * 0.82f, sprite->color.g * 0.82f, sprite->color.b * 0.82f, sprite->color.a};
    pressedColor_ = sprite->color;
}

void Button::handleRelease(const PointerEvent&) {
    auto* sprite = gameObject().getComponent<Sprite>();
    // A colour the game set during the press (a greyed-out button) is kept.
    if (sprite && unpressed_ && sprite->color == pressedColor_) sprite->color = *unpressed_;
    // Emptied so that a release without a new press leaves the colour alone.
    unpressed_.reset();
}

void Toggle::set(bool on, bool notify) {
    if (on == isOn) return;
    isOn = on;
    showCheckmark();
    if (notify) onValueChanged.raise(isOn);
}

void Toggle::showCheckmark() {
    if (checkmark) checkmark->setActive(isOn);
}

}  // namespace engine
