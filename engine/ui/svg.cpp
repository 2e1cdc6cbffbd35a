/*
 * Turns a list of draw items into the text of one SVG document. Each picture item becomes a group
 * whose matrix maps the unit box onto the screen, and the shapes inside are written in unit-box
 * coordinates. Colours are multiplied by the item's tint before they reach the element writer, so
 * the output holds only final fills. Elements follow the order of the list, and SVG paints later
 * elements over earlier ones, so that order is the stacking order.
 */
#include "engine/ui/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {
namespace {

std::string num(float v) {
    char text[32];
    // Four significant digits, so 0.33333 is written as 0.3333. Anything within a millionth of
    // zero becomes a plain 0, which also avoids "-0".
    std::snprintf(text, sizeof text, "%.4g", std::fabs(v) < 1e-6f ? 0.0f : v);
    return text;
}

// The clamp keeps each channel within two hex digits: 0.5 gives 127.5, rounded to 128 (80 in hex),
// and 1.7 gives ff.
int channel(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

std::string paint(Color c) {
    char text[80];
    std::snprintf(text, sizeof text, "fill=\"#%02x%02x%02x\"", channel(c.r), channel(c.g), channel(c.b));
    std::string out = text;
    // SVG fills are opaque by default, so the attribute is needed only below full alpha.
    if (c.a < 1) out += " fill-opacity=\"" + num(std::clamp(c.a, 0.0f, 1.0f)) + "\"";
    return out;
}

// One shape in the sprite's box (0..1 on both axes); the group's matrix puts
// the box on the screen. Corner radii are a share of the shorter side in
// pixels, as the renderers round them, so they come out round on a stretched box.
std::string shapeElement(const Shape& s, float widthPx, float heightPx, Color c) {
    const std::string fill = paint(c);
    switch (s.kind) {
        case Shape::Kind::Polygon: {
            std::string points;
            for (const Vec2& p : s.points) {
                if (!points.empty()) points += ' ';
                points += num(p.x);
                points += ',';
                points += num(p.y);
            }
            return "<polygon points=\"" + points + "\" " + fill + "/>";
        }
        case Shape::Kind::Ellipse:
            return "<ellipse cx=\"" + num(s.x + s.w / 2) + "\" cy=\"" + num(s.y + s.h / 2) + "\" rx=\"" +
                   num(std::fabs(s.w) / 2) + "\" ry=\"" + num(std::fabs(s.h) / 2) + "\" " + fill + "/>";
        case Shape::Kind::RoundRect: {
            // A negative width or height is allowed here but not in an SVG rect, so the box is
            // turned to start at its smaller edge.
            const float x = std::min(s.x, s.x + s.w), y = std::min(s.y, s.y + s.h);
            const float w = std::fabs(s.w), h = std::fabs(s.h);
            // Worked in pixels, then divided by each axis: radius 0.25 on a full box of 200 by 100
            // pixels is 25 pixels, written as rx 0.125 and ry 0.25, which the matrix stretches
            // back to 25 both ways.
            const float r = std::clamp(s.radius, 0.0f, 0.5f) * std::min(w * widthPx, h * heightPx);
            std::string out =
                "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" + num(h) + "\"";
            if (r > 0 && widthPx > 0 && heightPx > 0)
                out += " rx=\"" + num(r / widthPx) + "\" ry=\"" + num(r / heightPx) + "\"";
            return out + " " + fill + "/>";
        }
    }
    return {};
}

}  // namespace

std::string drawListToSvg(const std::vector<DrawItem>& items, const SpriteRegistry& sprites, int width, int height,
                          Color background) {
    static const Picture plain{{Shape::roundRect(0, 0, 1, 1, 0, {})}};
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                      std::to_string(width) + " " + std::to_string(height) + "\">\n";
    if (background.a > 0)
        svg += "<rect width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" " +
               paint(background) + "/>\n";
    for (const DrawItem& item : items) {
        if (item.kind != DrawItem::Kind::Picture) continue;
        const Picture* pic = sprites.find(item.name);
        if (!pic) pic = &plain;
        // Box (u, v) to screen: centre + axisX (u - 0.5) + axisY (v - 0.5).
        const Vec2 origin{item.center.x - (item.axisX.x + item.axisY.x) / 2,
                          item.center.y - (item.axisX.y + item.axisY.y) / 2};
        // SVG takes the matrix column by column: axisX, axisY, then the origin. With centre (100,
        // 50) and axes (40, 0) and (0, 20), the origin is (80, 40) and the box's far corner lands
        // on (120, 60).
        svg += "<g transform=\"matrix(" + num(item.axisX.x) + " " + num(item.axisX.y) + " " + num(item.axisY.x) + " " +
               num(item.axisY.y) + " " + num(origin.x) + " " + num(origin.y) + ")\">\n";
        // Axis lengths give the box's size in pixels even when it is rotated.
        const float wPx = std::hypot(item.axisX.x, item.axisX.y), hPx = std::hypot(item.axisY.x, item.axisY.y);
        for (const Shape& shape : pic->shapes) {
            const Color tint = shape.tinted ? item.color : Color{1, 1, 1, item.color.a};
            const Color c{shape.color.r * tint.r, shape.color.g * tint.g, shape.color.b * tint.b,
                          shape.color.a * tint.a};
            svg += shapeElement(shape, wPx, hPx, c) + "\n";
        }
        svg += "</g>\n";
    }
    return svg + "</svg>\n";
}

}  // namespace engine
