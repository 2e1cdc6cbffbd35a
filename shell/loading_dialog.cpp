#include "shell/loading_dialog.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "shell/ui_scale_animation.h"

void LoadingDialog::onEnable() {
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
    onCancel.raise();
    UIScaleAnimation::closeDialog(&gameObject());
}

void LoadingDialog::listen(engine::GameObject* dialog, const void* key, engine::Component& owner,
                           std::function<void()> cancelled) {
    auto* loading = dialog ? dialog->getComponent<LoadingDialog>() : nullptr;
    if (!loading) return;
    loading->onCancel.unsubscribe(key);
    loading->onCancel.subscribe(key, [loading, key, &owner, cancelled = std::move(cancelled)] {
        loading->onCancel.unsubscribe(key);
        owner.endLifeTokens();
        cancelled();
    });
}

void LoadingDialog::stopListening(engine::GameObject* dialog, const void* key) {
    if (auto* loading = dialog ? dialog->getComponent<LoadingDialog>() : nullptr) loading->onCancel.unsubscribe(key);
}
