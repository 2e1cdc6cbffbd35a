/*
 * Paints the cars, the road and the board's other pieces pixel by pixel into Picture buffers.
 * boardPictures collects them with their names; each draw function creates its buffer, wraps it in
 * a Canvas and paints from back to front. Canvas overwrites pixels without blending, alpha
 * included, so what is painted last decides the final pixel. The side and road views of a car
 * share bodyColour and shapeOf, so that a level looks related in both. Sizes and positions are
 * fixed pixel numbers, except for the road, which is scaled from world units.
 */
#include "app/car_art.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/board_scene.h"
#include "engine/anim/bezier_path.h"

namespace {

// Holds a reference and no pixels of its own: the Picture must outlive it, and several short-lived
// canvases on one Picture add to the same image.
class Canvas {
public:
    explicit Canvas(Picture& p) : p_(p) {}

    void plot(int x, int y, Rgba c) {
        // The one place where bounds are checked. The other methods rely on it and may run over
        // the edge, as the road's discs do when the road leaves the picture.
        if (x < 0 || y < 0 || x >= p_.width || y >= p_.height) return;
        // Rows lie one after another, with row 0 at the top of the image.
        p_.pixels[static_cast<std::size_t>(y * p_.width + x)] = c;
    }
    // Covers x0 to x0 + w - 1 and y0 to y0 + h - 1; a width or height of zero or less paints
    // nothing.
    void rect(int x0, int y0, int w, int h, Rgba c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) plot(x, y, c);
    }
    void circle(float cx, float cy, float r, Rgba c) {
        // Walks the bounding box and keeps the pixels whose centre, at +0.5, lies within the
        // radius. The edge is hard, without smoothing.
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
                if ((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy) <= r * r) plot(x, y, c);
    }
    // A convex or concave polygon, filled by the even-odd rule.
    void polygon(const std::vector<std::array<float, 2>>& pts, Rgba c) {
        for (int y = 0; y < p_.height; ++y) {
            // Each row is sampled at the height of its pixel centres.
            const float sy = static_cast<float>(y) + 0.5f;
            std::vector<float> xs;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const auto& a = pts[i];
                const auto& b = pts[(i + 1) % pts.size()];
                // An edge counts when one end is at or above the sample line and the other below
                // it. A corner shared by two edges is thus not counted twice, crossings come in
                // pairs, and a horizontal edge never gets here, which rules out a division by
                // zero.
                if ((a[1] <= sy) != (b[1] <= sy)) xs.push_back(a[0] + (sy - a[1]) / (b[1] - a[1]) * (b[0] - a[0]));
            }
            std::sort(xs.begin(), xs.end());
            // Fills between the first and second crossing, the third and fourth, and so on.
            // Rounding keeps pixels whose centre is at or right of the left crossing and left of
            // the right one: crossings at 12 and 52 fill pixels 12 to 51, so shapes that share an
            // edge do not overlap.
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = static_cast<int>(std::ceil(xs[i] - 0.5f));
                     x < static_cast<int>(std::ceil(xs[i + 1] - 0.5f)); ++x)
                    plot(x, y, c);
        }
    }
    // Digits in a 3x5 font, `scale` pixels a dot, centred on (cx, cy).
    void number(int value, int cx, int cy, int scale, Rgba c) {
        // One glyph per digit, read from bit 14 downwards, row by row from the top left dot. The
        // value must not be negative, as a minus sign has no entry.
        static constexpr std::array<std::uint16_t, 10> font = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9,
                                                               0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};
        const std::string digits = std::to_string(value);
        // A digit takes three dots and one of spacing, and the last spacing is dropped. Two digits
        // at scale 2 are 2 * 4 * 2 - 2 = 14 pixels wide, so around cx = 12 they start at 5.
        const int w = static_cast<int>(digits.size()) * 4 * scale - scale;
        int x0 = cx - w / 2;
        const int y0 = cy - 5 * scale / 2;
        for (char ch : digits) {
            const std::uint16_t glyph = font[static_cast<std::size_t>(ch - '0')];
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (glyph & (1u << (14 - row * 3 - col))) rect(x0 + col * scale, y0 + row * scale, scale, scale, c);
            x0 += 4 * scale;
        }
    }

private:
    Picture& p_;
};

