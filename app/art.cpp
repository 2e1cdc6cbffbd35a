#include "app/art.h"

#include <cmath>
#include <string>

#include "app/palette.h"

using engine::Color;
using engine::Picture;
using engine::Shape;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265f;
const Color kWhite{1, 1, 1, 1};
const Color kShadow{0, 0, 0, 0.22f};
const Color kShine{1, 1, 1, 0.22f};

Color hsv(float h, float s, float v) {
    const float c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1)), m = v - c;
    float r = 0, g = 0, b = 0;
    if (h < 60)
        r = c, g = x;
    else if (h < 120)
        r = x, g = c;
    else if (h < 180)
        g = c, b = x;
    else if (h < 240)
        g = x, b = c;
    else if (h < 300)
        r = x, b = c;
    else
        r = c, b = x;
    return {r + m, g + m, b + m, 1};
}

// A tinted body with a soft shadow below and a shine on its upper part.
Picture raised(float radius) {
    return {{Shape::roundRect(0, 0.06f, 1, 0.94f, radius, kShadow).untinted(),
             Shape::roundRect(0, 0, 1, 0.94f, radius, kWhite),
             Shape::roundRect(0.04f, 0.05f, 0.92f, 0.4f, radius, kShine).untinted()}};
}

std::vector<Vec2> regular(float cx, float cy, float r, int n, float start) {
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) {
        const float a = start + 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
    }
    return pts;
}

// A bar rotated about the centre, as a polygon (for crosses and spokes).
Shape bar(float angleDeg, float length, float thickness, Color c) {
    const float a = angleDeg * kPi / 180, ca = std::cos(a), sa = std::sin(a);
    auto at = [&](float u, float v) { return Vec2{0.5f + u * ca - v * sa, 0.5f + u * sa + v * ca}; };
    return Shape::polygon({at(-length / 2, -thickness / 2), at(length / 2, -thickness / 2),
                           at(length / 2, thickness / 2), at(-length / 2, thickness / 2)},
                          c);
}

Picture car(int level) {
    // Hue walks the colour wheel with the level; every fifth level is darker.
    const float hue = std::fmod(static_cast<float>(level - 1) * 37.0f, 360.0f);
    const Color body = hsv(hue, 0.72f, level % 5 == 0 ? 0.72f : 0.95f);
    const Color roof = hsv(hue, 0.55f, 1.0f);
    const Color glass = Color::hex(0xCDEFFF);
    const Color tyre = Color::hex(0x2B2D42);
    const Color hub = Color::hex(0xC9CED6);
    Picture p;
    p.shapes.push_back(Shape::ellipse(0.08f, 0.80f, 0.84f, 0.14f, {0, 0, 0, 0.18f}).untinted());
    p.shapes.push_back(
        Shape::polygon({{0.26f, 0.50f}, {0.34f, 0.24f}, {0.68f, 0.24f}, {0.80f, 0.50f}}, roof).untinted());
    p.shapes.push_back(
        Shape::polygon({{0.33f, 0.48f}, {0.38f, 0.30f}, {0.50f, 0.30f}, {0.50f, 0.48f}}, glass).untinted());
    p.shapes.push_back(
        Shape::polygon({{0.54f, 0.48f}, {0.54f, 0.30f}, {0.65f, 0.30f}, {0.73f, 0.48f}}, glass).untinted());
    p.shapes.push_back(Shape::roundRect(0.06f, 0.46f, 0.88f, 0.30f, 0.35f, body).untinted());
    p.shapes.push_back(Shape::roundRect(0.10f, 0.49f, 0.8f, 0.08f, 0.5f, {1, 1, 1, 0.3f}).untinted());
    p.shapes.push_back(Shape::ellipse(0.86f, 0.55f, 0.07f, 0.07f, Color::hex(0xFFF3B0)).untinted());
    for (float x : {0.18f, 0.64f}) {
        p.shapes.push_back(Shape::ellipse(x, 0.64f, 0.2f, 0.2f, tyre).untinted());
        p.shapes.push_back(Shape::ellipse(x + 0.05f, 0.69f, 0.1f, 0.1f, hub).untinted());
    }
    return p;
}

}  // namespace

