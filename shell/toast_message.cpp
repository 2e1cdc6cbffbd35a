/*
 * Fills the toast, opens it through UIScaleAnimation and keeps one pending close, which each new
 * show replaces.
 */
#include "shell/toast_message.h"

#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "shell/ui_scale_animation.h"

const char* ToastMessage::markPicture(ToastTone tone) {
    switch (tone) {
        case ToastTone::Good:
            return "toast_good";
        case ToastTone::Bad:
            return "toast_bad";
        case ToastTone::Note:
            break;
    }
    return "toast_note";
}

void ToastMessage::show(const std::string& text, ToastTone shownTone) {
    tone = shownTone;
    if (msg)
        if (auto* label = msg->getComponentInChildren<engine::Label>()) label->text = text;
    if (mark) mark->spriteName = markPicture(tone);
    UIScaleAnimation::openDialog(&gameObject());
    // Without this, an earlier show's timer would close the newer text early: shown at 0 s and
    // again at 2 s, it closes at 5 s, not 3.
    if (pendingClose_) cancelInvoke(pendingClose_);
    pendingClose_ = invoke(
        [this] {
            // The timer has fired, so the next show has nothing to cancel.
            pendingClose_ = 0;
            closeToast();
        },
        3.0f);
}

void ToastMessage::closeToast() { UIScaleAnimation::closeDialog(&gameObject()); }