// Factors above 1 brighten. The clamp matters there: the red of kGold at 1.12 would be 268.8,
// which does not fit in a byte. Alpha stays as it is.
Rgba shade(Rgba c, float f) {
    auto s = [f](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<float>(v) * f, 0.0f, 255.0f));
    };
    return {s(c.r), s(c.g), s(c.b), c.a};
}

Rgba fromHsv(float hue, float sat, float val) {
    const float c = val * sat;
    // Wraps hues of 360 and more and counts in sixths of the wheel. The hue must not be negative,
    // since fmod keeps the sign.
    const float h = std::fmod(hue, 360.0f) / 60.0f;
    const float x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1));
    float r = 0, g = 0, b = 0;
    if (h < 1)
        r = c, g = x;
    else if (h < 2)
        r = x, g = c;
    else if (h < 3)
        g = c, b = x;
    else if (h < 4)
        g = x, b = c;
    else if (h < 5)
        r = x, b = c;
    else
        r = c, b = x;
    const float m = val - c;
    // m is added here to the three channels, which brings the sum to between 0 and 1 before
    // rounding to a byte. Hue 67, saturation 0.75 and value 0.92 give (214, 235, 59).
    auto u8 = [m](float v) { return static_cast<std::uint8_t>(std::lround((v + m) * 255)); };
    return {u8(r), u8(g), u8(b), 255};
}

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kInk{30, 30, 36, 255};
constexpr Rgba kGlass{170, 220, 245, 255};
constexpr Rgba kGold{240, 190, 40, 255};

// Neighbouring levels get far-apart hues; VIP cars are all gold.
Rgba bodyColour(int level) {
    // The factor runs from 0.85 at level 31 to 1.12 at level 40, so the gold gets brighter with
    // the level.
    if (level > 30) return shade(kGold, 0.85f + 0.03f * static_cast<float>(level - 31));
    return fromHsv(static_cast<float>((level - 1) * 67 % 360), 0.75f, 0.92f);
}

// Gives 0 to 6 for levels 1 to 40, the index into both tables of drawBoardCar. Without the first
// case, levels 36 to 40 would give 7.
int shapeOf(int level) { return level > 30 ? 6 : (level - 1) / 5; }

}  // namespace

std::string roadCarPictureName(int level) { return "road_xe_" + std::to_string(level); }

// Expects a level from 1 to 40; the shape index is used unchecked.
Picture drawBoardCar(int level) {
    Picture pic(96, 64);
    Canvas cv(pic);
    const Rgba body = bodyColour(level);
    const Rgba dark = shade(body, 0.6f);
    const int shape = shapeOf(level);
    // Outline of each family: hatchback, saloon, pick-up, sports car, van, racer, limousine.
    static const std::array<std::vector<std::array<float, 2>>, 7> bodies = {{
        {{12, 46}, {12, 20}, {18, 14}, {58, 14}, {72, 28}, {86, 32}, {86, 46}},
        {{6, 46}, {6, 34}, {22, 30}, {34, 18}, {62, 18}, {74, 30}, {90, 33}, {90, 46}},
        {{6, 46}, {6, 28}, {50, 28}, {52, 14}, {72, 14}, {80, 28}, {90, 30}, {90, 46}},
        {{4, 46}, {4, 38}, {26, 32}, {40, 24}, {62, 24}, {80, 34}, {92, 38}, {92, 46}},
        {{8, 46}, {8, 12}, {66, 12}, {84, 26}, {90, 30}, {90, 46}},
        {{2, 46}, {2, 30}, {10, 30}, {12, 36}, {36, 26}, {60, 26}, {84, 36}, {94, 40}, {94, 46}},
        {{2, 46}, {2, 32}, {20, 30}, {28, 20}, {72, 20}, {80, 30}, {94, 34}, {94, 46}},
    }};
    cv.polygon(bodies[static_cast<std::size_t>(shape)], body);
    cv.rect(4, 44, 88, 3, dark);  // sill
    // Windows follow the roof line of the family.
    static const std::array<std::array<int, 4>, 7> windows = {{{38, 19, 26, 10},
                                                               {36, 21, 24, 9},
                                                               {55, 17, 14, 10},
                                                               {42, 26, 18, 7},
                                                               {12, 15, 50, 10},
                                                               {38, 28, 20, 6},
                                                               {31, 23, 38, 7}}};
    // Left, top, width and height of the glass, in the same family order as the outlines.
    const auto& w = windows[static_cast<std::size_t>(shape)];
    cv.rect(w[0], w[1], w[2], w[3], kGlass);
    if (shape == 5) cv.rect(2, 24, 12, 4, dark);   // spoiler
    if (shape == 6) cv.rect(48, 20, 3, 12, dark);  // long middle pillar
    // The wheels follow the sill, so they cut into it and hide the lower edge of the body.
    for (float cx : {24.0f, 72.0f}) {
        cv.circle(cx, 48, 9, kInk);
        cv.circle(cx, 48, 4, shade(kWhite, 0.75f));
    }
    // The badge with the level, top left.
    cv.circle(12, 12, 11, level > 30 ? kInk : kWhite);
    // Two pixels smaller in radius than the disc before it, which leaves a ring.
    cv.circle(12, 12, 9, level > 30 ? kGold : dark);
    // Two digits use the smaller scale and measure 14 by 10 pixels, one digit measures 9 by 15.
    // Both fit the inner disc, 18 across.
    cv.number(level, 12, 12, level >= 10 ? 2 : 3, kWhite);
    return pic;
}

