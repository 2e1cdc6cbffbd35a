/*
 * Turns the world's active objects into a flat list of screen-space items. The tree walk hands
 * layer, clip and alpha down from parent to child; the list builder makes items from the sprites
 * and labels it meets, drops those wholly outside their clip and sorts the rest back to front. The
 * digests hash such items so that two frames can be compared. Without a main camera the list is
 * empty, while the walk itself still runs but applies no clips.
 */
#include "engine/ui/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/class_level_state.h"
#include "engine/core/log.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text_fit.h"

namespace engine {

// A function-local static is built on first use, so static initialisers elsewhere can reach it in
// any order. std::less<> allows a lookup by string_view without making a string.
std::map<std::string, int, std::less<>>& SortingLayers::table() {
    static std::map<std::string, int, std::less<>> layers{{"Default", 0}};
    return layers;
}

// Scenes define their layers when they are built; a fresh run starts with the default one only.
const bool SortingLayers::registered_ = ClassLevelState::add("SortingLayers", [] { table() = {{"Default", 0}}; });

void SortingLayers::define(const std::string& name, int value) { table()[name] = value; }

int SortingLayers::value(std::string_view name) {
    auto it = table().find(name);
    if (it != table().end()) return it->second;
    Log::warning("Unknown drawing layer \"" + std::string(name) + "\"; using the default layer");
    return 0;
}

// Rectangles that don't meet come out inverted: spans 0 to 10 and 20 to 30 give left 20 and right
// 10. The tree walk relies on this to detect an empty clip.
ScreenRect ScreenRect::intersect(const ScreenRect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
}

namespace {
// The screen bounds of a clip's rectangle, within the clip around it.
std::optional<ScreenRect> clipOf(const GameObject& o, const Camera* cam, const std::optional<ScreenRect>& outer) {
    auto* c = cam ? o.getComponent<ClipRect>() : nullptr;
    if (!c || !c->enabled()) return outer;
    const float hx = c->size.x / 2, hy = c->size.y / 2;
    // Starts inside out, so the first corner sets all four sides. A square 100 pixels wide, turned
    // by 45 degrees, ends up with bounds about 141 pixels wide.
    ScreenRect r{1e30f, 1e30f, -1e30f, -1e30f};
    for (const Vec3 corner : {Vec3{-hx, -hy, 0}, Vec3{hx, -hy, 0}, Vec3{-hx, hy, 0}, Vec3{hx, hy, 0}}) {
        const Vec2 p = cam->worldToScreenPoint(o.transform().transformPoint(corner));
        r = {std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x), std::max(r.bottom, p.y)};
    }
    return outer ? r.intersect(*outer) : r;
}
}  // namespace

void forEachDrawable(const World& world, const std::function<void(GameObject&, const DrawPlace&)>& fn) {
    const Camera* cam = Camera::main(world);
    std::uint32_t seq = 0;
    std::function<void(GameObject&, const DrawPlace&)> walk = [&](GameObject& o, const DrawPlace& parent) {
        // Returning here skips the whole subtree, so descendants of an inactive object use up no
        // sequence numbers.
        if (!o.activeSelf() || o.pendingDestroy()) return;
        // The number is taken before the children are walked, so at equal layer and order a parent
        // draws beneath its children.
        DrawPlace place{o.layer != 0 ? o.layer : parent.layer, seq++, parent.clip, parent.alpha};
        if (auto* g = o.getComponent<AlphaGroup>(); g && g->enabled()) place.alpha *= g->alpha;
        fn(o, place);
        if (o.childCount() == 0) return;
        // Must come after fn, which has to see the clip from the ancestors and not the object's
        // own.
        place.clip = clipOf(o, cam, parent.clip);
        // Nothing below can show through an empty clip, so the descendants aren't visited at all.
        if (place.clip && (place.clip->right <= place.clip->left || place.clip->bottom <= place.clip->top)) return;
        for (std::size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i), place);
    };
    for (std::size_t i = 0; i < world.roots().size(); ++i) walk(*world.roots()[i], {});
}

float pixelsPerUnit(const World& world) {
    auto* cam = Camera::main(world);
    if (!cam || cam->orthographicSize <= 0) return 0;
    // orthographicSize is half the height of the view: 800 pixels at size 8 give 50 pixels per
    // unit.
    return static_cast<float>(world.screen().height) / (2 * cam->orthographicSize);
}

namespace {
Vec2 sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Screen bounds that surely hold the item. A text's size depends on the font,
// so it is bounded from above: no glyph is wider than its pixel size.
ScreenRect boundsOf(const DrawItem& d) {
    if (d.kind == DrawItem::Kind::Picture) {
        // Half extents of the box around a possibly rotated picture: axes (30, 40) and (-40, 30)
        // give 35 both ways.
        const float hx = (std::fabs(d.axisX.x) + std::fabs(d.axisY.x)) / 2;
        const float hy = (std::fabs(d.axisX.y) + std::fabs(d.axisY.y)) / 2;
        return {d.center.x - hx, d.center.y - hy, d.center.x + hx, d.center.y + hy};
    }
    // The length is in bytes, so multi-byte characters only make the estimate wider. For example,
    // 20 bytes at 10 pixels run to 200; wrapped at 80 that counts as 3 lines, 45 pixels high.
    const float run = static_cast<float>(d.name.size()) * d.pixelSize;
    const float lines = 1 + static_cast<float>(std::count(d.name.begin(), d.name.end(), '\n')) +
                        (d.wrapPixels > 0 ? std::floor(run / d.wrapPixels) : 0);
    float w = d.wrapPixels > 0 ? std::min(run, d.wrapPixels) : run;
    if (d.maxPixels > 0) w = std::min(w, d.maxPixels);
    const float h = lines * d.pixelSize * 1.5f;
    // For tilted text, a square reaching one diagonal out from the anchor covers every angle and
    // alignment, as the text extends at most w to either side.
    if (std::fabs(d.axisX.y) > 0.01f * std::fabs(d.axisX.x)) {
        const float r = std::sqrt(w * w + h * h);
        return {d.center.x - r, d.center.y - r, d.center.x + r, d.center.y + r};
    }
    const float left = d.align == TextAlign::Left    ? d.center.x
                       : d.align == TextAlign::Right ? d.center.x - w
                                                     : d.center.x - w / 2;
    return {left, d.center.y - h / 2, left + w, d.center.y + h / 2};
}

// Keeps the item unless its clip hides it whole.
void keep(std::vector<DrawItem>& items, DrawItem&& d) {
    if (d.clip && !boundsOf(d).overlaps(*d.clip)) return;
    items.push_back(std::move(d));
}
}  // namespace

