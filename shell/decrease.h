#pragma once
// A label counter that goes down by 2 every frame.
#include <cstdint>

#include "engine/core/object.h"

namespace engine {
class Label;
}

class Decrease : public engine::Component {
public:
    engine::Label* lblDEder = nullptr;
    MERGEROAD_REQUIRES(lblDEder)
    std::int32_t count = 1000;

    void update() override;
};
