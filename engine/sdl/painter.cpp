/*
 * Paints a list of draw items, in list order, into an area of an SDL renderer. paint leads: in
 * Cached mode it settles which items at rest can come from one backdrop texture, then drawItems
 * draws the others on top. Shapes gather as triangles in vertices_ and indices_, and whatever is
 * drawn another way must call flushGeometry first, or the shapes queued before it would cover it.
 * Texts, and upright pictures in Cached mode, are kept as textures stamped with the paint number,
 * by which evict drops old ones.
 */
#include "engine/sdl/painter.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/ui/text_fit.h"

namespace engine::sdl {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kFeather = 1.0f;         // pixels of soft edge
constexpr int kStillPaints = 3;          // paints an item must keep to join the backdrop
constexpr std::size_t kMinBackdrop = 4;  // fewer still items are not worth a texture
// evict runs every 60 paints and asks for more than this, so an unused texture goes after 121 to
// 180 paints.
constexpr std::uint64_t kUnusedPaints = 120;
constexpr std::uint64_t kRefreshPaints =
    60;  // how long items at rest may wait to join the backdrop  // cached textures not drawn for this long go
constexpr int kMaxPicturePixels = 2048;

// Shared by the painters and the text metrics. Each remembers the version its open fonts came from
// and closes them once this one has moved on.
struct FontFiles {
    std::string paths[2] = {kFontRegular, kFontBold};  // regular, bold
    std::uint64_t version = 0;
};
FontFiles& fontFiles() {
    static FontFiles files;
    return files;
}

Uint8 byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
SDL_Color toSdl(Color c) { return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}; }
float len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec2 norm(Vec2 v) {
    const float l = len(v);
    return l > 1e-6f ? Vec2{v.x / l, v.y / l} : Vec2{0, 0};
}
}  // namespace

std::function<void(bool bold)>& onMissingGlyph() {
    static std::function<void(bool)> hook;
    return hook;
}

// Only records the path. Open fonts stay valid until the next paint or measurement sees the new
// version, so the onMissingGlyph hook may call this while a text is being drawn.
void useFontFile(bool bold, std::string path) {
    fontFiles().paths[bold ? 1 : 0] = std::move(path);
    ++fontFiles().version;
}

// Gives the layout a measuring function that needs no painter and opens fonts of its own. A failed
// start leaves started false, so a later call tries again.
void installTextMetrics() {
    struct Fonts {
        std::map<std::pair<bool, int>, TTF_Font*> open;
        std::map<std::tuple<std::string, bool, int, int>, Vec2> sizes;
        std::uint64_t version = 0;  // of the font files the open fonts are of
        void close() {
            for (auto& [key, f] : open)
                if (f) TTF_CloseFont(f);
            open.clear();
            sizes.clear();
        }
        ~Fonts() { close(); }
    };
    static Fonts fonts;  // kept for the run: the layout measures every frame a text changes
    static bool started = false;
    if (!started && TTF_Init() != 0) {  // a reference of its own, whatever painters come and go
        Log::error(std::string("Text measuring is unavailable: ") + TTF_GetError());
        return;
    }
    started = true;
    engine::TextMetrics::install([](const std::string& text, bool bold, float points, float wrapPoints) -> Vec2 {
        // Fonts open at whole pixel sizes, so other sizes are measured at the nearest one and
        // scaled: 13.4 points use a 13 pixel font, and a width of 100 becomes 100 * 13.4 / 13,
        // about 103.
        const int px = std::clamp(static_cast<int>(std::lround(points)), 4, 400);
        const int wrap = wrapPoints > 0 ? std::max(1, static_cast<int>(std::lround(wrapPoints))) : 0;
        // Fonts of files since replaced (the whole font arrived) are closed, and what they measured forgotten.
        if (fonts.version != fontFiles().version) {
            fonts.close();
            fonts.version = fontFiles().version;
        }
        const auto key = std::make_tuple(text, bold, px, wrap);
        if (auto it = fonts.sizes.find(key); it != fonts.sizes.end()) return it->second;
        TTF_Font*& f = fonts.open[{bold, px}];
        if (!f) f = TTF_OpenFont(fontFiles().paths[bold ? 1 : 0].c_str(), px);
        // Without a font the size is guessed from the number of bytes. The guess is not stored and
        // the null font is tried again at the next call, so real sizes take over once the file
        // opens.
        if (!f) return {static_cast<float>(text.size()) * points * 0.6f, points * 1.17f};
        const std::string shown = Painter::withKnownGlyphs(f, text);
        int w = 0, h = 0;
        if (wrap > 0 || shown.find('\n') != std::string::npos) {
            // The same wrapping the painter's texture gets.
            if (SDL_Surface* surface =
                    TTF_RenderUTF8_Blended_Wrapped(f, shown.c_str(), {255, 255, 255, 255}, static_cast<Uint32>(wrap))) {
                w = surface->w, h = surface->h;
                SDL_FreeSurface(surface);
            }
        } else if (TTF_SizeUTF8(f, shown.c_str(), &w, &h) != 0) {
            w = 0, h = TTF_FontLineSkip(f);
        }
        // Texts that keep changing would grow the map for the whole run; emptying it costs only
        // measuring again.
        if (fonts.sizes.size() > 20000) fonts.sizes.clear();
        const Vec2 size{static_cast<float>(w) * points / static_cast<float>(px),
                        static_cast<float>(h) * points / static_cast<float>(px)};
        fonts.sizes.emplace(key, size);
        return size;
    });
}

