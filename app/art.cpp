/*
 * Builds the game's pictures as lists of simple shapes and registers them by name in a sprite
 * registry. Coordinates are fractions of the sprite's box, with y growing downwards, and shapes
 * are listed from back to front, so the order of the calls decides what covers what. A shape
 * marked untinted keeps its own colour, the others follow the sprite's. defineGameArt registers
 * the shared shapes and icons, then calls defineBoardArt, which draws a side view and a road view
 * for levels 1 to 40; both views take their family and body colour from the level alone.
 */
#include "app/art.h"

#include <array>
#include <cmath>
#include <string>

#include "app/palette.h"

using engine::Color;
using engine::Picture;
using engine::Shape;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265f;
// White is the neutral colour for tinted shapes: the sprite's own colour shows through unchanged.
const Color kWhite{1, 1, 1, 1};
const Color kShadow{0, 0, 0, 0.22f};
const Color kShine{1, 1, 1, 0.22f};

// Hue in degrees from 0 to 360, s and v from 0 to 1. The hue is not wrapped here, so callers bring
// it into range first. Level 1 asks for (0, 0.45, 1): c = 0.45, x = 0, m = 0.55, which gives the
// pink (1, 0.55, 0.55).
Color hsv(float h, float s, float v) {
    const float c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1)), m = v - c;
    float r = 0, g = 0, b = 0;
    // Each 60-degree sector has one channel at full chroma c, one at the in-between x and one at
    // zero; m then lifts all three to the wanted brightness.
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
    // The shadow starts 0.06 lower than the body and has the same height, so only a thin strip of
    // it shows at the bottom. Shadow and shine are untinted: a button's colour changes the body
    // and leaves the lighting alone.
    return {{Shape::roundRect(0, 0.06f, 1, 0.94f, radius, kShadow).untinted(),
             Shape::roundRect(0, 0, 1, 0.94f, radius, kWhite),
             Shape::roundRect(0.04f, 0.05f, 0.92f, 0.4f, radius, kShine).untinted()}};
}

// The corners of a regular n-gon, starting at angle `start` in radians. Because y grows downwards,
// -kPi / 2 puts the first corner at the top and the rest follow clockwise. The first corner is not
// repeated at the end.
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
    // Takes a point in the bar's own axes, u along it and v across it, turns it by the angle and
    // moves it to the box's centre (0.5, 0.5). The bar therefore reaches length / 2 to both sides
    // of the centre.
    auto at = [&](float u, float v) { return Vec2{0.5f + u * ca - v * sa, 0.5f + u * sa + v * ca}; };
    return Shape::polygon({at(-length / 2, -thickness / 2), at(length / 2, -thickness / 2),
                           at(length / 2, thickness / 2), at(-length / 2, thickness / 2)},
                          c);
}

// A straight stroke from a to b, `thickness` wide, as a polygon (for ticks).
Shape stroke(Vec2 a, Vec2 b, float thickness, Color c) {
    // a and b must differ, since everything below divides by the length between them.
    const float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    // (nx, ny) is the stroke's normal, half a thickness long. For the tick's first stroke, from
    // (0.24, 0.52) to (0.43, 0.71) at 0.15 thick, it is about (-0.053, 0.053).
    const float nx = -dy / len * thickness / 2, ny = dx / len * thickness / 2;
    // Each end reaches half a thickness further, so that two strokes meet without a notch.
    const float ex = dx / len * thickness / 2, ey = dy / len * thickness / 2;
    return Shape::polygon({{a.x - ex + nx, a.y - ey + ny},
                           {b.x + ex + nx, b.y + ey + ny},
                           {b.x + ex - nx, b.y + ey - ny},
                           {a.x - ex - nx, a.y - ey - ny}},
                          c)
        .untinted();
}

// ---- the cars ----

// Level 1 to 40: the body family changes every five levels (31 to 40, the VIP
// cars, are one gold family), the colour with every level.
int familyOf(int level) { return level > 30 ? 6 : (level - 1) / 5; }

