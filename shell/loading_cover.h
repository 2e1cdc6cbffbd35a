#pragma once
// The loading dialog a component opened over its own requests. A request's
// answer is dropped once its component is hidden, so the dialog it opened is
// closed then too; left up, it would block the screen for good.
#include "engine/core/object.h"
#include "shell/ui_scale_animation.h"

class LoadingCover {
public:
    void show(engine::GameObject* dialog) {
        ++waiting_;
        UIScaleAnimation::openDialog(dialog);
    }
    void close(engine::GameObject* dialog) {
        if (waiting_ > 0) --waiting_;
        UIScaleAnimation::closeDialog(dialog);
    }
    // The component is hidden: no answer of its requests will come.
    void abandon(engine::GameObject* dialog) {
        if (waiting_ == 0) return;
        waiting_ = 0;
        UIScaleAnimation::closeDialog(dialog);
    }
    int waiting() const { return waiting_; }

private:
    int waiting_ = 0;
};
