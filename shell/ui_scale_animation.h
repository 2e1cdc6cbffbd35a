#pragma once
// The one way dialogs come up and go away: a short scale tween with an
// overshoot (with reduced motion, a fade of the same length); a closing dialog
// is hidden when its tween ends. It also plays when its object is activated or
// deactivated by other means.
#include "engine/core/object.h"
#include "engine/ui/curve.h"

namespace engine {
class Tweener;
}

class UIScaleAnimation : public engine::Component {
public:
    engine::GameObject* animatedObject = nullptr;
    MERGEROAD_REQUIRES(animatedObject)
    float duration = 0.2f;
    float startDelay = 0.1f;
    engine::Vec3 scaleTo{1, 1, 1};
    engine::Vec3 shrinkTo{0, 0, 0};
    engine::AnimationCurve animationCurve = engine::AnimationCurve::overshoot();

    void open() { init(); }
    void close() { setDisable(); }

    void init();
    void setDisable();
    void hideDialog();

    void onEnable() override { init(); }
    void onDisable() override { setDisable(); }

    // Opens a dialog through its animation (plain activation when it has none).
    static void openDialog(engine::GameObject* dialog);
    static void closeDialog(engine::GameObject* dialog);

private:
    engine::Tweener& play(bool opening);
};