// Alpha stays as it is. A factor above 1 can push a channel past 1, so car() clamps the roof
// colour it makes this way.
Color shaded(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Seven-segment digits in the box (x, y, w, h): crisp at any size.
void addNumber(Picture& p, int value, float x, float y, float w, float h, Color c) {
    // Bit number seg of a digit's entry switches on bars[seg], so the table and the order of the
    // bars below belong together.
    static constexpr unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // The value must not be negative: a minus sign has no entry in the segment table.
    const std::string digits = std::to_string(value);
    const float gap = w * 0.12f;
    // The gaps come off the width first and the digits share the rest. Two digits have one gap of
    // 0.12 w and are 0.44 w wide each.
    const float dw = (w - gap * static_cast<float>(digits.size() - 1)) / static_cast<float>(digits.size());
    const float t = std::min(dw, h) * 0.22f;  // stroke
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const unsigned char on = kSegments[digits[i] - '0'];
        const float x0 = x + static_cast<float>(i) * (dw + gap), x1 = x0 + dw, ym = y + h / 2, y1 = y + h;
        // Left, top, right and bottom edge of each bar, in the order top, upper right, lower
        // right, bottom, lower left, upper left, middle. The upright bars run half a stroke past
        // the middle line, so they join the middle bar without a gap.
        const float bars[7][4] = {{x0, y, x1, y + t},
                                  {x1 - t, y, x1, ym + t / 2},
                                  {x1 - t, ym - t / 2, x1, y1},
                                  {x0, y1 - t, x1, y1},
                                  {x0, ym - t / 2, x0 + t, y1},
                                  {x0, y, x0 + t, ym + t / 2},
                                  {x0, ym - t / 2, x1, ym + t / 2}};
        for (int seg = 0; seg < 7; ++seg)
            if (on & (1u << seg)) {
                const auto& b = bars[seg];
                // The edges become a position and a size here, as roundRect takes width and
                // height.
                p.shapes.push_back(Shape::roundRect(b[0], b[1], b[2] - b[0], b[3] - b[1], 0.3f, c).untinted());
            }
    }
}

// A round badge with the level; (cx, cy) its centre, r its radius across the
// box's width; `aspect` is the sprite's width over its height.
void addBadge(Picture& p, int level, float cx, float cy, float r, float aspect, Color fill) {
    // Stretching the vertical radius by the aspect makes the badge round on screen: r = 0.125 at 3
    // : 2 gives ry = 0.1875, and 0.125 * 3 equals 0.1875 * 2.
    const float rx = r, ry = r * aspect;
    p.shapes.push_back(Shape::ellipse(cx - rx, cy - ry, 2 * rx, 2 * ry, kWhite).untinted());
    // At 0.8 of the size, this fill leaves the white ellipse behind it showing as a ring.
    p.shapes.push_back(Shape::ellipse(cx - rx * 0.8f, cy - ry * 0.8f, 1.6f * rx, 1.6f * ry, fill).untinted());
    const float digits = level >= 10 ? 2.0f : 1.0f;
    // Dividing by the aspect turns a height into a fraction of the width, so a digit is 0.55 times
    // as wide as it is high on screen. With r = 0.125 and aspect 1.5, h is about 0.178 and two
    // digits take about 0.131, just under the limit of 1.05 rx that keeps them inside the badge.
    const float h = ry * 0.95f, w = std::min(rx * 1.05f, h / aspect * 0.55f * digits);
    addNumber(p, level, cx - w / 2, cy - h / 2, w, h, kWhite);
}

// The side view's measurements for one body type, in fractions of the sprite. `cabin` may be
// empty, as for the van, and car() then draws no cabin. `wheelR` is a fraction of the width, and
// `wheelX` holds the wheels' centres.
struct Family {
    std::array<float, 5> body;  // left, right, top, height, corner radius
    std::vector<Vec2> cabin;    // convex, over the body
    std::vector<std::vector<Vec2>> windows;
    float wheelR;
    std::array<float, 2> wheelX;
};

