#pragma once
// What the renderers draw: the active sprites and labels of the world, turned
// into screen-space items and sorted back to front by drawing layer, order
// within the layer, then tree order. An object's layer 0 means "the layer of
// its parent", so a dialog's layer covers everything inside it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/label.h"

namespace engine {

class World;

// Named drawing layers (a project-wide table): names map to layer numbers.
class SortingLayers {
public:
    static void define(const std::string& name, int value);
    // The number of a named layer; an unknown name is layer 0, with a warning.
    static int value(std::string_view name);

private:
    static const bool registered_;
    static std::map<std::string, int, std::less<>>& table();
};

// An axis-aligned rectangle in screen pixels (y down).
struct ScreenRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
    bool contains(Vec2 p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
    bool overlaps(const ScreenRect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    ScreenRect intersect(const ScreenRect& o) const;
};

// Clips what its object's descendants draw, and where they take the pointer,
// to a rectangle of `size` local units centred on the object (its screen
// bounds when rotated). Clips inside clips intersect; the object itself is not clipped.
class ClipRect : public Component {
public:
    Vec2 size{0, 0};
};

// Multiplies the alpha of everything its object and its descendants draw, so a
// whole panel fades as one. Groups inside groups multiply.
class AlphaGroup : public Component {
public:
    float alpha = 1;
};

struct DrawItem {
    enum class Kind { Picture, Text };
    Kind kind = Kind::Picture;
    const GameObject* object = nullptr;
    std::string name;  // the sprite's picture name, or the label's text
    Color color{};
    // Screen pixels: the item's centre (a label's anchor), and the vectors
    // from its centre along local +x over the full width and from the top
    // edge to the bottom edge over the full height.
    Vec2 center{};
    Vec2 axisX{};
    Vec2 axisY{};
    float fill = 1;
    // Text only.
    float pixelSize = 0;
    bool bold = false;
    TextAlign align = TextAlign::Center;
    float wrapPixels = 0;
    float maxPixels = 0;  // a one-line text wider than this is cut short with an ellipsis
    // Set inside a ClipRect: the painter draws only within it.
    std::optional<ScreenRect> clip;
    // Sort key.
    int layer = 0;
    int order = 0;
    std::uint32_t sequence = 0;
};

// Back to front. Items that cannot be seen (zero alpha or scale, or wholly
// outside their clip) are left out.
std::vector<DrawItem> buildDrawList(const World& world);
// A digest of everything that shows, to tell an unchanged frame from a new one.
std::uint64_t digest(const std::vector<DrawItem>& items);
std::uint64_t digest(const DrawItem& item);

// Where an object sits in the drawing: its effective layer, its place in tree
// order and the clip its ancestors put on it.
struct DrawPlace {
    int layer = 0;
    std::uint32_t sequence = 0;
    std::optional<ScreenRect> clip;
    float alpha = 1;  // the product of the alpha groups at and above the object
};
// Walks the active objects in tree order.
void forEachDrawable(const World& world, const std::function<void(GameObject&, const DrawPlace&)>& fn);

// How many screen pixels one world unit covers through the main camera.
float pixelsPerUnit(const World& world);
inline constexpr float kPointsPerUnit = 50;

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void render(const World& world) = 0;
};

// Draws nothing; tests and headless runs use it and count frames.
class HeadlessRenderer final : public Renderer {
public:
    void render(const World&) override { ++frames_; }
    std::uint64_t frames() const { return frames_; }

private:
    std::uint64_t frames_ = 0;
};

}  // namespace engine
