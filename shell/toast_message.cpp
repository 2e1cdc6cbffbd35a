/*
 * Sets the text, opens the object and keeps one pending close at a time.
 */
#include "shell/toast_message.h"

#include "engine/ui/label.h"
#include "shell/ui_scale_animation.h"

void ToastMessage::show(const std::string& text) {
    if (msg)
        if (auto* label = msg->getComponentInChildren<engine::Label>()) label->text = text;
    UIScaleAnimation::openDialog(&gameObject());
    // Without this, shows at 0 s and 2 s would close at 3 s, not 5 s.
    if (pendingClose_) cancelInvoke(pendingClose_);
    pendingClose_ = invoke(
        [this] {
            pendingClose_ = 0;
            closeToast();
        },
        3.0f);
}

void ToastMessage::closeToast() { UIScaleAnimation::closeDialog(&gameObject()); }