// f must be 0 to 6, the range familyOf gives for valid levels: 1 to 5 are family 0, 26 to 30
// family 5, and everything above 30 family 6. The table is built on the first call and lives until
// the program ends, so the reference stays valid.
const Family& family(int f) {
    static const Family families[7] = {
        // hatchback: short and tall, the roof running to the back
        {{0.12f, 0.88f, 0.46f, 0.28f, 0.40f},
         {{0.13f, 0.50f}, {0.17f, 0.17f}, {0.58f, 0.17f}, {0.80f, 0.50f}},
         {{{0.20f, 0.46f}, {0.22f, 0.24f}, {0.40f, 0.24f}, {0.40f, 0.46f}},
          {{0.44f, 0.46f}, {0.44f, 0.24f}, {0.56f, 0.24f}, {0.72f, 0.46f}}},
         0.105f,
         {0.29f, 0.71f}},
        // saloon: long and low, the cabin in the middle
        {{0.03f, 0.97f, 0.48f, 0.26f, 0.35f},
         {{0.22f, 0.52f}, {0.34f, 0.25f}, {0.64f, 0.25f}, {0.78f, 0.52f}},
         {{{0.31f, 0.49f}, {0.38f, 0.31f}, {0.49f, 0.31f}, {0.49f, 0.49f}},
          {{0.53f, 0.49f}, {0.53f, 0.31f}, {0.62f, 0.31f}, {0.71f, 0.49f}}},
         0.1f,
         {0.22f, 0.78f}},
        // pick-up: the cab at the front, an open bed behind
        {{0.03f, 0.97f, 0.44f, 0.30f, 0.18f},
         {{0.46f, 0.48f}, {0.50f, 0.16f}, {0.70f, 0.16f}, {0.84f, 0.48f}},
         {{{0.55f, 0.44f}, {0.57f, 0.23f}, {0.68f, 0.23f}, {0.77f, 0.44f}}},
         0.12f,
         {0.22f, 0.76f}},
        // sports car: low, a fastback set well back on a long bonnet
        {{0.02f, 0.98f, 0.52f, 0.22f, 0.50f},
         {{0.14f, 0.55f}, {0.40f, 0.33f}, {0.54f, 0.33f}, {0.70f, 0.55f}},
         {{{0.30f, 0.52f}, {0.42f, 0.38f}, {0.52f, 0.38f}, {0.61f, 0.52f}}},
         0.095f,
         {0.21f, 0.79f}},
        // van: one tall box
        {{0.05f, 0.95f, 0.18f, 0.56f, 0.16f},
         {},
         {{{0.10f, 0.24f}, {0.30f, 0.24f}, {0.30f, 0.42f}, {0.10f, 0.42f}},
          {{0.34f, 0.24f}, {0.56f, 0.24f}, {0.56f, 0.42f}, {0.34f, 0.42f}},
          {{0.60f, 0.24f}, {0.78f, 0.24f}, {0.90f, 0.42f}, {0.60f, 0.42f}}},
         0.105f,
         {0.25f, 0.74f}},
        // racer: a flat wedge with a small cockpit
        {{0.02f, 0.98f, 0.54f, 0.20f, 0.50f},
         {{0.38f, 0.57f}, {0.47f, 0.36f}, {0.60f, 0.36f}, {0.68f, 0.57f}},
         {{{0.47f, 0.55f}, {0.51f, 0.41f}, {0.59f, 0.41f}, {0.63f, 0.55f}}},
         0.115f,
         {0.20f, 0.80f}},
        // limousine: long cabin, three windows
        {{0.01f, 0.99f, 0.48f, 0.26f, 0.30f},
         {{0.16f, 0.51f}, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.84f, 0.51f}},
         {{{0.24f, 0.48f}, {0.29f, 0.31f}, {0.41f, 0.31f}, {0.41f, 0.48f}},
          {{0.44f, 0.48f}, {0.44f, 0.31f}, {0.57f, 0.31f}, {0.57f, 0.48f}},
          {{0.60f, 0.48f}, {0.60f, 0.31f}, {0.71f, 0.31f}, {0.77f, 0.48f}}},
         0.1f,
         {0.19f, 0.81f}},
    };
    return families[f];
}