Picture drawRoadCar(int level) {
    Picture pic(48, 28);
    Canvas cv(pic);
    const Rgba body = bodyColour(level);
    const int shape = shapeOf(level);
    // From 30 pixels for shape 0 to 42 for shape 6, which still leaves 3 pixels at each end of the
    // 48.
    const int length = 30 + 2 * shape;
    const int x0 = (48 - length) / 2;
    // Painted before the body, which covers rows 6 to 21 and leaves the outer parts of the wheels
    // visible.
    for (float y : {5.0f, 23.0f})
        for (float x : {static_cast<float>(x0 + 7), static_cast<float>(x0 + length - 7)}) cv.circle(x, y, 4, kInk);
    cv.rect(x0, 6, length, 16, body);
    // With a length of 30 the glass starts 15 pixels from the tail, while the roof ends at 4 + 10
    // = 14, so the two do not overlap.
    cv.rect(x0 + length / 2, 8, length / 4, 12, kGlass);  // windscreen, towards +x
    cv.rect(x0 + 4, 9, length / 3, 10, shade(body, 0.7f));
    // One stripe per level inside its family, so neighbours differ from above too.
    const int stripes = level > 30 ? 5 : (level - 1) % 5 + 1;
    for (int i = 0; i < stripes; ++i) cv.rect(x0 + 3 + i * 3, 13, 2, 2, kWhite);
    return pic;
}

Picture drawTrashBin() {
    Picture pic(64, 72);
    Canvas cv(pic);
    const Rgba grey{120, 130, 140, 255};
    cv.polygon({{{12, 18}, {52, 18}, {47, 70}, {17, 70}}}, grey);
    cv.rect(8, 10, 48, 6, shade(grey, 0.8f));
    cv.rect(26, 4, 12, 6, shade(grey, 0.8f));
    for (int x : {22, 31, 40}) cv.rect(x, 24, 3, 40, shade(grey, 0.6f));
    return pic;
}

Picture drawStartPoint() {
    Picture pic(96, 64);
    Canvas cv(pic);
    // x and y are multiples of 8, so (x + y) / 8 rises by one per tile and its parity alternates
    // in both directions. The green field then covers the middle and leaves the chequers as a
    // frame.
    for (int y = 0; y < 64; y += 8)
        for (int x = 0; x < 96; x += 8) cv.rect(x, y, 8, 8, ((x + y) / 8) % 2 ? kInk : kWhite);
    cv.rect(8, 22, 80, 20, Rgba{40, 160, 80, 255});
    // An arrow pointing up, onto the road.
    cv.polygon({{{48, 24}, {60, 32}, {52, 32}, {52, 40}, {44, 40}, {44, 32}, {36, 32}}}, kWhite);
    return pic;
}

