#pragma once
// Draws a draw list with an SDL renderer: pictures as anti-aliased triangle
// geometry (sharp at any pixel density), text with SDL2_ttf. Used by the
// window and by the off-screen PNG capture alike.
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ui/render.h"
#include "engine/ui/sprite_registry.h"

namespace engine::sdl {

inline constexpr const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class Painter {
public:
    Painter(SDL_Renderer* renderer, const SpriteRegistry& sprites);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Clears `area` (output pixels) to `background`, the rest to black, and
    // draws the items with their screen origin at the area's top left.
    void paint(const std::vector<DrawItem>& items, SDL_Rect area, Color background);

    // Convex outline of one shape, in the sprite's box (0..1, y down),
    // with enough points for a smooth edge at the given pixel size.
    static std::vector<Vec2> outline(const Shape& shape, float widthPx, float heightPx);
    // The part of a convex polygon left of x = limit.
    static std::vector<Vec2> clipRight(const std::vector<Vec2>& poly, float limit);

private:
    struct TextKey {
        std::string text;
        bool bold;
        int px;
        int wrap;
        int align;  // wrapped texts only: how the lines line up
        auto tie() const { return std::tie(text, bold, px, wrap, align); }
        bool operator<(const TextKey& o) const { return tie() < o.tie(); }
    };
    struct TextEntry {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        std::uint64_t used = 0;
    };

    void addPicture(const DrawItem& item, Vec2 origin);
    void addPolygon(const std::vector<Vec2>& screenPoints, SDL_Color color);
    void flushGeometry();
    void setClip(const std::optional<ScreenRect>& clip, SDL_Rect area);
    void drawText(const DrawItem& item, Vec2 origin);
    TTF_Font* font(bool bold, int px);
    void evictText();

    SDL_Renderer* renderer_;
    const SpriteRegistry& sprites_;
    bool ttf_ = false;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::map<std::pair<bool, int>, TTF_Font*> fonts_;
    std::map<TextKey, TextEntry> texts_;
    std::uint64_t paints_ = 0;
};

}  // namespace engine::sdl
