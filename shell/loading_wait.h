#pragma once
// The loading dialog over a form while one of its calls runs. The form ends
// the wait at every answer, and when it is hidden (its calls are dropped then
// and their answers never come), so the dialog never stays up for good.
// The player may end it too (btnCancelWait): the form's calls are dropped then.
#include "engine/core/object.h"
#include "shell/loading_dialog.h"
#include "shell/ui_scale_animation.h"

class LoadingWait {
public:
    // `owner` started the call the wait is for.
    void open(engine::GameObject* dialog, engine::Component& owner) {
        dialog_ = dialog;
        UIScaleAnimation::openDialog(dialog);
        cancel_ = LoadingDialog::listen(dialog, owner, [this] { dialog_ = nullptr; });
    }
    void close(engine::GameObject* dialog) {
        dialog_ = nullptr;
        cancel_.disconnect();
        UIScaleAnimation::closeDialog(dialog);
    }
    // From the form's disable handler.
    void endIfWaiting() {
        if (dialog_) close(dialog_);
    }

private:
    engine::GameObject* dialog_ = nullptr;  // while waiting
    engine::Connection cancel_;             // the player's end of the wait, while one is up
};
