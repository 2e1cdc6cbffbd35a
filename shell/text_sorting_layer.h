#pragma once
// Puts the text (or picture) on its object into a named drawing layer and an
// order within it, so that it draws above or below the board's sprites.
#include <cstdint>
#include <string>

#include "engine/core/object.h"

class TextSortingLayer : public engine::Component {
public:
    std::string layerName;
    std::int32_t sortingOrder = 0;

    void onEnable() override;
};
