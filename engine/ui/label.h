#pragma once
// A text on screen or in the world.
#include <string>

#include "engine/core/object.h"

namespace engine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

class Label : public Component {
public:
    std::string text;
    Color color{};
    float fontSize = 24;
    bool bold = false;
};

}  // namespace engine
