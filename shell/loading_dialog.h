#pragma once
// The loading wait itself. A wait up for more than a few seconds offers
// btnCancelWait: whoever waits under the dialog drops its requests (their
// answers are never heard) and the dialog closes, so a hung server never holds
// the screen.
#include <functional>

#include "engine/core/event.h"
#include "engine/core/object.h"

class LoadingDialog : public engine::Component {
public:
    static constexpr float kOfferCancelAfterSeconds = 4;

    engine::GameObject* btnCancelWait = nullptr;
    MERGEROAD_REQUIRES(btnCancelWait)
    // Raised by btnCancelWait, before the dialog closes.
    engine::Event<> onCancel;

    void onEnable() override;
    void update() override;
    // btnCancelWait.
    void cancelWait();

    // `owner` waits under `dialog` (any object; only a loading wait offers the
    // cancel): when the player ends the wait, `owner`'s requests are dropped
    // and `cancelled` runs. Listening again under the same key replaces it.
    static void listen(engine::GameObject* dialog, const void* key, engine::Component& owner,
                       std::function<void()> cancelled);
    static void stopListening(engine::GameObject* dialog, const void* key);

private:
    float shownFor_ = 0;
};
