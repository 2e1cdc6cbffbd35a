#pragma once
// Drives its object round the road's looping path at a fixed speed.
#include "engine/core/object.h"

namespace engine {
class BezierPath;
}

class RouteFollow : public engine::Component {
public:
    const engine::BezierPath* roadPath = nullptr;
    float speed = 5;              // world units per second
    float distanceTravelled = 0;  // along the path

    void start() override;
    void update() override;
};
