#pragma once
// A text on screen or in the world.
#include <string>

#include "engine/core/object.h"

namespace engine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    // From 0xRRGGBB and an alpha.
    static Color hex(unsigned rgb, float alpha = 1) {
        return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                static_cast<float>(rgb & 0xff) / 255.0f, alpha};
    }
};

enum class TextAlign { Left, Center, Right };

// The font size is in points at the reference scale of 50 points per world
// unit (a 450-point-wide screen showing 9 units); it follows the transform's scale.
class Label : public Component {
public:
    std::string text;
    Color color{};
    float fontSize = 24;
    bool bold = false;
    TextAlign alignment = TextAlign::Center;  // which end of the text sits at the object's position
    float wrapWidth = 0;                      // world units; 0 keeps the text on one line
    float maxWidth = 0;                       // world units; a longer line ends in "…" (0: no limit)
    bool oneLine = false;    // a larger text size shrinks it to its room rather than wrapping it (a title)
    bool fixedSize = false;  // drawn at its own size whatever the text size: a number inside a badge picture
    int sortingOrder = 0;
};

}  // namespace engine