Painter::Painter(SDL_Renderer* renderer, const SpriteRegistry& sprites, Mode mode)
    : renderer_(renderer), sprites_(sprites), mode_(mode) {
    if (TTF_Init() == 0)
        ttf_ = true;
    else
        Log::error(std::string("Text rendering is unavailable: ") + TTF_GetError());
}

// The textures belong to the renderer, which must therefore outlive the painter. dropTexts closes
// the fonts before TTF_Quit gives up this painter's hold on the library.
Painter::~Painter() {
    dropTexts();
    for (auto& [key, entry] : pictures_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    if (ttf_) TTF_Quit();
}

// Clearing fonts_ also forgets failed opens, which font() keeps as null, so a replaced font file
// gets its try.
void Painter::dropTexts() {
    for (auto& [key, entry] : texts_) SDL_DestroyTexture(entry.texture);
    texts_.clear();
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    fonts_.clear();
    // The backdrop may hold texts too.
    if (backdrop_) SDL_DestroyTexture(backdrop_);
    backdrop_ = nullptr;
    backdropDigests_.clear();
}

// Returns the shape's border in box units, where 0 to 1 spans the picture, but works in pixels on
// the way: the number of points follows the size on screen, and corners stay circular in a picture
// that is not square. Polygon points are in box units already and come back unchanged.
std::vector<Vec2> Painter::outline(const Shape& s, float widthPx, float heightPx) {
    std::vector<Vec2> pts;
    const float bw = s.w * widthPx, bh = s.h * heightPx;  // the shape's box in pixels
    auto toBox = [&](float px, float py) {
        return Vec2{s.x + (widthPx > 0 ? px / widthPx : 0), s.y + (heightPx > 0 ? py / heightPx : 0)};
    };
    switch (s.kind) {
        case Shape::Kind::Polygon:
            return s.points;
        case Shape::Kind::Ellipse: {
            const float perimeter = kPi * (std::fabs(bw) + std::fabs(bh));
            // A 40 by 40 pixel circle gives 251 / 4, so 62 points about 2 pixels apart; the limits
            // keep small ones round and large ones cheap.
            const int n = std::clamp(static_cast<int>(perimeter / 4), 12, 128);
            for (int i = 0; i < n; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
                pts.push_back(toBox(bw / 2 + std::cos(a) * bw / 2, bh / 2 + std::sin(a) * bh / 2));
            }
            return pts;
        }
        case Shape::Kind::RoundRect: {
            // The radius is a fraction of the shorter side: 0.25 of an 80 by 40 box is 10 pixels,
            // which gives 6 steps, so 7 points a corner and 28 in all. Below half a pixel, four
            // plain corners do.
            const float r = std::clamp(s.radius, 0.0f, 0.5f) * std::min(std::fabs(bw), std::fabs(bh));
            if (r < 0.5f) {
                pts = {toBox(0, 0), toBox(bw, 0), toBox(bw, bh), toBox(0, bh)};
                return pts;
            }
            const int n = std::clamp(static_cast<int>(r / 1.5f), 3, 16);
            const Vec2 centres[4] = {{bw - r, r}, {bw - r, bh - r}, {r, bh - r}, {r, r}};
            // With y pointing down, these angles run clockwise from the top-right corner, in the
            // order of centres.
            const float starts[4] = {-kPi / 2, 0, kPi / 2, kPi};
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i <= n; ++i) {
                    const float a = starts[c] + kPi / 2 * static_cast<float>(i) / static_cast<float>(n);
                    pts.push_back(toBox(centres[c].x + std::cos(a) * r, centres[c].y + std::sin(a) * r));
                }
            return pts;
        }
    }
    return pts;
}

// Keeps the part of the polygon up to limit by walking its edges. A point inside is kept, and an
// edge that crosses adds the crossing: from x 0 to 1 with a limit of 0.25, t is 0.25. A crossing
// edge has its ends on different sides, so the division is never by zero. With nothing inside, the
// result is empty and addPolygon draws nothing.
std::vector<Vec2> Painter::clipRight(const std::vector<Vec2>& poly, float limit) {
    std::vector<Vec2> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        const bool ain = a.x <= limit, bin = b.x <= limit;
        if (ain) out.push_back(a);
        if (ain != bin) {
            const float t = (limit - a.x) / (b.x - a.x);
            out.push_back({limit, a.y + (b.y - a.y) * t});
        }
    }
    return out;
}

