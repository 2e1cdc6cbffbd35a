#pragma once
// Marks an overlay as modal: while its object is active, the keyboard reaches
// only widgets inside it (the pointer is kept from what lies beneath by the
// overlay's own backdrop, a raycast target).
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Modal : public Component {
public:
    void onEnable() override;
    void onDisable() override;

    // Whether keyboard input for `widget` is held back by an active modal of its world.
    static bool blocks(const Component& widget);

private:
    static std::vector<Modal*>& active();
};

}  // namespace engine
