#pragma once
// The four control points of one road curve, kept with the road object for
// editing tools; the game itself drives on the road's BezierPathComponent.
#include <array>

#include "engine/core/object.h"

class Route : public engine::Component {
public:
    std::array<engine::GameObject*, 4> controlPoints{};
    engine::Vec2 gizmosPosition{};
};
