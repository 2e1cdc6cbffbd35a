#pragma once
// A clickable widget. Input delivers clicks to the topmost interactable one;
// while pressed, the sprite on the same object is drawn a little darker.
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/interactable.h"
#include "engine/ui/label.h"

namespace engine {

class Button : public Interactable {
public:
    Color defaultColor{};
    std::vector<std::function<void()>> onClick;

    void click() {
        if (!interactable) return;
        auto handlers = onClick;
        for (auto& h : handlers) h();
    }

    void handlePress(const PointerEvent&) override;
    void handleRelease(const PointerEvent&) override;
    void handleClick(const PointerEvent&) override {
        if (interactable && world().clickFeedback) world().clickFeedback();
        click();
    }
    bool pressableByKey() const override { return true; }
    void handleKeyPress() override { handleClick({}); }

private:
    std::optional<Color> unpressed_;
    Color pressedColor_{};
};

// An on/off switch; a click flips it. The checkmark object shows the value.
class Toggle : public Interactable {
public:
    bool isOn = false;
    GameObject* checkmark = nullptr;
    Event<bool> onValueChanged;

    // Sets the value; the change event is raised only when it changes.
    void set(bool on, bool notify = true);
    void handleClick(const PointerEvent&) override {
        if (!interactable) return;
        if (world().clickFeedback) world().clickFeedback();
        set(!isOn);
    }
    bool pressableByKey() const override { return true; }
    void handleKeyPress() override { handleClick({}); }
    void onEnable() override { showCheckmark(); }

private:
    void showCheckmark();
};

}  // namespace engine