// Side view, facing right, for a 3 : 2 sprite.
Picture car(int level) {
    const int f = familyOf(level);
    const Family& fam = family(f);
    // The second value is the right edge and not a width, which is why the shapes below use x1 -
    // x0.
    const auto [x0, x1, top, height, radius] = fam.body;
    const Color body = carBodyColour(level);
    const Color roof = shaded(body, 1.1f);
    const Color dark = shaded(body, 0.7f);
    const Color glass = Color::hex(0xCDEFFF);
    const Color tyre = Color::hex(0x2B2D42);
    const Color hub = Color::hex(0xC9CED6);
    Picture p;
    auto add = [&](Shape s) { p.shapes.push_back(s); };
    // The ground shadow comes first so that the wheels stand on it; the lowest point of every
    // family's wheels falls between its top at 0.80 and its bottom at 0.94.
    add(Shape::ellipse(0.06f, 0.80f, 0.88f, 0.14f, {0, 0, 0, 0.2f}));
    // Light body colours go past 1 when brightened: level 1 has red 1.0, which becomes 1.1 and is
    // held at 1.
    if (!fam.cabin.empty())
        add(Shape::polygon(fam.cabin, {std::min(1.0f, roof.r), std::min(1.0f, roof.g), std::min(1.0f, roof.b), 1}));
    // Each cabin reaches a little below the body's top edge (0.50 against 0.46 on the hatchback),
    // so the body drawn over it hides the seam.
    add(Shape::roundRect(x0, top, x1 - x0, height, radius, body));
    // The windows have to follow the body: the van's lie wholly within it and would vanish
    // underneath.
    for (const auto& w : fam.windows) add(Shape::polygon(w, glass));
    // A shine along the body and a sill below it.
    add(Shape::roundRect(x0 + 0.05f, top + 0.03f, x1 - x0 - 0.1f, 0.06f, 0.5f, {1, 1, 1, 0.35f}));
    // The sill ends 0.01 above the body's lower edge. On the hatchback it runs from 0.68 to 0.73,
    // with the body ending at 0.74.
    add(Shape::roundRect(x0 + 0.04f, top + height - 0.06f, x1 - x0 - 0.08f, 0.05f, 0.5f, dark));
    if (f == 2) add(Shape::roundRect(0.05f, 0.38f, 0.40f, 0.08f, 0.3f, dark));  // the bed's rail
    if (f == 5) {                                                               // the wing
        add(Shape::roundRect(0.02f, 0.42f, 0.18f, 0.06f, 0.3f, dark));
        add(Shape::roundRect(0.09f, 0.45f, 0.04f, 0.11f, 0, dark));
    }
    if (f == 6)  // the VIP car's chrome line
        add(Shape::roundRect(x0 + 0.06f, top + 0.12f, x1 - x0 - 0.12f, 0.035f, 0.5f, Color::hex(0xFFF6D5)));
    add(Shape::ellipse(x1 - 0.07f, top + 0.06f, 0.06f, 0.07f, Color::hex(0xFFF3B0)));  // headlight
    add(Shape::ellipse(x0 + 0.01f, top + 0.06f, 0.04f, 0.06f, Color::hex(0xFF6B6B)));  // tail light
    // The radius is measured across the width, so the height needs the factor 1.5: 0.105 becomes
    // 0.1575.
    const float r = fam.wheelR, ry = r * 1.5f;                                         // round on a 3 : 2 sprite
    for (float x : fam.wheelX) {
        add(Shape::ellipse(x - r, 0.74f - ry, 2 * r, 2 * ry, tyre));
        // The hub has half the tyre's size around the same centre, hence a full width of r and a
        // height of ry.
        add(Shape::ellipse(x - r * 0.5f, 0.74f - ry * 0.5f, r, ry, hub));
    }
    // The badge comes after the bodywork and wheels, so nothing covers the number. addBadge marks
    // its shapes untinted; the loop below overrides that, and the badge greys together with the
    // car.
    addBadge(p, level, 0.135f, 0.2f, 0.125f, 1.5f, level > 30 ? palette::ink : dark);
    // Every shape takes the tint: white shows the car as it is, grey greys it all.
    for (auto& s : p.shapes) s.tinted = true;
    return p;
}

