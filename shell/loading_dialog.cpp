/*
 * Times how long the dialog has been up, offers a cancel button after the limit, and passes a
 * press on to the listeners.
 */
#include "shell/loading_dialog.h"

#include <memory>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "shell/ui_scale_animation.h"

void LoadingDialog::onEnable() {
    // Every showing counts from zero, with the button hidden again.
    shownFor_ = 0;
    if (btnCancelWait) btnCancelWait->setActive(false);
}

void LoadingDialog::update() {
    shownFor_ += world().deltaTime();
    if (btnCancelWait && !btnCancelWait->activeSelf() && shownFor_ >= kOfferCancelAfterSeconds)
        btnCancelWait->setActive(true);
}

void LoadingDialog::cancelWait() {
    engine::Log::info("The player ended the wait; its answers are dropped");
    // Listeners drop their requests before the dialog closes.
    onCancel.raise();
    UIScaleAnimation::closeDialog(&gameObject());
}

engine::Connection LoadingDialog::listen(engine::GameObject* dialog, engine::Component& owner,
                                         std::function<void()> cancelled) {
    auto* loading = dialog ? dialog->getComponent<LoadingDialog>() : nullptr;
    // A dialog without this component gives an empty connection.
    if (!loading) return {};
    // Shared, so copies of the handler see one flag. `owner` is held by reference and must outlive
    // the connection.
    auto spent = std::make_shared<bool>(false);
    return loading->onCancel.subscribe([spent, &owner, cancelled = std::move(cancelled)] {
        if (std::exchange(*spent, true)) return;  // one cancel per wait
        owner.endLifeTokens();
        cancelled();
    });
}