// Queues a filled polygon with a soft edge. Triangles fan out from the average of the points, and
// a ring one pixel further out fades to alpha 0. The fan suits outlines that can be seen whole
// from that centre, as convex ones can; a deep notch would be filled over. A square takes 9
// vertices and 36 indices.
void Painter::addPolygon(const std::vector<Vec2>& raw, SDL_Color color) {
    // Drop repeated points so that every edge has a direction.
    std::vector<Vec2> p;
    for (const Vec2& v : raw)
        if (p.empty() || len({v.x - p.back().x, v.y - p.back().y}) > 0.05f) p.push_back(v);
    while (p.size() > 1 && len({p.front().x - p.back().x, p.front().y - p.back().y}) <= 0.05f) p.pop_back();
    if (p.size() < 3) return;
    Vec2 c{0, 0};
    for (const Vec2& v : p) c = {c.x + v.x, c.y + v.y};
    c = {c.x / static_cast<float>(p.size()), c.y / static_cast<float>(p.size())};

    // Earlier polygons may still wait in the queue, so the indices count from its present end.
    const int base = static_cast<int>(vertices_.size());
    const int n = static_cast<int>(p.size());
    // The same colour at alpha 0, so that only the opacity changes across the edge and no dark rim
    // shows.
    SDL_Color clear = color;
    clear.a = 0;
    vertices_.push_back({{c.x, c.y}, color, {0, 0}});
    for (int i = 0; i < n; ++i) {
        const Vec2 prev = p[static_cast<std::size_t>((i + n - 1) % n)], cur = p[static_cast<std::size_t>(i)],
                   next = p[static_cast<std::size_t>((i + 1) % n)];
        // Outward normals of the two edges at this corner, whatever the winding.
        auto outward = [&](Vec2 a, Vec2 b) {
            Vec2 nrm = norm({b.y - a.y, a.x - b.x});
            const Vec2 mid{(a.x + b.x) / 2 - c.x, (a.y + b.y) / 2 - c.y};
            if (nrm.x * mid.x + nrm.y * mid.y < 0) nrm = {-nrm.x, -nrm.y};
            return nrm;
        };
        Vec2 nrm = norm({outward(prev, cur).x + outward(cur, next).x, outward(prev, cur).y + outward(cur, next).y});
        vertices_.push_back({{cur.x, cur.y}, color, {0, 0}});
        vertices_.push_back({{cur.x + nrm.x * kFeather, cur.y + nrm.y * kFeather}, clear, {0, 0}});
    }
    for (int i = 0; i < n; ++i) {
        // Vertices lie as the centre, then an inner and an outer one for each point. Each edge
        // takes one triangle of the fan and two of the soft strip: with base 0, the first edge
        // gives 0 1 3, 1 2 3 and 3 2 4.
        const int in = base + 1 + 2 * i, out = in + 1;
        const int in2 = base + 1 + 2 * ((i + 1) % n), out2 = in2 + 1;
        indices_.insert(indices_.end(), {base, in, in2, in, out, in2, in2, out, out2});
    }
}

// Places each shape by the item's axes, the vectors of the box's full width and height in pixels:
// their lengths give the size, their directions the turn. For an upright item at x 100 with axisX
// (40, 0), a point at 0.25 lands at 100 + 40 * -0.25 = 90. Fill cuts in box units before this, so
// the cut turns with the picture. A name the registry lacks draws a plain box.
void Painter::addPicture(const DrawItem& item, Vec2 origin) {
    static const Picture plain{{Shape::roundRect(0, 0, 1, 1, 0, {})}};
    const Picture* pic = sprites_.find(item.name);
    if (!pic) pic = &plain;
    const float wPx = len(item.axisX), hPx = len(item.axisY);
    for (const Shape& shape : pic->shapes) {
        auto box = outline(shape, wPx, hPx);
        if (item.fill < 1) box = clipRight(box, item.fill);
        std::vector<Vec2> screen;
        screen.reserve(box.size());
        for (const Vec2& b : box)
            screen.push_back({origin.x + item.center.x + item.axisX.x * (b.x - 0.5f) + item.axisY.x * (b.y - 0.5f),
                              origin.y + item.center.y + item.axisX.y * (b.x - 0.5f) + item.axisY.y * (b.y - 0.5f)});
        // Shapes that are not tinted keep their own colour but still fade with the item.
        const Color tint = shape.tinted ? item.color : Color{1, 1, 1, item.color.a};
        const Color c{shape.color.r * tint.r, shape.color.g * tint.g, shape.color.b * tint.b, shape.color.a * tint.a};
        addPolygon(screen, toSdl(c));
    }
}

