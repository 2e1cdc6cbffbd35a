#pragma once
// The board's pictures, drawn by code: the cars of every level (board view and
// road view), the bin, the road's entry area, the road loop and the small
// marks around them. Each picture is a plain RGBA image that a sprite
// registry takes by name.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class BezierPath;
}

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // row by row from the top

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h)) {}
    Rgba at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

struct NamedPicture {
    std::string name;
    Picture picture;
};

// Level 1 to 40. The body shape changes every five levels, the colour with
// every level, and a badge carries the number. 31 to 40 are the gold VIP cars.
Picture drawBoardCar(int level);
// The same car seen from above, pointing along +x, for the road.
Picture drawRoadCar(int level);
Picture drawTrashBin();
Picture drawStartPoint();
// The loop in world units around `centre`, `pixelsPerUnit` pixels per unit.
Picture drawRoad(const engine::BezierPath& path, float roadWidth, float pixelsPerUnit, float centreX, float centreY,
                 float widthUnits, float heightUnits);

// Sprite names of the road pictures of each level.
std::string roadCarPictureName(int level);

// Every picture the board uses, under the names the board's sprites show.
std::vector<NamedPicture> boardPictures(const engine::BezierPath& road);
