#include "shell/award_exp.h"

#include <string>

#include "engine/anim/slide_fade.h"
#include "engine/core/world.h"
#include "engine/ui/label.h"

void AwardExp::awake() {
    if (auto* motion = gameObject().getComponent<engine::SlideFade>())
        motion->onFinished.push_back([this] { destroy(); });
}

void AwardExp::showExpAnimation(std::int32_t exp) {
    if (lblAmount) lblAmount->text = std::to_string(exp);
    if (auto* motion = gameObject().getComponent<engine::SlideFade>()) {
        motion->from = {0, 0, 0};
        motion->to = {0, 100, 0};
        motion->play();
    }
}

void AwardExp::destroy() { world().destroy(gameObject()); }