// Draws the queue in one call, to renderer_ unless a target is given, and empties both lists
// together, as the indices count into the vertices.
void Painter::flushGeometry(SDL_Renderer* target) {
    if (!indices_.empty())
        SDL_RenderGeometry(target ? target : renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

// Holds what a text's texture depends on, so that equal keys share one. Alignment counts only when
// lines wrap, as a single line looks the same whichever side it is anchored to, and the width
// limit only when they do not. Colour is left out because it is applied when drawing. bounds must
// build the same key, from the same px, to find the size.
Painter::TextKey Painter::textKey(const DrawItem& item, int px) {
    const int wrap = static_cast<int>(std::lround(item.wrapPixels));
    const int maxPx = wrap > 0 ? 0 : static_cast<int>(std::lround(item.maxPixels));
    return {item.name, item.bold, px, wrap, wrap > 0 ? static_cast<int>(item.align) : 0, maxPx};
}

namespace {

// The invisible parts of emoji sequences: joiners, presentation selectors and skin tones.
bool joinsEmoji(char32_t cp) {
    return cp == 0x200D || cp == 0xFE0E || cp == 0xFE0F || (cp >= 0x1F3FB && cp <= 0x1F3FF);
}

}  // namespace

// Replaces what the font cannot draw, for measuring and painting alike, so that both see the same
// text. If every character is known the text comes back untouched; otherwise joiners, selectors
// and skin tones are dropped throughout. Three missing pictures linked by U+200D give one mark:
// the first writes it, and each joiner sets joined, which silences the picture after it.
std::string Painter::withKnownGlyphs(TTF_Font* f, const std::string& text) {
    const std::u32string points = decodeUtf8(text);
    auto known = [f](char32_t cp) { return cp < 0x80 || TTF_GlyphIsProvided32(f, static_cast<Uint32>(cp)); };
    if (std::all_of(points.begin(), points.end(), known)) return text;
    // One mark per missing picture (a name of emoji keeps its length), in a form the font has.
    const char32_t mark = known(0xFFFD) ? 0xFFFD : '?';
    std::u32string out;
    bool joined = false;  // a joiner follows a missing picture: the next one belongs to it
    for (char32_t cp : points) {
        if (joinsEmoji(cp)) {
            joined = joined || cp == 0x200D;
            continue;
        }
        if (known(cp))
            out += cp;
        else if (!joined)
            out += mark;
        joined = false;
    }
    return encodeUtf8(out);
}

// Works on code points, so a cut never splits a UTF-8 character. If nothing fits, the ellipsis
// comes back alone, even when it is wider than maxPx; a text that cannot be measured comes back
// whole.
std::string Painter::cutToWidth(TTF_Font* f, const std::string& text, int maxPx) {
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0 || w <= maxPx) return text;
    const std::u32string points = decodeUtf8(text), ellipsis = U"\u2026";
    // The longest start that fits with the ellipsis, found by halving.
    std::size_t lo = 0, hi = points.size();
    while (lo < hi) {
        // Rounding up makes the loop end: with lo 3 and hi 4, mid is 4 and one bound moves,
        // whereas a mid of 3 that fits would leave lo where it was for ever.
        const std::size_t mid = (lo + hi + 1) / 2;
        if (TTF_SizeUTF8(f, encodeUtf8(points.substr(0, mid) + ellipsis).c_str(), &w, &h) == 0 && w <= maxPx)
            lo = mid;
        else
            hi = mid - 1;
    }
    std::u32string head = points.substr(0, lo);
    while (!head.empty() && head.back() == U' ') head.pop_back();
    return encodeUtf8(head + ellipsis);
}

TTF_Font* Painter::font(bool bold, int px) {
    auto key = std::make_pair(bold, px);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = ttf_ ? TTF_OpenFont(fontFiles().paths[bold ? 1 : 0].c_str(), px) : nullptr;
    if (!f && ttf_) Log::error(std::string("Cannot open the font: ") + TTF_GetError());
    // A failure is stored as null too, so it is logged once per size and weight and not at every
    // draw.
    fonts_[key] = f;
    return f;
}

// Draws a text from its texture, made at the first draw. The texture is white and takes its colour
// when drawn, so a label that fades keeps it. item.center is the anchor the text turns about: its
// left end, right end or middle by alignment, and half its height. If no surface or texture can be
// made, nothing is stored and the next draw tries again.
void Painter::drawText(const DrawItem& item, Vec2 origin) {
    const int px = std::clamp(static_cast<int>(std::lround(item.pixelSize)), 4, 400);
    TextKey key = textKey(item, px);
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TTF_Font* f = font(item.bold, px);
        if (!f) return;
        std::string shown = withKnownGlyphs(f, item.name);
        if (shown != item.name && onMissingGlyph()) onMissingGlyph()(item.bold);
        if (key.maxPx > 0) shown = cutToWidth(f, shown, key.maxPx);
        const SDL_Color white{255, 255, 255, 255};
        // Wrapped lines line up on the same side as the label's anchor.
        TTF_SetFontWrappedAlign(f, item.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                   : item.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                    : TTF_WRAPPED_ALIGN_CENTER);
        SDL_Surface* surface = key.wrap > 0 ? TTF_RenderUTF8_Blended_Wrapped(f, shown.c_str(), white, key.wrap)
                                            : TTF_RenderUTF8_Blended(f, shown.c_str(), white);
        if (!surface) return;
        TextEntry entry;
        entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        entry.w = surface->w;
        entry.h = surface->h;
        SDL_FreeSurface(surface);
        if (!entry.texture) return;
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        it = texts_.emplace(std::move(key), entry).first;
    }
    TextEntry& e = it->second;
    e.used = paints_;
    const SDL_Color c = toSdl(item.color);
    SDL_SetTextureColorMod(e.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(e.texture, c.a);
    const float w = static_cast<float>(e.w), h = static_cast<float>(e.h);
    const float pivotX = item.align == TextAlign::Left ? 0 : item.align == TextAlign::Right ? w : w / 2;
    const SDL_FRect dst{origin.x + item.center.x - pivotX, origin.y + item.center.y - h / 2, w, h};
    const SDL_FPoint pivot{pivotX, h / 2};
    const double angle = std::atan2(item.axisX.y, item.axisX.x) * 180.0 / kPi;
    SDL_RenderCopyExF(renderer_, e.texture, nullptr, &dst, angle, &pivot, SDL_FLIP_NONE);
}

// Draws the picture once into a memory surface, turns that into a texture and stores it in entry
// with the place of the picture's centre inside it. Returns nullptr when it would be too large or
// a step fails; drawPicture then draws geometry.
SDL_Texture* Painter::rasterise(const DrawItem& item, PictureEntry& entry) {
    const float w = std::round(len(item.axisX)), h = std::round(len(item.axisY));
    static const Picture plain{{Shape::roundRect(0, 0, 1, 1, 0, {})}};
    const Picture* pic = sprites_.find(item.name);
    if (!pic) pic = &plain;
    // The shapes may reach outside the picture's box: the texture holds all of them.
    float minX = 0, minY = 0, maxX = w, maxY = h;
    for (const Shape& shape : pic->shapes)
        for (const Vec2& b : outline(shape, w, h)) {
            minX = std::min(minX, b.x * w);
            maxX = std::max(maxX, b.x * w);
            minY = std::min(minY, b.y * h);
            maxY = std::max(maxY, b.y * h);
        }
    // The margin has room for the soft edge and a shift of up to three quarters of a pixel: a 40
    // pixel wide box with nothing outside it has left -2 and a width of 45.
    const int left = static_cast<int>(std::floor(minX)) - 2, top = static_cast<int>(std::floor(minY)) - 2;
    const int tw = static_cast<int>(std::ceil(maxX)) + 3 - left, th = static_cast<int>(std::ceil(maxY)) + 3 - top;
    if (tw > kMaxPicturePixels || th > kMaxPicturePixels) return nullptr;

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    SDL_Renderer* soft = SDL_CreateSoftwareRenderer(surface);
    if (!soft) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    SDL_SetRenderDrawColor(soft, 0, 0, 0, 0);
    SDL_RenderClear(soft);
    SDL_SetRenderDrawBlendMode(soft, SDL_BLENDMODE_BLEND);
    DrawItem flat = item;
    // An upright picture is rasterised at its place within the pixel grid, so that it lands on whole pixels.
    const int phase = std::max(0, entry.phase);
    // The phase packs two quarters: 6 means 6 / 4 = 1, a quarter pixel right, and 6 % 4 = 2, half
    // a pixel down.
    flat.center = {w / 2 - static_cast<float>(left) + static_cast<float>(phase / 4) / 4,
                   h / 2 - static_cast<float>(top) + static_cast<float>(phase % 4) / 4};
    flat.axisX = {w, 0};
    flat.axisY = {0, h};
    // The queue is shared, so what waits in it must go to the real renderer before this picture's
    // shapes are queued for the software one.
    flushGeometry();
    addPicture(flat, {0, 0});
    flushGeometry(soft);
    // Drawing still held by the software renderer must reach the surface before its pixels are
    // read.
    SDL_RenderFlush(soft);
    SDL_DestroyRenderer(soft);
    // Blending onto a clear surface leaves colours multiplied by their alpha; the
    // texture is drawn with ordinary blending, so divide it back out.
    auto* px = static_cast<Uint32*>(surface->pixels);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            Uint32& p = px[y * surface->pitch / 4 + x];
            const Uint32 a = p >> 24;
            if (a == 0 || a == 255) continue;
            // A channel stored as 100 at alpha 128 becomes 199. The limit catches results above
            // 255, which would spill into the next channel.
            auto un = [a](Uint32 c) { return std::min<Uint32>(255, (c * 255 + a / 2) / a); };
            p = a << 24 | un((p >> 16) & 0xff) << 16 | un((p >> 8) & 0xff) << 8 | un(p & 0xff);
        }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    entry.texture = texture;
    entry.boxCentre = flat.center;
    entry.w = tw;
    entry.h = th;
    ++stats_.pictureTextures;
    return texture;
}

