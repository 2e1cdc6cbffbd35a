#pragma once
// The loading dialog over a form while one of its calls runs. The form ends
// the wait at every answer, and when it is hidden (its calls are dropped then
// and their answers never come), so the dialog never stays up for good.
#include "engine/core/object.h"
#include "shell/ui_scale_animation.h"

class LoadingWait {
public:
    void open(engine::GameObject* dialog) {
        dialog_ = dialog;
        UIScaleAnimation::openDialog(dialog);
    }
    void close(engine::GameObject* dialog) {
        dialog_ = nullptr;
        UIScaleAnimation::closeDialog(dialog);
    }
    // From the form's disable handler.
    void endIfWaiting() {
        if (dialog_) close(dialog_);
    }

private:
    engine::GameObject* dialog_ = nullptr;  // while waiting
};
