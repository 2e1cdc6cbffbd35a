#pragma once
// Pictures drawn by code, known by name. A picture is a list of filled convex
// shapes in the sprite's box: x from the left edge (0) to the right (1), y from
// the top edge (0) to the bottom (1). Renderers multiply each shape's colour by
// the sprite's tint, so white parts take the tint entirely; untinted shapes
// keep their colour and take only the sprite's alpha (highlights, outlines).
#include <map>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/label.h"

namespace engine {

struct Shape {
    enum class Kind { RoundRect, Ellipse, Polygon };
    Kind kind = Kind::RoundRect;
    float x = 0, y = 0, w = 1, h = 1;  // the shape's box within the sprite's box
    float radius = 0;                  // corners, as a share of the box's shorter side (0.5: a pill)
    Color color{};
    std::vector<Vec2> points;  // Polygon: convex, in the sprite's box
    bool tinted = true;

    static Shape roundRect(float x, float y, float w, float h, float radius, Color c) {
        return {Kind::RoundRect, x, y, w, h, radius, c, {}, true};
    }
    static Shape ellipse(float x, float y, float w, float h, Color c) {
        return {Kind::Ellipse, x, y, w, h, 0, c, {}, true};
    }
    static Shape polygon(std::vector<Vec2> pts, Color c) {
        return {Kind::Polygon, 0, 0, 1, 1, 0, c, std::move(pts), true};
    }
    Shape untinted() const {
        Shape s = *this;
        s.tinted = false;
        return s;
    }
};

struct Picture {
    std::vector<Shape> shapes;
};

class SpriteRegistry {
public:
    void define(const std::string& name, Picture picture) { pictures_[name] = std::move(picture); }
    // Nothing for an unknown name: renderers then draw a plain tinted box.
    const Picture* find(const std::string& name) const {
        auto it = pictures_.find(name);
        return it == pictures_.end() ? nullptr : &it->second;
    }
    std::size_t size() const { return pictures_.size(); }

private:
    std::map<std::string, Picture> pictures_;
};

}  // namespace engine
