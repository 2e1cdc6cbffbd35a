#pragma once
// The loading dialog a component opened over its own requests. A request's
// answer is dropped once its component is hidden, so the dialog it opened is
// closed then too; left up, it would block the screen for good. When the
// player ends the wait (btnCancelWait) the component's requests are dropped
// as well, and it hears of it through `onCancelled`.
#include <functional>

#include "engine/core/object.h"
#include "shell/loading_dialog.h"
#include "shell/ui_scale_animation.h"

class LoadingCover {
public:
    std::function<void()> onCancelled;

    // `owner` started the requests the dialog waits for.
    void show(engine::GameObject* dialog, engine::Component& owner) {
        ++waiting_;
        UIScaleAnimation::openDialog(dialog);
        cancel_ = LoadingDialog::listen(dialog, owner, [this] {
            waiting_ = 0;
            if (onCancelled) onCancelled();
        });
    }
    void close(engine::GameObject* dialog) {
        if (waiting_ > 0) --waiting_;
        if (waiting_ == 0) cancel_.disconnect();
        UIScaleAnimation::closeDialog(dialog);
    }
    // The component is hidden: no answer of its requests will come.
    void abandon(engine::GameObject* dialog) {
        if (waiting_ == 0) return;
        waiting_ = 0;
        cancel_.disconnect();
        UIScaleAnimation::closeDialog(dialog);
    }
    int waiting() const { return waiting_; }

private:
    int waiting_ = 0;
    engine::Connection cancel_;  // the player's end of the wait, while one is up
};
