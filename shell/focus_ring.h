#pragma once
// The ring round the control the keyboard has reached (Tab), so that a player
// without a pointer sees where Enter will press. It follows the control every
// frame and hides when no control holds the keyboard's focus.
#include "engine/core/object.h"

namespace engine {
class Sprite;
}

class FocusRing : public engine::Component {
public:
    engine::Sprite* ring = nullptr;
    MERGEROAD_REQUIRES(ring)
    float margin = 0.12f;  // world units round the control's hit area

    void update() override;
};
