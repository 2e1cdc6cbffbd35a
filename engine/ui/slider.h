#pragma once
// A horizontal slider from 0 to 1: a press anywhere on its track jumps there
// and a drag carries the value with the pointer. The fill sprite's fill
// amount and the handle's place along the track show the value.
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/interactable.h"

namespace engine {

class Sprite;

class Slider : public Interactable {
public:
    float value = 1;
    float trackWidth = 0;          // local units; 0 uses the hit rectangle's width
    Sprite* fill = nullptr;        // filled from the left up to the value
    GameObject* handle = nullptr;  // centred on the value along the track
    Event<float> onValueChanged;

    // Clamps to 0..1; the change event is raised only when the value changes.
    void set(float v, bool notify = true);

    bool draggable() const override { return interactable; }
    void handlePress(const PointerEvent& e) override { follow(e); }
    void handleDragStart(const PointerEvent& e) override { follow(e); }
    void handleDrag(const PointerEvent& e) override { follow(e); }
    void handleDragEnd(const PointerEvent& e) override { follow(e); }
    void onEnable() override { show(); }
    // Tab reaches a slider; Left and Right move it a twentieth of the track.
    bool pressableByKey() const override { return true; }
    bool handleStep(int direction) override {
        if (!interactable) return false;
        set(value + 0.05f * static_cast<float>(direction));
        return true;
    }

private:
    void follow(const PointerEvent& e);
    void show();
    float width() const { return trackWidth > 0 ? trackWidth : hitRectSize().x; }
};

}  // namespace engine