// Chooses between texture and geometry for one picture. A look, meaning its name, size, fill, tint
// and place within a pixel, is drawn as geometry at first and as a texture once it shows again.
// Steps of a tween thus leave entries without textures, which evict removes.
void Painter::drawPicture(const DrawItem& item, Vec2 origin) {
    const float wPx = len(item.axisX), hPx = len(item.axisY);
    const int w = static_cast<int>(std::lround(wPx)), h = static_cast<int>(std::lround(hPx));
    // Only upright pictures at a whole-pixel size are cached; turning or scaling
    // ones (cars on a bend, a tween) stay geometry, which is exact at any angle.
    const bool upright = std::fabs(item.axisX.y) < 1e-3f && std::fabs(item.axisY.x) < 1e-3f && item.axisX.x > 0 &&
                         item.axisY.y > 0 && std::fabs(wPx - static_cast<float>(w)) < 1e-3f &&
                         std::fabs(hPx - static_cast<float>(h)) < 1e-3f && w >= 1 && h >= 1 && w <= kMaxPicturePixels &&
                         h <= kMaxPicturePixels;
    if (!upright) {
        addPicture(item, origin);
        return;
    }
    // Keeps the place within a pixel to the nearest quarter: 10.3 gives 1, and 10.9 gives 4, which
    // wraps to 0. Rounding dst then makes up the whole pixel, so that picture lands at 11.
    auto quarter = [](float v) { return static_cast<int>(std::lround((v - std::floor(v)) * 4)) % 4; };
    const float left = origin.x + item.center.x - wPx / 2, top = origin.y + item.center.y - hPx / 2;
    const float fill = std::clamp(item.fill, 0.0f, 1.0f);
    const SDL_Color tint = toSdl(item.color);
    // One shape fades exactly by the texture's alpha; overlapping shapes must be
    // rasterised at their alpha, as each is blended on its own over what lies beneath.
    const Picture* pic = sprites_.find(item.name);
    const bool oneShape = !pic || pic->shapes.size() == 1;
    // A one-shape picture keeps the same key and texture through a whole fade; with several shapes
    // each alpha is a key of its own.
    const Uint8 rasterAlpha = oneShape ? 255 : tint.a;
    PictureKey key{item.name,
                   w,
                   h,
                   static_cast<int>(std::lround(fill * wPx)),
                   static_cast<std::uint32_t>(tint.r) << 24 | static_cast<std::uint32_t>(tint.g) << 16 |
                       static_cast<std::uint32_t>(tint.b) << 8 | rasterAlpha,
                   quarter(left) * 4 + quarter(top)};
    auto [it, fresh] = pictures_.try_emplace(std::move(key));
    PictureEntry& e = it->second;
    // A look seen for the first time may be one step of a fade: geometry until it shows again.
    const bool again = !fresh && e.used + 1 >= paints_;
    // Set only now, as the test above needs the paint in which this look was last drawn.
    e.used = paints_;
    e.phase = it->first.phase;
    DrawItem keyed = item;
    // The texture must match its key and not the item that came first: on a 40 pixel wide picture
    // a fill of 0.512 counts as 20 pixels and is rasterised at 0.5.
    keyed.fill = static_cast<float>(it->first.fill) / static_cast<float>(w);
    keyed.color.a = static_cast<float>(rasterAlpha) / 255;
    if (!e.texture && (!again || !rasterise(keyed, e))) {
        addPicture(item, origin);
        return;
    }
    flushGeometry();  // what was queued before lies beneath
    // The texture was rasterised at this place within the pixel grid: it lands on whole pixels.
    const SDL_Rect dst{static_cast<int>(std::lround(origin.x + item.center.x - e.boxCentre.x)),
                       static_cast<int>(std::lround(origin.y + item.center.y - e.boxCentre.y)), e.w, e.h};
    SDL_SetTextureAlphaMod(e.texture, oneShape ? tint.a : 255);
    SDL_RenderCopy(renderer_, e.texture, nullptr, &dst);
}

