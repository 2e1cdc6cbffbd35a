#pragma once
// Lays its children out in sibling order, row by row from the top left, in
// cells of a fixed size. Relayout happens on demand: reposition(), or
// repositionNow, which the next update honours.
#include "engine/core/object.h"

namespace engine {

class Grid : public Component {
public:
    Vec2 cellSize{1, 1};       // world units between cell centres
    int maxPerLine = 0;        // cells per row; 0 puts every child on one row
    bool hideInactive = true;  // inactive children take no cell
    bool centered = true;      // the block of cells is centred on the object
    bool repositionNow = false;

    void reposition();
    void update() override;
};

}  // namespace engine
