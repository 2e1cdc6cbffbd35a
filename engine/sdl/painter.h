#pragma once
// Draws a draw list with an SDL renderer: pictures as anti-aliased triangle
// geometry (sharp at any pixel density), text with SDL2_ttf. Used by the
// window and by the off-screen PNG capture alike.
//
// Rasterising the geometry every frame is what costs (a software GL driver
// spends most of a frame on it), so by default the painter caches: an upright
// picture drawn with the same size, tint and fill two paints running is
// rasterised once into a texture, and the items that stayed the same for a few
// paints (background, road, board panel) are kept in one texture of the whole
// area, redrawn only when one of them changes. A still item joins that
// backdrop only when nothing that moves lies beneath it, so the order of
// what overlaps is kept.
#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <functional>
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

// Called when a text needs a glyph its font (bold or not) lacks, each time
// such a text is drawn anew: a platform that starts with cut-down fonts may
// then fetch the whole one.
std::function<void(bool bold)>& onMissingGlyph();
// The font file for bold or regular text from the next paint on, in every
// painter: the texts drawn with the old one are drawn again.
void useFontFile(bool bold, std::string path);

// Makes the layout measure texts with the fonts the painter draws them with
// (engine::TextMetrics); one line's height is the font's line height, as drawn.
void installTextMetrics();

class Painter {
public:
    enum class Mode { Cached, Direct };  // Direct: every item as geometry, every paint
    Painter(SDL_Renderer* renderer, const SpriteRegistry& sprites, Mode mode = Mode::Cached);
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
    // Glyphs the font lacks (emoji, mostly) would draw as empty boxes: each
    // picture shows as the replacement mark instead.
    static std::string withKnownGlyphs(TTF_Font* f, const std::string& text);
    // The longest start of `text` that fits `maxPx` with an ellipsis; the text itself when it fits.
    static std::string cutToWidth(TTF_Font* f, const std::string& text, int maxPx);

    struct Stats {
        std::uint64_t pictureTextures = 0;  // pictures rasterised into a texture
        std::uint64_t backdropRedraws = 0;  // times the still backdrop was drawn again
        std::size_t backdropItems = 0;      // items drawn from the backdrop in the last paint
    };
    const Stats& stats() const { return stats_; }

private:
    struct TextKey {
        std::string text;
        bool bold;
        int px;
        int wrap;
        int align;  // wrapped texts only: how the lines line up
        int maxPx;  // one-line texts: the width past which the line is cut short
        auto tie() const { return std::tie(text, bold, px, wrap, align, maxPx); }
        bool operator<(const TextKey& o) const { return tie() < o.tie(); }
    };
    struct TextEntry {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        int phase = -1;
        std::uint64_t used = 0;
    };

    struct PictureKey {
        std::string name;
        int w, h, fill;  // pixels
        std::uint32_t tint;
        int phase;  // upright: where the box starts within a pixel, in quarters (x * 4 + y); else -1
        auto tie() const { return std::tie(name, w, h, fill, tint, phase); }
        bool operator<(const PictureKey& o) const { return tie() < o.tie(); }
    };
    struct PictureEntry {
        SDL_Texture* texture = nullptr;  // none until the key shows on a second paint running
        Vec2 boxCentre{};                // where the picture's centre lies in the texture
        int w = 0, h = 0;
        int phase = -1;
        std::uint64_t used = 0;
    };

    // The items whose `members` entry is `which` (all of them when `members` is empty).
    // `area` is where the items' screen lies in the current target.
    void drawItems(const std::vector<DrawItem>& items, const std::vector<char>& members, char which, SDL_Rect area);
    void setClip(const std::optional<ScreenRect>& clip, SDL_Rect area);
    void addPicture(const DrawItem& item, Vec2 origin);
    void drawPicture(const DrawItem& item, Vec2 origin);
    SDL_Texture* rasterise(const DrawItem& item, PictureEntry& entry);
    void addPolygon(const std::vector<Vec2>& screenPoints, SDL_Color color);
    void flushGeometry(SDL_Renderer* target = nullptr);
    void countStill(const std::vector<DrawItem>& items);
    // Which items may come from the backdrop: still ones with nothing outside it
    // beneath them; with `within`, only those the backdrop in hand holds.
    std::vector<char> backdropMembers(const std::vector<DrawItem>& items, SDL_Rect area,
                                      const std::vector<std::uint64_t>* within);
    SDL_FRect bounds(const DrawItem& item, SDL_Rect area);
    bool paintBackdrop(const std::vector<DrawItem>& items, const std::vector<char>& members, SDL_Rect area,
                       Color background);
    void drawText(const DrawItem& item, Vec2 origin);
    TTF_Font* font(bool bold, int px);
    void dropTexts();
    static TextKey textKey(const DrawItem& item, int px);
    void evict();

    SDL_Renderer* renderer_;
    const SpriteRegistry& sprites_;
    bool ttf_ = false;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::map<std::pair<bool, int>, TTF_Font*> fonts_;
    std::uint64_t fontFiles_ = 0;  // the font files' version the fonts and texts were made with
    std::map<TextKey, TextEntry> texts_;
    std::uint64_t paints_ = 0;

    Mode mode_;
    std::map<PictureKey, PictureEntry> pictures_;
    // The still backdrop: how many paints running each item (by digest) has
    // shown unchanged, and the digests of the items the backdrop holds.
    std::map<std::uint64_t, int> stillFor_;
    std::vector<std::uint64_t> digests_;  // of the items of this paint
    std::uint64_t backdropPaint_ = 0;     // the paint that last drew the backdrop
    std::vector<std::uint64_t> memberDigests_;
    std::map<std::string, std::array<float, 4>> pictureBounds_;  // shapes' extent in box units
    SDL_Texture* backdrop_ = nullptr;
    std::vector<std::uint64_t> backdropDigests_;
    SDL_Rect backdropArea_{};
    Color backdropBackground_{};
    Stats stats_;
};

}  // namespace engine::sdl