// The clip is relative to the area, so the area's corner is added: with area.x 100, a left edge of
// 10.4 becomes 110. Without a clip, the area itself still bounds the drawing.
void Painter::setClip(const std::optional<ScreenRect>& clip, SDL_Rect area) {
    if (!clip) {
        SDL_RenderSetClipRect(renderer_, &area);
        return;
    }
    // Whole pixels nearest the clip's edges, inside the game's area.
    const int left = std::max(area.x, area.x + static_cast<int>(std::lround(clip->left)));
    const int top = std::max(area.y, area.y + static_cast<int>(std::lround(clip->top)));
    const int right = std::min(area.x + area.w, area.x + static_cast<int>(std::lround(clip->right)));
    const int bottom = std::min(area.y + area.h, area.y + static_cast<int>(std::lround(clip->bottom)));
    // A clip wholly outside the area would have right before left; it gets size 0 instead of a
    // negative one.
    const SDL_Rect r{left, top, std::max(0, right - left), std::max(0, bottom - top)};
    SDL_RenderSetClipRect(renderer_, &r);
}

// Draws the items in order, or only those whose mark in members equals which; empty members means
// all of them. paintBackdrop asks for 1 and paint for 0. Geometry gathers across items until a
// text, a cached texture or a change of clip forces it out.
void Painter::drawItems(const std::vector<DrawItem>& items, const std::vector<char>& members, char which,
                        SDL_Rect area) {
    const Vec2 origin{static_cast<float>(area.x), static_cast<float>(area.y)};
    std::optional<ScreenRect> clip;
    SDL_RenderSetClipRect(renderer_, &area);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!members.empty() && members[i] != which) continue;
        const DrawItem& item = items[i];
        if (item.clip != clip) {
            // Shapes in the queue belong to the old clip and must be drawn before it changes.
            flushGeometry();
            clip = item.clip;
            setClip(clip, area);
        }
        if (item.kind == DrawItem::Kind::Picture) {
            mode_ == Mode::Cached ? drawPicture(item, origin) : addPicture(item, origin);
        } else {
            flushGeometry();
            drawText(item, origin);
        }
    }
    flushGeometry();
}

