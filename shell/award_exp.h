#pragma once
// The floating experience number over a merged car. It removes itself when
// its rise has ended.
#include <cstdint>

#include "engine/core/object.h"

namespace engine {
class Label;
}

class AwardExp : public engine::Component {
public:
    engine::Label* lblAmount = nullptr;
    MERGEROAD_REQUIRES(lblAmount)

    void awake() override;
    void showExpAnimation(std::int32_t exp);
    void destroy();
};
