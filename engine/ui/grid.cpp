/*
 * Places the children that count as cells in rows, changing x and y but leaving their depth alone.
 */
#include "engine/ui/grid.h"

#include <algorithm>
#include <vector>

namespace engine {

void Grid::reposition() {
    repositionNow = false;
    std::vector<GameObject*> cells;
    for (const auto& child : gameObject().children())
        if (!hideInactive || child->activeSelf()) cells.push_back(child.get());
    // Also keeps perLine from being zero in the divisions below.
    if (cells.empty()) return;
    const int n = static_cast<int>(cells.size());
    const int perLine = maxPerLine > 0 ? std::min(maxPerLine, n) : n;
    // Rounds up: 7 cells at 3 per line make (7 + 2) / 3 = 3 lines.
    const int lines = (n + perLine - 1) / perLine;
    // Three cells of width 2 start at x -2.
    const float x0 = centered ? -(static_cast<float>(perLine) - 1) * cellSize.x / 2 : 0;
    const float y0 = centered ? (static_cast<float>(lines) - 1) * cellSize.y / 2 : 0;
    for (int i = 0; i < n; ++i) {
        auto& p = cells[static_cast<std::size_t>(i)]->transform().localPosition;
        p.x = x0 + static_cast<float>(i % perLine) * cellSize.x;
        p.y = y0 - static_cast<float>(i / perLine) * cellSize.y;
    }
}

void Grid::update() {
    if (repositionNow) reposition();
}

}  // namespace engine