void defineGameArt(engine::SpriteRegistry& sprites) {
    sprites.define("rect", {{Shape::roundRect(0, 0, 1, 1, 0, kWhite)}});
    sprites.define("round", {{Shape::roundRect(0, 0, 1, 1, 0.22f, kWhite)}});
    sprites.define("panel", {{Shape::roundRect(0, 0, 1, 1, 0.06f, kWhite)}});
    sprites.define("pill", {{Shape::roundRect(0, 0, 1, 1, 0.5f, kWhite)}});
    sprites.define("circle", {{Shape::ellipse(0, 0, 1, 1, kWhite)}});
    sprites.define("button", raised(0.3f));
    sprites.define("button_pill", raised(0.5f));
    sprites.define("button_round",
                   {{Shape::ellipse(0, 0.06f, 1, 0.94f, kShadow).untinted(), Shape::ellipse(0, 0, 1, 0.94f, kWhite),
                     Shape::ellipse(0.18f, 0.06f, 0.64f, 0.36f, kShine).untinted()}});
    sprites.define("dialog_panel", {{Shape::roundRect(0, 0.015f, 1, 0.985f, 0.06f, kShadow).untinted(),
                                     Shape::roundRect(0, 0, 1, 0.985f, 0.06f, kWhite)}});
    sprites.define("slot", {{Shape::roundRect(0, 0, 1, 1, 0.18f, kWhite),
                             Shape::roundRect(0.06f, 0.06f, 0.88f, 0.88f, 0.16f, {1, 1, 1, 0.35f}).untinted()}});

    sprites.define("icon_coin",
                   {{Shape::ellipse(0, 0, 1, 1, Color::hex(0xF4A922)).untinted(),
                     Shape::ellipse(0.1f, 0.1f, 0.8f, 0.8f, palette::gold).untinted(),
                     Shape::roundRect(0.42f, 0.24f, 0.16f, 0.52f, 0.5f, Color::hex(0xF4A922)).untinted()}});
    sprites.define(
        "icon_diamond",
        {{Shape::polygon({{0.5f, 0.05f}, {0.95f, 0.4f}, {0.5f, 0.95f}, {0.05f, 0.4f}}, palette::diamond).untinted(),
          Shape::polygon({{0.5f, 0.05f}, {0.72f, 0.4f}, {0.5f, 0.95f}, {0.28f, 0.4f}}, Color::hex(0xB5EBFF))
              .untinted()}});
    Picture wheel;
    wheel.shapes.push_back(Shape::ellipse(0, 0, 1, 1, palette::white).untinted());
    const Color wedges[] = {palette::pink, palette::gold, palette::teal, palette::purple};
    for (int i = 0; i < 8; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / 8, a1 = 2 * kPi * static_cast<float>(i + 1) / 8;
        wheel.shapes.push_back(
            Shape::polygon({{0.5f, 0.5f},
                            {0.5f + 0.44f * std::cos(a0), 0.5f + 0.44f * std::sin(a0)},
                            {0.5f + 0.44f * std::cos((a0 + a1) / 2), 0.5f + 0.44f * std::sin((a0 + a1) / 2)},
                            {0.5f + 0.44f * std::cos(a1), 0.5f + 0.44f * std::sin(a1)}},
                           wedges[i % 4])
                .untinted());
    }
    wheel.shapes.push_back(Shape::ellipse(0.4f, 0.4f, 0.2f, 0.2f, palette::white).untinted());
    sprites.define("icon_wheel", wheel);
    sprites.define("icon_shop", {{Shape::polygon({{0.1f, 0.3f}, {0.9f, 0.3f}, {0.8f, 0.68f}, {0.22f, 0.68f}}, kWhite),
                                  Shape::roundRect(0.3f, 0.12f, 0.4f, 0.1f, 0.5f, kWhite),
                                  Shape::ellipse(0.25f, 0.74f, 0.16f, 0.16f, kWhite),
                                  Shape::ellipse(0.6f, 0.74f, 0.16f, 0.16f, kWhite)}});
    sprites.define("icon_trophy",
                   {{Shape::polygon({{0.2f, 0.1f}, {0.8f, 0.1f}, {0.72f, 0.45f}, {0.5f, 0.6f}, {0.28f, 0.45f}}, kWhite),
                     Shape::roundRect(0.44f, 0.55f, 0.12f, 0.22f, 0, kWhite),
                     Shape::roundRect(0.26f, 0.76f, 0.48f, 0.14f, 0.3f, kWhite)}});
    sprites.define("icon_person", {{Shape::ellipse(0.32f, 0.08f, 0.36f, 0.36f, kWhite),
                                    Shape::roundRect(0.14f, 0.5f, 0.72f, 0.42f, 0.5f, kWhite)}});
    sprites.define("icon_close", {{bar(45, 0.8f, 0.18f, kWhite), bar(-45, 0.8f, 0.18f, kWhite)}});
    sprites.define("icon_star", {{Shape::polygon(regular(0.5f, 0.55f, 0.46f, 5, -kPi / 2), kWhite),
                                  Shape::polygon(regular(0.5f, 0.55f, 0.22f, 5, kPi / 2), kWhite)}});
    Picture spinner;
    for (int i = 0; i < 8; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 8;
        const float x = 0.5f + 0.36f * std::cos(a), y = 0.5f + 0.36f * std::sin(a);
        spinner.shapes.push_back(
            Shape::ellipse(x - 0.09f, y - 0.09f, 0.18f, 0.18f, {1, 1, 1, 0.25f + 0.75f * static_cast<float>(i) / 7}));
    }
    sprites.define("spinner", spinner);
    sprites.define("tree", {{Shape::ellipse(0.1f, 0.55f, 0.8f, 0.3f, {0, 0, 0, 0.15f}).untinted(),
                             Shape::ellipse(0.05f, 0.05f, 0.9f, 0.8f, palette::grassDark).untinted(),
                             Shape::ellipse(0.22f, 0.12f, 0.45f, 0.35f, {1, 1, 1, 0.18f}).untinted()}});
    sprites.define("road_entry",
                   {{Shape::roundRect(0, 0, 1, 1, 0.25f, kWhite),
                     Shape::polygon({{0.3f, 0.3f}, {0.72f, 0.5f}, {0.3f, 0.7f}}, palette::ink).untinted()}});
    for (int level = 1; level <= 30; ++level) sprites.define("xe_" + std::to_string(level), car(level));
}
