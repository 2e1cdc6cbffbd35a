#pragma once
// Lays its active children out in rows, in sibling order.
#include "engine/core/object.h"

namespace engine {

class GridLayout : public Component {
public:
    int columns = 1;
    Vec2 cellSize{1, 1};  // local units between neighbouring cells; y grows downwards

    void reposition() {
        int i = 0;
        for (const auto& child : gameObject().children()) {
            if (!child->activeSelf()) continue;
            const float z = child->transform().localPosition.z;
            child->transform().localPosition = {static_cast<float>(i % columns) * cellSize.x,
                                                -static_cast<float>(i / columns) * cellSize.y, z};
            ++i;
        }
    }
    void start() override { reposition(); }
};

}  // namespace engine
