#pragma once
// One leaderboard row: rank, name and DEder; the player's own row is lit.
#include <cstdint>
#include <string>

#include "engine/core/object.h"

namespace engine {
class Label;
}

class RowTopDEder : public engine::Component {
public:
    engine::Label* lblName = nullptr;
    engine::Label* lblDEderAmount = nullptr;
    engine::Label* lblNo = nullptr;
    engine::GameObject* highlight = nullptr;  // shown behind the player's own row
    MERGEROAD_REQUIRES(lblName, lblDEderAmount, lblNo, highlight)

    void setData(std::int32_t stt, const std::string& name, float deder);
    void setOwn(bool own);
};
