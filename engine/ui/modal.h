#pragma once
// Marks an overlay as modal: while its object is active, the keyboard reaches
// only widgets inside it (the pointer is kept from what lies beneath by the
// overlay's own backdrop, a raycast target). Escape presses the newest modal's
// `cancel` (its close button), when it has one.
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/interactable.h"

namespace engine {

class Modal : public Component {
public:
    Interactable* cancel = nullptr;

    void onEnable() override;
    void onDisable() override;

    // Whether keyboard input for `widget` is held back by an active modal of its world.
    static bool blocks(const Component& widget);
    // The newest active modal of the world, or nullptr.
    static Modal* top(const World& world);

private:
    static std::vector<Modal*>& active();
};

}  // namespace engine
