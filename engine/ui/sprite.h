#pragma once
// A picture by name from the sprite registry, tinted, faded and optionally
// filled (level bars). Drawn in its layer, ordered by sortingOrder.
#include <string>

#include "engine/core/object.h"
#include "engine/ui/label.h"

namespace engine {

class Sprite : public Component {
public:
    std::string spriteName;
    Color color{};         // color.a is the alpha
    float fillAmount = 1;  // 0..1, horizontal fill from the left
    int sortingOrder = 0;
    Vec2 size{1, 1};             // world units before the transform's scale
    bool raycastTarget = false;  // catches the pointer so that widgets beneath do not get it

    float alpha() const { return color.a; }
    void setAlpha(float a) { color.a = a; }
};

}  // namespace engine
