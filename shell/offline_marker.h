#pragma once
// The top bar's "offline" marker: shown while a cloud save waits for the
// network, hidden again once one lands.
#include "engine/core/object.h"

class OfflineMarker : public engine::Component {
public:
    engine::GameObject* marker = nullptr;  // the picture shown while offline
    MERGEROAD_REQUIRES(marker)

    void update() override;
};
