/*
 * Plays a rise and a fade together over one object, whose removal hangs on the end of the rise
 * alone.
 */
#include "shell/award_exp.h"

#include <string>

#include "engine/core/world.h"
#include "engine/ui/label.h"
#include "engine/ui/tween.h"
#include "shell/reduce_motion.h"

void AwardExp::awake() {
    if (auto* rise = gameObject().getComponent<engine::TweenPosition>())
        rise->addOnFinished(this, "destroy", [this] { destroy(); });
}

void AwardExp::showExpAnimation(std::int32_t exp) {
    if (lblAmount) lblAmount->text = std::to_string(exp);
    if (auto* rise = gameObject().getComponent<engine::TweenPosition>()) {
        // Rewinding first lets a repeated call play from the start.
        rise->resetToBeginning();
        // With reduced motion both ends are the origin, but the tween still has to play: its
        // finish calls destroy().
        rise->from = {0, 0, 0};
        // With reduced motion it fades where it appears.
        rise->to = ReduceMotion::isOn() ? rise->from : engine::Vec3{0, 100, 0};
        rise->playForward();
    }
    if (auto* fade = gameObject().getComponent<engine::TweenAlpha>()) {
        fade->resetToBeginning();
        fade->playForward();
    }
}

void AwardExp::destroy() { world().destroy(gameObject()); }
