#pragma once
// A label counter that goes up by 3 every frame.
#include <cstdint>

#include "engine/core/object.h"

namespace engine {
class Label;
}

class Trailer : public engine::Component {
public:
    engine::Label* lblDEder = nullptr;
    MERGEROAD_REQUIRES(lblDEder)
    std::int32_t count = 20;

    void update() override;
};
