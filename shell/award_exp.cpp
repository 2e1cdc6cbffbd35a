/*
 * Plays the position and alpha tweens on its object for one amount. The end of the position tween,
 * hooked up in awake, is what destroys the object; without that tween the number stays until
 * something else calls destroy.
 */
#include "shell/award_exp.h"

#include <string>

#include "engine/core/world.h"
#include "engine/ui/label.h"
#include "engine/ui/tween.h"

void AwardExp::awake() {
    if (auto* rise = gameObject().getComponent<engine::TweenPosition>())
        rise->addOnFinished(this, "destroy", [this] { destroy(); });
}

void AwardExp::showExpAnimation(std::int32_t exp) {
    if (lblAmount) lblAmount->text = std::to_string(exp);
    if (auto* rise = gameObject().getComponent<engine::TweenPosition>()) {
        rise->resetToBeginning();
        rise->from = {0, 0, 0};
        rise->to = {0, 100, 0};
        rise->playForward();
    }
    if (auto* fade = gameObject().getComponent<engine::TweenAlpha>()) {
        fade->resetToBeginning();
        fade->playForward();
    }
}

void AwardExp::destroy() { world().destroy(gameObject()); }