// Seen from above, pointing along +x, for the road (a 1.7 : 1 sprite).
Picture roadCar(int level) {
    const int f = familyOf(level);
    const Color body = carBodyColour(level);
    const Color dark = shaded(body, 0.72f);
    const Color glass = Color::hex(0xCDEFFF);
    const Color tyre = Color::hex(0x2B2D42);
    // The length grows with the family from 0.78 to 0.96. The longest car starts at x0 = 0.02, and
    // its shadow, shifted by another 0.02, ends exactly at the box's right edge.
    const float len = 0.78f + 0.03f * static_cast<float>(std::min(f, 6));
    const float x0 = (1 - len) / 2, x1 = x0 + len;
    Picture p;
    auto add = [&](Shape s) { p.shapes.push_back(s); };
    add(Shape::roundRect(x0 + 0.02f, 0.14f, len, 0.8f, 0.35f, {0, 0, 0, 0.22f}));  // shadow
    // The tyres go in before the body, which covers 0.12 to 0.88. They span 0.06 to 0.24 and 0.76
    // to 0.94, so a strip of 0.06 looks out on each side.
    for (float x : {x0 + 0.16f, x1 - 0.2f})
        for (float y : {0.06f, 0.76f}) add(Shape::roundRect(x, y, 0.16f, 0.18f, 0.3f, tyre));
    add(Shape::roundRect(x0, 0.12f, len, 0.76f, f == 3 || f == 5 ? 0.5f : 0.32f, body));
    // The pick-up's roof starts halfway along the car to leave room for the bed behind it; the
    // other families start theirs at 22 % of the length.
    const float roofX = f == 2 ? x0 + len * 0.5f : x0 + len * 0.22f;
    // The roof's width tells the families apart from above: the van's covers most of the car, the
    // racer's is the shortest share of its length.
    const float roofW = f == 4 ? len * 0.7f : f == 2 ? len * 0.28f : f == 5 ? len * 0.24f : len * 0.42f;
    add(Shape::polygon(
        {{roofX + roofW, 0.2f}, {roofX + roofW + 0.1f, 0.26f}, {roofX + roofW + 0.1f, 0.74f}, {roofX + roofW, 0.8f}},
        glass));  // windscreen
    add(Shape::roundRect(roofX, 0.22f, roofW, 0.56f, 0.25f, dark));
    // For the pick-up len is 0.84 and x0 is 0.08, so the bed ends near 0.45, short of the roof at
    // 0.5.
    if (f == 2) add(Shape::roundRect(x0 + 0.05f, 0.22f, len * 0.38f, 0.56f, 0.1f, shaded(body, 0.55f)));  // the bed
    if (f == 5) add(Shape::roundRect(x0 - 0.02f, 0.1f, 0.08f, 0.8f, 0.3f, dark));                         // the wing
    // Dots on the roof: the level within its family, so neighbours differ from above too.
    const int dots = level > 30 ? 5 : (level - 1) % 5 + 1;
    // Level 7 gets (7 - 1) % 5 + 1 = 2 dots and level 10 gets 5. The VIP cars all carry five, so
    // from above only their shade of gold tells them apart.
    for (int i = 0; i < dots; ++i)
        add(Shape::ellipse(roofX + 0.03f + static_cast<float>(i) * 0.055f, 0.46f, 0.04f, 0.08f, kWhite));
    add(Shape::ellipse(x1 - 0.06f, 0.18f, 0.05f, 0.12f, Color::hex(0xFFF3B0)));
    add(Shape::ellipse(x1 - 0.06f, 0.70f, 0.05f, 0.12f, Color::hex(0xFFF3B0)));
    return p;
}