namespace {
// The screen box around centre + ax * u + ay * v for u in [u0, u1] and v in [v0, v1], grown by `pad`.
SDL_FRect around(Vec2 centre, Vec2 ax, Vec2 ay, float u0, float u1, float v0, float v1, float pad) {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (float u : {u0, u1})
        for (float v : {v0, v1}) {
            const float x = centre.x + ax.x * u + ay.x * v, y = centre.y + ax.y * u + ay.y * v;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    return {minX - pad, minY - pad, maxX - minX + 2 * pad, maxY - minY + 2 * pad};
}
}  // namespace

// The box an item may touch, relative to the area's corner as item.center is. It may be too large
// but not too small, since backdropMembers finds overlaps by it; the padding covers soft edges and
// rounding.
SDL_FRect Painter::bounds(const DrawItem& item, SDL_Rect area) {
    if (item.kind == DrawItem::Kind::Text) {
        // A text's size is known once it has been rendered; until then it may be anywhere.
        const int px = std::clamp(static_cast<int>(std::lround(item.pixelSize)), 4, 400);
        auto it = texts_.find(textKey(item, px));
        if (it == texts_.end()) return {0, 0, static_cast<float>(area.w), static_cast<float>(area.h)};
        const float w = static_cast<float>(it->second.w), h = static_cast<float>(it->second.h);
        const float pivot = item.align == TextAlign::Left ? 0 : item.align == TextAlign::Right ? w : w / 2;
        const Vec2 along = norm(item.axisX);
        return around(item.center, along, {-along.y, along.x}, -pivot, w - pivot, -h / 2, h / 2, 2);
    }
    // Shapes may reach outside the picture's box: its extent in box units, found once per picture.
    auto [b, fresh] = pictureBounds_.try_emplace(item.name, std::array<float, 4>{0, 0, 1, 1});
    if (fresh)
        if (const Picture* pic = sprites_.find(item.name))
            for (const Shape& shape : pic->shapes) {
                std::vector<Vec2> pts = shape.points;
                pts.push_back({shape.x, shape.y});
                pts.push_back({shape.x + shape.w, shape.y + shape.h});
                for (const Vec2& p : pts)
                    b->second = {std::min(b->second[0], p.x), std::min(b->second[1], p.y), std::max(b->second[2], p.x),
                                 std::max(b->second[3], p.y)};
            }
    const auto& e = b->second;
    return around(item.center, item.axisX, item.axisY, e[0] - 0.5f, e[2] - 0.5f, e[1] - 0.5f, e[3] - 0.5f,
                  kFeather + 2);
}

// Counts for how many paints in a row each digest has shown. The new map is built from the old
// one, so a digest that misses a paint starts again at 1, and equal items in one paint do not add
// up.
void Painter::countStill(const std::vector<DrawItem>& items) {
    std::map<std::uint64_t, int> still;
    digests_.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        digests_[i] = digest(items[i]);
        auto old = stillFor_.find(digests_[i]);
        still[digests_[i]] = old == stillFor_.end() ? 1 : old->second + 1;
    }
    stillFor_ = std::move(still);
}

// Marks the items that can be in the backdrop, from the bottom up. The backdrop is drawn first, so
// an item that overlaps one left out below it must stay out too, or it would sink beneath that
// one: a still panel over a moving car stays out, and so does a label on the panel. With within,
// only the digests listed may join, each as often as listed. Needs countStill to have run on the
// same items, and leaves the members' digests, in order, in memberDigests_.
std::vector<char> Painter::backdropMembers(const std::vector<DrawItem>& items, SDL_Rect area,
                                           const std::vector<std::uint64_t>* within) {
    std::multiset<std::uint64_t> allowed;
    if (within) allowed.insert(within->begin(), within->end());
    std::vector<char> members(items.size(), 0);
    std::vector<SDL_FRect> outside;
    memberDigests_.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        SDL_FRect box = bounds(items[i], area);
        if (const auto& c = items[i].clip) {  // a clipped item shows only within its clip
            const SDL_FRect clip{c->left, c->top, c->right - c->left, c->bottom - c->top};
            // An item wholly outside its clip gets an empty box, which intersects nothing and so
            // holds no other item back.
            if (!SDL_IntersectFRect(&box, &clip, &box)) box = {0, 0, 0, 0};
        }
        // True from the fourth paint in a row with the same digest.
        bool join = stillFor_[digests_[i]] > kStillPaints;
        if (join && within) {
            auto it = allowed.find(digests_[i]);
            join = it != allowed.end();
            if (join) allowed.erase(it);
        }
        for (const SDL_FRect& o : outside)
            if (join && SDL_HasIntersectionF(&box, &o)) join = false;
        if (join) {
            members[i] = 1;
            memberDigests_.push_back(digests_[i]);
        } else {
            outside.push_back(box);
        }
    }
    return members;
}

