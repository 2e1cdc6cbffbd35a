#include "engine/ui/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/class_level_state.h"
#include "engine/core/log.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/ui/sprite.h"

namespace engine {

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

void forEachDrawable(const World& world, const std::function<void(GameObject&, int, std::uint32_t)>& fn) {
    std::uint32_t seq = 0;
    std::function<void(GameObject&, int)> walk = [&](GameObject& o, int parentLayer) {
        if (!o.activeSelf() || o.pendingDestroy()) return;
        const int layer = o.layer != 0 ? o.layer : parentLayer;
        fn(o, layer, seq++);
        for (std::size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i), layer);
    };
    for (std::size_t i = 0; i < world.roots().size(); ++i) walk(*world.roots()[i], 0);
}

float pixelsPerUnit(const World& world) {
    auto* cam = Camera::main(world);
    if (!cam || cam->orthographicSize <= 0) return 0;
    return static_cast<float>(world.screen().height) / (2 * cam->orthographicSize);
}

namespace {
Vec2 sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
}  // namespace

std::vector<DrawItem> buildDrawList(const World& world) {
    std::vector<DrawItem> items;
    auto* cam = Camera::main(world);
    if (!cam) return items;
    auto screenOf = [&](Vec3 w) { return cam->worldToScreenPoint(w); };
    forEachDrawable(world, [&](GameObject& o, int layer, std::uint32_t seq) {
        const Transform& t = o.transform();
        const Vec3 c = t.transformPoint({0, 0, 0});
        const Vec2 cs = screenOf(c);
        if (auto* s = o.getComponent<Sprite>(); s && s->enabled() && s->color.a > 0.001f && s->fillAmount > 0) {
            DrawItem d;
            d.kind = DrawItem::Kind::Picture;
            d.object = &o;
            d.name = s->spriteName;
            d.color = s->color;
            d.center = cs;
            d.axisX = sub(screenOf(t.transformPoint({s->size.x, 0, 0})), cs);
            d.axisY = sub(screenOf(t.transformPoint({0, -s->size.y, 0})), cs);
            d.fill = std::min(1.0f, s->fillAmount);
            d.layer = layer;
            d.order = s->sortingOrder;
            d.sequence = seq;
            if (length(d.axisX) > 0.01f && length(d.axisY) > 0.01f) items.push_back(std::move(d));
        }
        if (auto* l = o.getComponent<Label>(); l && l->enabled() && l->color.a > 0.001f && !l->text.empty()) {
            DrawItem d;
            d.kind = DrawItem::Kind::Text;
            d.object = &o;
            d.name = l->text;
            d.color = l->color;
            d.center = cs;
            d.axisX = sub(screenOf(t.transformPoint({1, 0, 0})), cs);
            d.axisY = sub(screenOf(t.transformPoint({0, -1, 0})), cs);
            d.pixelSize = l->fontSize / kPointsPerUnit * length(d.axisY);
            d.bold = l->bold;
            d.align = l->alignment;
            d.wrapPixels = l->wrapWidth * length(d.axisX);
            d.layer = layer;
            d.order = l->sortingOrder;
            d.sequence = seq;
            if (d.pixelSize >= 1) items.push_back(std::move(d));
        }
    });
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.sequence < b.sequence;
    });
    return items;
}

std::uint64_t digest(const std::vector<DrawItem>& items) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const auto& d : items) {
        mix(d.name.data(), d.name.size());
        const float v[] = {d.color.r, d.color.g, d.color.b, d.color.a, d.center.x,  d.center.y,  d.axisX.x,
                           d.axisX.y, d.axisY.x, d.axisY.y, d.fill,    d.pixelSize, d.wrapPixels};
        mix(v, sizeof v);
        const int k[] = {static_cast<int>(d.kind), d.bold, static_cast<int>(d.align), d.layer, d.order};
        mix(k, sizeof k);
    }
    return h;
}

}  // namespace engine