void defineBoardArt(engine::SpriteRegistry& sprites) {
    // Both views are made for each level in one pass, so a level that has a board car has a road
    // car too. The upper end matches the last VIP level.
    for (int level = 1; level <= 40; ++level) {
        sprites.define("xe_" + std::to_string(level), car(level));
        sprites.define(roadCarPictureName(level), roadCar(level));
    }
    const Color grey = Color::hex(0x8A94A6), greyDark = Color::hex(0x6B7587);
    sprites.define("TrashBin", {{Shape::ellipse(0.1f, 0.86f, 0.8f, 0.12f, {0, 0, 0, 0.2f}),
                                 Shape::polygon({{0.14f, 0.22f}, {0.86f, 0.22f}, {0.78f, 0.94f}, {0.22f, 0.94f}}, grey),
                                 Shape::roundRect(0.06f, 0.12f, 0.88f, 0.12f, 0.4f, greyDark),
                                 Shape::roundRect(0.38f, 0.03f, 0.24f, 0.12f, 0.4f, greyDark),
                                 Shape::roundRect(0.31f, 0.32f, 0.07f, 0.52f, 0.5f, greyDark),
                                 Shape::roundRect(0.465f, 0.32f, 0.07f, 0.52f, 0.5f, greyDark),
                                 Shape::roundRect(0.62f, 0.32f, 0.07f, 0.52f, 0.5f, greyDark)}});
    // The road's entry area: a dashed rim around a faint field.
    Picture entry{{Shape::roundRect(0, 0, 1, 1, 0.45f, {1, 1, 1, 0.28f})}};
    // Ten dashes along the top edge and ten along the bottom, none on the sides. They start at
    // 0.14 and the last ends near 0.85, which keeps them clear of the rounded corners.
    for (int i = 0; i < 10; ++i) {
        const float x = 0.14f + 0.074f * static_cast<float>(i);
        entry.shapes.push_back(Shape::roundRect(x, 0.02f, 0.04f, 0.03f, 0.5f, {1, 1, 1, 0.9f}));
        entry.shapes.push_back(Shape::roundRect(x, 0.95f, 0.04f, 0.03f, 0.5f, {1, 1, 1, 0.9f}));
    }
    sprites.define("StartPoint", entry);
    // The arrow's head and shaft overlap between 0.45 and 0.5, so no line shows where they join.
    sprites.define(BoardPictures::kGetBack,
                   {{Shape::ellipse(0, 0, 1, 1, kWhite).untinted(),
                     Shape::polygon({{0.18f, 0.5f}, {0.5f, 0.2f}, {0.5f, 0.8f}}, palette::ink).untinted(),
                     Shape::roundRect(0.45f, 0.4f, 0.36f, 0.2f, 0.3f, palette::ink).untinted()}});
    // Only the empty disc with its white ring is drawn here; the picture holds no number.
    sprites.define(BoardPictures::kBadge, {{Shape::ellipse(0, 0, 1, 1, kWhite).untinted(),
                                            Shape::ellipse(0.1f, 0.1f, 0.8f, 0.8f, palette::navy).untinted()}});
    // Each bar runs through the centre and so makes two rays: eight bars at steps of 22.5 degrees
    // give sixteen rays all round.
    Picture flash;
    for (int i = 0; i < 8; ++i)
        flash.shapes.push_back(bar(22.5f * static_cast<float>(i), 0.98f, 0.06f, {1, 0.95f, 0.7f, 0.3f}));
    // The discs shrink from radius 0.45 to 0.13 while their alpha rises from 0.18 to 0.66. Stacked
    // on each other, they make a glow that is strongest in the middle.
    for (int i = 0; i < 5; ++i) {
        const float r = 0.45f - 0.08f * static_cast<float>(i);
        flash.shapes.push_back(
            Shape::ellipse(0.5f - r, 0.5f - r, 2 * r, 2 * r, {1, 1, 0.85f, 0.18f + 0.12f * static_cast<float>(i)}));
    }
    sprites.define(BoardPictures::kFlash, flash);
    // Green, tinted: the sprite follows the button's default colour (grey when unaffordable).
    sprites.define(BoardPictures::kButton,
                   {{Shape::roundRect(0, 0.07f, 1, 0.93f, 0.3f, shaded(palette::levelGreen, 0.7f)),
                     Shape::roundRect(0, 0, 1, 0.93f, 0.3f, palette::levelGreen),
                     Shape::roundRect(0.04f, 0.06f, 0.92f, 0.38f, 0.3f, kShine).untinted()}});
    sprites.define(BoardPictures::kSlot,
                   {{Shape::roundRect(0, 0, 1, 1, 0.16f, palette::slot).untinted(),
                     Shape::roundRect(0.05f, 0.05f, 0.9f, 0.9f, 0.14f, {1, 1, 1, 0.35f}).untinted()}});
    // Nearly black and 82 % opaque, so what lies behind still shows faintly. It is untinted, so
    // the sprite's colour does not change it.
    sprites.define(BoardPictures::kBackdrop,
                   {{Shape::roundRect(0, 0, 1, 1, 0, {0.04f, 0.05f, 0.1f, 0.82f}).untinted()}});
}

}  // namespace

Color carBodyColour(int level) {
    if (level > 30)
        return hsv(44 - 1.5f * static_cast<float>(level - 31), 0.78f, 0.98f - 0.02f * static_cast<float>(level - 31));
    // Neighbouring levels land far apart on the colour wheel, and one of each pair is a light pastel, the other
    // a deep tone: the lightness step keeps them apart for eyes that confuse hues (red-green or blue-yellow).
    const bool light = level % 2 == 1;
    // The hue moves on by 113 degrees per level and fmod keeps it below 360, as hsv needs: level 2
    // is at 113, level 3 at 226, level 5 at 452 - 360 = 92. Since 113 and 360 share no factor, no
    // two levels from 1 to 30 get the same hue.
    return hsv(std::fmod(static_cast<float>(level - 1) * 113.0f, 360.0f), light ? 0.45f : 0.85f, light ? 1.0f : 0.58f);
}