// ppu is the number of pixels per world unit and must be above zero, since the step divides by it.
// A path of length zero leaves the picture as it was created.
Picture drawRoad(const engine::BezierPath& path, float roadWidth, float ppu, float centreX, float centreY,
                 float widthUnits, float heightUnits) {
    Picture pic(static_cast<int>(widthUnits * ppu), static_cast<int>(heightUnits * ppu));
    Canvas cv(pic);
    auto toPixel = [&](engine::Vec2 p) {
        // Shifts the world so that the picture's left and top edges become 0. y is subtracted
        // because it grows upwards in the world and downwards in the image.
        return std::array<float, 2>{(p.x - centreX + widthUnits / 2) * ppu, (centreY + heightUnits / 2 - p.y) * ppu};
    };
    // Half a pixel: the road is a row of stamped discs, and at this spacing their outlines merge
    // into a smooth edge.
    const float step = 0.5f / ppu;
    const Rgba verge{90, 170, 90, 255}, asphalt{70, 72, 80, 255}, line{250, 230, 120, 255};
    // The wide verge is stamped along the whole path before the asphalt starts. In a single pass,
    // each new verge disc would overwrite asphalt laid just before it.
    for (auto [radius, colour] : {std::pair{roadWidth / 2 + 0.15f, verge}, std::pair{roadWidth / 2, asphalt}})
        for (float d = 0; d < path.length(); d += step) {
            const auto p = toPixel(path.pointAtDistance(d));
            cv.circle(p[0], p[1], radius * ppu, colour);
        }
    for (float d = 0; d < path.length(); d += step)
        if (std::fmod(d, 1.0f) < 0.5f) {
            const auto p = toPixel(path.pointAtDistance(d));
            cv.circle(p[0], p[1], 0.04f * ppu, line);
        }
    return pic;
}

// The names must match those the board asks for; the car names are built from the level, the
// others come from BoardLayout or are written out here.
std::vector<NamedPicture> boardPictures(const engine::BezierPath& road) {
    std::vector<NamedPicture> all;
    for (int level = 1; level <= 40; ++level) {
        all.push_back({"xe_" + std::to_string(level), drawBoardCar(level)});
        all.push_back({roadCarPictureName(level), drawRoadCar(level)});
    }
    all.push_back({"TrashBin", drawTrashBin()});
    all.push_back({"StartPoint", drawStartPoint()});
    // Centre, size and width of the road come from the default layout, so the picture covers the
    // area the layout describes, at 40 pixels per unit.
    const BoardLayout layout;
    all.push_back({BoardLayout::kRoadPicture, drawRoad(road, layout.roadWidth, 40, layout.roadCentre.x,
                                                       layout.roadCentre.y, layout.roadSize.x, layout.roadSize.y)});
    Picture marker(32, 32);
    Canvas(marker).circle(16, 16, 15, Rgba{250, 250, 250, 230});
    Canvas(marker).polygon({{{8, 16}, {18, 8}, {18, 13}, {25, 13}, {25, 19}, {18, 19}, {18, 24}}}, kInk);
    all.push_back({BoardLayout::kGetBackPicture, marker});
    Picture badge(32, 32);
    Canvas(badge).circle(16, 16, 15, kWhite);
    Canvas(badge).circle(16, 16, 13, Rgba{40, 60, 120, 255});
    all.push_back({BoardLayout::kBadgePicture, badge});
    Picture flash(64, 64);
    // Goes from the largest disc to the smallest, as each overwrites the middle of the one before.
    // Alpha rises inwards from 255 - 31 * 7 = 38 to 255 - 3 * 7 = 234; the reverse order would
    // leave just the faint outer disc.
    for (int r = 31; r > 0; r -= 4)
        Canvas(flash).circle(32, 32, static_cast<float>(r),
                             Rgba{255, 255, 220, static_cast<std::uint8_t>(255 - r * 7)});
    all.push_back({BoardLayout::kFlashPicture, flash});
    Picture button(160, 72);
    Canvas(button).rect(0, 0, 160, 72, Rgba{60, 150, 230, 255});
    // Inset by 4 pixels on each side, so the darker blue remains as a border.
    Canvas(button).rect(4, 4, 152, 64, Rgba{80, 180, 250, 255});
    all.push_back({BoardLayout::kButtonPicture, button});
    Picture slot(80, 64);
    Canvas(slot).rect(0, 0, 80, 64, Rgba{255, 255, 255, 40});
    all.push_back({BoardLayout::kSlotPicture, slot});
    // One flat colour needs no detail, so a few pixels are enough to be stretched to a large area.
    Picture backdrop(8, 8);
    Canvas(backdrop).rect(0, 0, 8, 8, Rgba{10, 10, 20, 200});
    all.push_back({BoardLayout::kBackdropPicture, backdrop});
    return all;
}
