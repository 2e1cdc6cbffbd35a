#include "engine/sdl/painter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine::sdl {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kFeather = 1.0f;  // pixels of soft edge

Uint8 byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
SDL_Color toSdl(Color c) { return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}; }
float len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec2 norm(Vec2 v) {
    const float l = len(v);
    return l > 1e-6f ? Vec2{v.x / l, v.y / l} : Vec2{0, 0};
}
}  // namespace

Painter::Painter(SDL_Renderer* renderer, const SpriteRegistry& sprites) : renderer_(renderer), sprites_(sprites) {
    if (TTF_Init() == 0)
        ttf_ = true;
    else
        Log::error(std::string("Text rendering is unavailable: ") + TTF_GetError());
}

Painter::~Painter() {
    for (auto& [key, entry] : texts_) SDL_DestroyTexture(entry.texture);
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (ttf_) TTF_Quit();
}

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
            const int n = std::clamp(static_cast<int>(perimeter / 4), 12, 128);
            for (int i = 0; i < n; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
                pts.push_back(toBox(bw / 2 + std::cos(a) * bw / 2, bh / 2 + std::sin(a) * bh / 2));
            }
            return pts;
        }
        case Shape::Kind::RoundRect: {
            const float r = std::clamp(s.radius, 0.0f, 0.5f) * std::min(std::fabs(bw), std::fabs(bh));
            if (r < 0.5f) {
                pts = {toBox(0, 0), toBox(bw, 0), toBox(bw, bh), toBox(0, bh)};
                return pts;
            }
            const int n = std::clamp(static_cast<int>(r / 1.5f), 3, 16);
            const Vec2 centres[4] = {{bw - r, r}, {bw - r, bh - r}, {r, bh - r}, {r, r}};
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

    const int base = static_cast<int>(vertices_.size());
    const int n = static_cast<int>(p.size());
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
        const int in = base + 1 + 2 * i, out = in + 1;
        const int in2 = base + 1 + 2 * ((i + 1) % n), out2 = in2 + 1;
        indices_.insert(indices_.end(), {base, in, in2, in, out, in2, in2, out, out2});
    }
}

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
        const Color tint = shape.tinted ? item.color : Color{1, 1, 1, item.color.a};
        const Color c{shape.color.r * tint.r, shape.color.g * tint.g, shape.color.b * tint.b, shape.color.a * tint.a};
        addPolygon(screen, toSdl(c));
    }
}

void Painter::flushGeometry() {
    if (!indices_.empty())
        SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

TTF_Font* Painter::font(bool bold, int px) {
    auto key = std::make_pair(bold, px);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = ttf_ ? TTF_OpenFont(bold ? kFontBold : kFontRegular, px) : nullptr;
    if (!f && ttf_) Log::error(std::string("Cannot open the font: ") + TTF_GetError());
    fonts_[key] = f;
    return f;
}

void Painter::drawText(const DrawItem& item, Vec2 origin) {
    const int px = std::clamp(static_cast<int>(std::lround(item.pixelSize)), 4, 400);
    const int wrap = static_cast<int>(std::lround(item.wrapPixels));
    TextKey key{item.name, item.bold, px, wrap, wrap > 0 ? static_cast<int>(item.align) : 0};
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TTF_Font* f = font(item.bold, px);
        if (!f) return;
        const SDL_Color white{255, 255, 255, 255};
        // Wrapped lines line up on the same side as the label's anchor.
        TTF_SetFontWrappedAlign(f, item.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                   : item.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                    : TTF_WRAPPED_ALIGN_CENTER);
        SDL_Surface* surface = wrap > 0 ? TTF_RenderUTF8_Blended_Wrapped(f, item.name.c_str(), white, wrap)
                                        : TTF_RenderUTF8_Blended(f, item.name.c_str(), white);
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

void Painter::evictText() {
    // Texts not drawn for a while go; a label that changes every frame does not pile up textures.
    for (auto it = texts_.begin(); it != texts_.end();)
        if (paints_ - it->second.used > 120) {
            SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
}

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
    const SDL_Rect r{left, top, std::max(0, right - left), std::max(0, bottom - top)};
    SDL_RenderSetClipRect(renderer_, &r);
}

void Painter::paint(const std::vector<DrawItem>& items, SDL_Rect area, Color background) {
    ++paints_;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Color bg = toSdl(background);
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRect(renderer_, &area);
    SDL_RenderSetClipRect(renderer_, &area);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    const Vec2 origin{static_cast<float>(area.x), static_cast<float>(area.y)};
    std::optional<ScreenRect> clip;
    for (const DrawItem& item : items) {
        if (item.clip != clip) {
            flushGeometry();
            clip = item.clip;
            setClip(clip, area);
        }
        if (item.kind == DrawItem::Kind::Picture) {
            addPicture(item, origin);
        } else {
            flushGeometry();
            drawText(item, origin);
        }
    }
    flushGeometry();
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (paints_ % 60 == 0) evictText();
}

}  // namespace engine::sdl