// Registers everything in one call, so it has to run before a sprite that uses one of these names
// is drawn.
void defineGameArt(engine::SpriteRegistry& sprites) {
    // The plain shapes are white and tinted, so one picture serves for any colour; the app icon's
    // gold disc is "circle" with a gold sprite colour.
    sprites.define("rect", {{Shape::roundRect(0, 0, 1, 1, 0, kWhite)}});
    sprites.define("round", {{Shape::roundRect(0, 0, 1, 1, 0.22f, kWhite)}});
    sprites.define("panel", {{Shape::roundRect(0, 0, 1, 1, 0.06f, kWhite)}});
    sprites.define("pill", {{Shape::roundRect(0, 0, 1, 1, 0.5f, kWhite)}});
    sprites.define("circle", {{Shape::ellipse(0, 0, 1, 1, kWhite)}});
    sprites.define("button", raised(0.3f));
    sprites.define("button_pill", raised(0.5f));
    // The same three layers as raised(), with ellipses in place of the rounded bars.
    sprites.define("button_round",
                   {{Shape::ellipse(0, 0.06f, 1, 0.94f, kShadow).untinted(), Shape::ellipse(0, 0, 1, 0.94f, kWhite),
                     Shape::ellipse(0.18f, 0.06f, 0.64f, 0.36f, kShine).untinted()}});
    // The shadow's offset is only 0.015, as offsets are fractions of the sprite and a tall panel
    // would turn 0.06 into a broad band.
    sprites.define("dialog_panel", {{Shape::roundRect(0, 0.015f, 1, 0.985f, 0.06f, kShadow).untinted(),
                                     Shape::roundRect(0, 0, 1, 0.985f, 0.06f, kWhite)}});
    sprites.define("slot", {{Shape::roundRect(0, 0, 1, 1, 0.18f, kWhite),
                             Shape::roundRect(0.06f, 0.06f, 0.88f, 0.88f, 0.16f, {1, 1, 1, 0.35f}).untinted()}});

    // Coin and diamond are untinted throughout, so they keep their colours whatever the sprite's
    // colour is.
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
    // Eight slices of 45 degrees. The extra corner halfway along the rim makes the edge
    // sixteen-sided, closer to a circle. With four colours in turn, slice i and the opposite slice
    // i + 4 match.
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
    // The white hub goes on last and covers the point where the slices' tips meet.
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
    sprites.define("icon_play", {{Shape::polygon({{0.22f, 0.1f}, {0.9f, 0.5f}, {0.22f, 0.9f}}, kWhite)}});
    // The opening of the shackle is a dark shape painted over the white one, not a real hole, so
    // it stays dark on any ground and under any tint. The lock's body then covers the lower ends
    // of both.
    sprites.define("icon_lock", {{Shape::roundRect(0.26f, 0.06f, 0.48f, 0.56f, 0.5f, kWhite),
                                  Shape::roundRect(0.36f, 0.16f, 0.28f, 0.4f, 0.5f, Color::hex(0x2B3350)).untinted(),
                                  Shape::roundRect(0.14f, 0.4f, 0.72f, 0.54f, 0.16f, kWhite)}});
    sprites.define("icon_close", {{bar(45, 0.8f, 0.18f, kWhite), bar(-45, 0.8f, 0.18f, kWhite)}});
    // The toasts' marks: a tick for good news, "!" for a refusal, "i" for a note, each on its own disc (the
    // shape tells them apart, the colour only helps).
    const Color markInk = palette::white;
    // The two strokes share the point (0.43, 0.71), where their lengthened ends fill the corner of
    // the tick.
    sprites.define("toast_good", {{Shape::ellipse(0, 0, 1, 1, Color::hex(0x2A9D5C)).untinted(),
                                   stroke({0.24f, 0.52f}, {0.43f, 0.71f}, 0.15f, markInk),
                                   stroke({0.43f, 0.71f}, {0.77f, 0.31f}, 0.15f, markInk)}});
    sprites.define("toast_bad", {{Shape::ellipse(0, 0, 1, 1, Color::hex(0xD64045)).untinted(),
                                  Shape::roundRect(0.42f, 0.16f, 0.16f, 0.46f, 0.5f, markInk).untinted(),
                                  Shape::ellipse(0.41f, 0.68f, 0.18f, 0.18f, markInk).untinted()}});
    sprites.define("toast_note", {{Shape::ellipse(0, 0, 1, 1, palette::blue).untinted(),
                                   Shape::ellipse(0.41f, 0.14f, 0.18f, 0.18f, markInk).untinted(),
                                   Shape::roundRect(0.42f, 0.38f, 0.16f, 0.46f, 0.5f, markInk).untinted()}});
    // The purchase button's lock while the gold does not reach the price: a dark disc round a white lock.
    sprites.define("badge_lock", {{Shape::ellipse(0, 0, 1, 1, Color::hex(0x2B3350)).untinted(),
                                   Shape::roundRect(0.35f, 0.18f, 0.3f, 0.36f, 0.5f, kWhite).untinted(),
                                   Shape::roundRect(0.41f, 0.24f, 0.18f, 0.26f, 0.5f, Color::hex(0x2B3350)).untinted(),
                                   Shape::roundRect(0.27f, 0.42f, 0.46f, 0.36f, 0.16f, kWhite).untinted()}});
    sprites.define("icon_star", {{Shape::polygon(regular(0.5f, 0.55f, 0.46f, 5, -kPi / 2), kWhite),
                                  Shape::polygon(regular(0.5f, 0.55f, 0.22f, 5, kPi / 2), kWhite)}});
    // A gear: eight teeth round a wheel with a hole.
    Picture gear;
    // Each bar crosses the whole wheel and gives two teeth, so four bars are enough. They reach
    // 0.48 from the centre and the wheel 0.35, which leaves teeth 0.13 long.
    for (int i = 0; i < 4; ++i) gear.shapes.push_back(bar(45.0f * static_cast<float>(i), 0.96f, 0.2f, kWhite));
    gear.shapes.push_back(Shape::ellipse(0.15f, 0.15f, 0.7f, 0.7f, kWhite));
    gear.shapes.push_back(Shape::ellipse(0.36f, 0.36f, 0.28f, 0.28f, {0, 0, 0, 0.35f}).untinted());
    sprites.define("icon_gear", gear);
    // A five-pointed star: a pentagon and a triangle on each side (every shape convex).
    Picture star{{Shape::polygon(regular(0.5f, 0.56f, 0.2f, 5, -kPi / 2 + kPi / 5), kWhite)}};
    // The inner corners sit 36 degrees after the outer ones, midway between two points of the
    // star. The centre is at 0.56 and not 0.5 because the lower points reach only about 0.40 down
    // while the top one reaches 0.5 up.
    const auto inner = regular(0.5f, 0.56f, 0.2f, 5, -kPi / 2 + kPi / 5);
    const auto outer = regular(0.5f, 0.56f, 0.5f, 5, -kPi / 2);
    // Each point joins the inner corners on its two sides. (i + 4) % 5 is the one before i and
    // wraps round for i = 0 without taking an unsigned index below zero.
    for (std::size_t i = 0; i < 5; ++i)
        star.shapes.push_back(Shape::polygon({inner[(i + 4) % 5], outer[i], inner[i]}, kWhite));
    sprites.define("star", star);
    Picture spinner;
    // Eight dots on a circle, with alpha rising evenly from 0.25 to 1. They brighten clockwise,
    // which gives the ring a head and a tail; the picture itself is still, so any turning is up to
    // the sprite.
    for (int i = 0; i < 8; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 8;
        const float x = 0.5f + 0.36f * std::cos(a), y = 0.5f + 0.36f * std::sin(a);
        spinner.shapes.push_back(
            Shape::ellipse(x - 0.09f, y - 0.09f, 0.18f, 0.18f, {1, 1, 1, 0.25f + 0.75f * static_cast<float>(i) / 7}));
    }
    sprites.define("spinner", spinner);
    // All three layers are untinted, so the crown keeps its green whatever colour the sprite has.
    sprites.define("tree", {{Shape::ellipse(0.1f, 0.55f, 0.8f, 0.3f, {0, 0, 0, 0.15f}).untinted(),
                             Shape::ellipse(0.05f, 0.05f, 0.9f, 0.8f, palette::grassDark).untinted(),
                             Shape::ellipse(0.22f, 0.12f, 0.45f, 0.35f, {1, 1, 1, 0.18f}).untinted()}});
    defineBoardArt(sprites);
}

// The one place that forms this name, used when the pictures are defined, so that lookups made
// through it match. The level is not checked: 41 would give a name that defineBoardArt never
// registers.
std::string roadCarPictureName(int level) { return "road_xe_" + std::to_string(level); }
