#pragma once
// A handle the player can press, click and drag. While dragging, an optional
// copy of the object's pictures follows the pointer above everything else.
#include "engine/core/event.h"
#include "engine/core/world.h"
#include "engine/ui/interactable.h"

namespace engine {

class DragDropItem : public Interactable {
public:
    bool cloneOnDrag = false;  // drag a copy; the object itself stays put
    // Builds the drag copy instead of the picture-only one (a copy that needs
    // components of its own); set, it implies cloneOnDrag.
    World::Template copyBuilder;
    static constexpr int kDragLayer = 1000;

    Event<const PointerEvent&> onPress;
    Event<const PointerEvent&> onRelease;
    Event<const PointerEvent&> onClick;
    Event<const PointerEvent&> onDragStart;
    Event<const PointerEvent&> onDrag;
    Event<const PointerEvent&> onDragEnd;

    bool dragging() const { return dragging_; }
    GameObject* dragCopy() const { return copy_; }

    void handlePress(const PointerEvent& e) override;
    void handleRelease(const PointerEvent& e) override;
    void handleClick(const PointerEvent& e) override;
    bool draggable() const override { return interactable; }
    void handleDragStart(const PointerEvent& e) override;
    void handleDrag(const PointerEvent& e) override;
    void handleDragEnd(const PointerEvent& e) override;
    void onDisable() override;

private:
    void dropCopy();
    void follow(const PointerEvent& e);
    bool dragging_ = false;
    GameObject* copy_ = nullptr;
    Vec3 grab_{};  // object position minus the pointer at the drag's start
};

// A picture-only copy of `source` and its active descendants (sprites and
// labels), placed as a root object at the source's world place.
GameObject& copyVisuals(GameObject& source, const std::string& name);

}  // namespace engine