// Draws the members over the background into a texture the size of the area and records what it
// shows. It copies memberDigests_, so it must follow the backdropMembers call that made members.
// On false, paint draws every item directly.
bool Painter::paintBackdrop(const std::vector<DrawItem>& items, const std::vector<char>& members, SDL_Rect area,
                            Color background) {
    if (!SDL_RenderTargetSupported(renderer_)) return false;
    if (backdrop_ && (backdropArea_.w != area.w || backdropArea_.h != area.h)) {
        SDL_DestroyTexture(backdrop_);
        backdrop_ = nullptr;
    }
    if (!backdrop_)
        backdrop_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, area.w, area.h);
    if (!backdrop_ || SDL_SetRenderTarget(renderer_, backdrop_) != 0) return false;
    const SDL_Color bg = toSdl(background);
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    drawItems(items, members, 1, {0, 0, area.w, area.h});
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    // The backdrop is opaque, so copying it needs no blending.
    SDL_SetTextureBlendMode(backdrop_, SDL_BLENDMODE_NONE);
    backdropDigests_ = memberDigests_;
    backdropPaint_ = paints_;
    backdropArea_ = area;
    backdropBackground_ = background;
    ++stats_.backdropRedraws;
    return true;
}

// used is never ahead of paints_, so the unsigned difference does not wrap.
void Painter::evict() {
    // Texts and pictures not drawn for a while go; a label that changes every
    // frame or a picture in a scale tween does not pile up textures.
    for (auto it = texts_.begin(); it != texts_.end();)
        if (paints_ - it->second.used > kUnusedPaints) {
            SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    for (auto it = pictures_.begin(); it != pictures_.end();)
        if (paints_ - it->second.used > kUnusedPaints) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = pictures_.erase(it);
        } else {
            ++it;
        }
}

// Paints one frame and leaves presenting it to the caller. The order matters: countStill feeds
// backdropMembers, and the backdrop is finished before the output is cleared, because drawing it
// switches the render target.
void Painter::paint(const std::vector<DrawItem>& items, SDL_Rect area, Color background) {
    ++paints_;
    if (fontFiles_ != fontFiles().version) {
        dropTexts();
        fontFiles_ = fontFiles().version;
    }
    std::vector<char> members;
    bool fromBackdrop = false;
    if (mode_ == Mode::Cached) {
        countStill(items);
        // The backdrop in hand serves while everything in it still shows, unchanged and
        // with nothing new beneath it; items that came to rest since join at the next
        // redraw, or after a while, so that a car passing by does not redraw it each frame.
        if (backdrop_ && backdropArea_.x == area.x && backdropArea_.y == area.y && backdropArea_.w == area.w &&
            backdropArea_.h == area.h && backdropBackground_ == background) {
            members = backdropMembers(items, area, &backdropDigests_);
            // Equal lists mean that every item of the backdrop was found again in the same order,
            // and none was held back by something below it.
            fromBackdrop = memberDigests_ == backdropDigests_;
        }
        if (!fromBackdrop || paints_ - backdropPaint_ >= kRefreshPaints) {
            auto all = backdropMembers(items, area, nullptr);
            // Once 60 paints have passed since the last redraw, this is tried at each paint, but a
            // backdrop that still serves is redrawn only when it would gain items.
            if (!fromBackdrop || memberDigests_.size() > backdropDigests_.size()) {
                members = std::move(all);
                fromBackdrop = memberDigests_.size() >= kMinBackdrop && paintBackdrop(items, members, area, background);
            } else {
                // The second backdropMembers call overwrote the digests; they go back to those of
                // the backdrop in use, which members still describes.
                memberDigests_ = backdropDigests_;
            }
        }
        // An empty list makes drawItems draw everything; marks without a backdrop would leave the
        // marked items out.
        if (!fromBackdrop) members.clear();
        stats_.backdropItems = fromBackdrop ? memberDigests_.size() : 0;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // A see-through background (an icon's) stays see-through in the picture.
    const SDL_Color bg = toSdl(background);
    // Clears the bars around the area too; a backdrop that covers the whole output makes this
    // needless.
    if (area.x != 0 || area.y != 0 || area.w != ow || area.h != oh || !fromBackdrop) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, bg.a == 255 ? 255 : 0);
        SDL_RenderClear(renderer_);
    }
    if (fromBackdrop) {
        SDL_RenderCopy(renderer_, backdrop_, nullptr, &area);
    } else {
        // Without blending, the background's own alpha is written as it is.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, bg.a);
        SDL_RenderFillRect(renderer_, &area);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    drawItems(items, members, 0, area);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (paints_ % 60 == 0) evict();
}

}  // namespace engine::sdl
