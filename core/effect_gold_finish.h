#pragma once
// A short "amount k" text that removes itself.
#include <cstdint>

#include "engine/core/object.h"

class EffectGoldFinish : public engine::Component {
public:
    static constexpr float kLifetimeSeconds = 0.8f;

    engine::GameObject* goldText = nullptr;

    void start() override;
    void setGold(std::int32_t amount);
};