std::vector<DrawItem> buildDrawList(const World& world) {
    std::vector<DrawItem> items;
    auto* cam = Camera::main(world);
    if (!cam) return items;
    auto screenOf = [&](Vec3 w) { return cam->worldToScreenPoint(w); };
    forEachDrawable(world, [&](GameObject& o, const DrawPlace& place) {
        const Transform& t = o.transform();
        const Vec3 c = t.transformPoint({0, 0, 0});
        const Vec2 cs = screenOf(c);
        // The item's own alpha is multiplied by that of the groups above it, so a faded-out panel
        // yields no items.
        if (auto* s = o.getComponent<Sprite>();
            s && s->enabled() && s->color.a * place.alpha > 0.001f && s->fillAmount > 0) {
            DrawItem d;
            d.kind = DrawItem::Kind::Picture;
            d.object = &o;
            d.name = s->spriteName;
            d.color = s->color;
            d.color.a *= place.alpha;
            d.center = cs;
            // Subtracting the centre leaves a pure direction and length, which carries the
            // rotation, scale and camera zoom together.
            d.axisX = sub(screenOf(t.transformPoint({s->size.x, 0, 0})), cs);
            d.axisY = sub(screenOf(t.transformPoint({0, -s->size.y, 0})), cs);
            d.fill = std::min(1.0f, s->fillAmount);
            d.clip = place.clip;
            d.layer = place.layer;
            d.order = s->sortingOrder;
            d.sequence = place.sequence;
            if (length(d.axisX) > 0.01f && length(d.axisY) > 0.01f) keep(items, std::move(d));
        }
        if (auto* l = o.getComponent<Label>();
            l && l->enabled() && l->color.a * place.alpha > 0.001f && !l->text.empty()) {
            DrawItem d;
            d.kind = DrawItem::Kind::Text;
            d.object = &o;
            d.name = l->text;
            d.color = l->color;
            d.color.a *= place.alpha;
            d.center = cs;
            // A label has no size of its own, so its axes span one local unit. Their lengths are
            // therefore pixels per unit: a wrapWidth of 3 at 50 pixels per unit becomes 150.
            d.axisX = sub(screenOf(t.transformPoint({1, 0, 0})), cs);
            d.axisY = sub(screenOf(t.transformPoint({0, -1, 0})), cs);
            // With a text scale of 1, 24 points at 50 pixels per unit give 24 pixels; doubling the
            // object's scale gives 48.
            d.pixelSize = l->fontSize * (l->fixedSize ? 1.0f : TextScale::factor()) / kPointsPerUnit * length(d.axisY);
            d.bold = l->bold;
            d.align = l->alignment;
            d.wrapPixels = l->wrapWidth * length(d.axisX);
            d.maxPixels = l->maxWidth * length(d.axisX);
            d.clip = place.clip;
            d.layer = place.layer;
            d.order = l->sortingOrder;
            d.sequence = place.sequence;
            if (d.pixelSize >= 1) keep(items, std::move(d));
        }
    });
    // A sprite and a label on one object share a sequence number. When their orders match too,
    // only the stable sort keeps the label, added second, on top of the sprite.
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.sequence < b.sequence;
    });
    return items;
}

// Leaves out the object pointer and the sequence number, so replacing an object with an identical
// one in the same drawing position keeps the digest.
std::uint64_t digest(const DrawItem& d) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    mix(d.name.data(), d.name.size());
    // Values are copied into plain arrays because hashing the struct's raw bytes would take in
    // padding and the string's internal pointer, which can differ between equal items.
    const float v[] = {d.color.r, d.color.g, d.color.b, d.color.a, d.center.x,  d.center.y,   d.axisX.x,
                       d.axisX.y, d.axisY.x, d.axisY.y, d.fill,    d.pixelSize, d.wrapPixels, d.maxPixels};
    mix(v, sizeof v);
    const int k[] = {static_cast<int>(d.kind), d.bold, static_cast<int>(d.align), d.layer, d.order};
    mix(k, sizeof k);
    if (d.clip) {
        const float c[] = {d.clip->left, d.clip->top, d.clip->right, d.clip->bottom};
        mix(c, sizeof c);
    }
    return h;
}

std::uint64_t digest(const std::vector<DrawItem>& items) {
    std::uint64_t h = 1469598103934665603ull;
    // Multiplying after each item makes the order count, so two overlapping items that swap places
    // change the result.
    for (const auto& d : items) h = (h ^ digest(d)) * 1099511628211ull;
    return h;
}

}  // namespace engine
