#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "engine/ui/svg.h"

using namespace engine;

namespace {

// The first capture of `pattern` in `svg`, or "" when it does not match.
std::string find(const std::string& svg, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(svg, m, std::regex(pattern)) ? m[1].str() : "";
}

DrawItem picture(const std::string& name, Vec2 center, Vec2 axisX, Vec2 axisY, Color color) {
    DrawItem d;
    d.name = name;
    d.center = center;
    d.axisX = axisX;
    d.axisY = axisY;
    d.color = color;
    return d;
}

}  // namespace

// The group's matrix must put the sprite's box where the renderers put it, also
// turned and stretched; corners stay round in pixels; tints multiply.
TEST(SvgTest, ShapesLandWhereTheRenderersDrawThem) {
    SpriteRegistry sprites;
    sprites.define("pill", {{Shape::roundRect(0, 0, 1, 1, 0.5f, {1, 0.5f, 0, 1}),
                             Shape::ellipse(0.25f, 0.25f, 0.5f, 0.5f, {0, 0, 0, 0.5f}).untinted()}});
    // 200 px along x, 50 px along y, turned a quarter: local +x points down the screen.
    const auto item = picture("pill", {100, 100}, {0, 200}, {-50, 0}, {0.5f, 1, 1, 1});
    const std::string svg = drawListToSvg({item}, sprites, 300, 400, {0, 0, 0, 0});

    float a, b, c, d, e, f;
    ASSERT_EQ(std::sscanf(find(svg, "matrix\\(([^)]*)\\)").c_str(), "%f %f %f %f %f %f", &a, &b, &c, &d, &e, &f), 6)
        << svg;
    auto toScreen = [&](float u, float v) { return Vec2{a * u + c * v + e, b * u + d * v + f}; };
    const struct {
        float u, v;
        Vec2 screen;
    } corners[] = {{0, 0, {125, 0}}, {1, 0, {125, 200}}, {0, 1, {75, 0}}, {0.5f, 0.5f, {100, 100}}};
    for (const auto& k : corners) {
        const Vec2 p = toScreen(k.u, k.v);
        EXPECT_NEAR(p.x, k.screen.x, 1e-3) << k.u << "," << k.v;
        EXPECT_NEAR(p.y, k.screen.y, 1e-3) << k.u << "," << k.v;
    }
    // Half the shorter side (50 px) = 25 px: 0.125 of the 200 px axis, 0.5 of the 50 px one.
    EXPECT_EQ(find(svg, "<rect[^>]* rx=\"([^\"]*)\""), "0.125");
    EXPECT_EQ(find(svg, "<rect[^>]* ry=\"([^\"]*)\""), "0.5");
    EXPECT_EQ(find(svg, "<rect[^>]* fill=\"([^\"]*)\""), "#808000");     // (1, .5, 0) tinted by (.5, 1, 1)
    EXPECT_EQ(find(svg, "<ellipse[^>]* fill=\"([^\"]*)\""), "#000000");  // untinted keeps its colour
    EXPECT_EQ(find(svg, "<ellipse[^>]* fill-opacity=\"([^\"]*)\""), "0.5");
    EXPECT_EQ(find(svg, "(<rect width)"), "") << "a clear background draws nothing";
}

TEST(SvgTest, BackgroundPlainBoxesAndNoText) {
    SpriteRegistry sprites;
    DrawItem text = picture("Hello", {10, 10}, {20, 0}, {0, 20}, {1, 1, 1, 1});
    text.kind = DrawItem::Kind::Text;
    const auto unknown = picture("no such picture", {10, 10}, {20, 0}, {0, 20}, {0, 0, 1, 0.25f});
    const std::string svg = drawListToSvg({text, unknown}, sprites, 64, 32, Color::hex(0x102030));
    EXPECT_EQ(find(svg, "viewBox=\"([^\"]*)\""), "0 0 64 32");
    EXPECT_EQ(find(svg, "<rect width=\"64\" height=\"32\" fill=\"([^\"]*)\""), "#102030");
    EXPECT_EQ(find(svg, "(Hello)"), "");
    // An unknown name is a plain tinted box, as the renderers draw it.
    EXPECT_EQ(find(svg, "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\" fill=\"([^\"]*)\""), "#0000ff");
    EXPECT_EQ(find(svg, "<rect x[^>]* fill-opacity=\"([^\"]*)\""), "0.25");
}
