#include "engine/ui/text_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/class_level_state.h"
#include "engine/core/physics.h"
#include "engine/core/utf8.h"
#include "engine/core/world.h"
#include "engine/ui/interactable.h"
#include "engine/ui/render.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/sprite.h"

namespace engine {

namespace {

float factor_ = 1;
std::uint64_t version_ = 0;
TextMetrics::Measure measure_;
[[maybe_unused]] const bool kRegistered = ClassLevelState::add("TextScale", [] {
    factor_ = 1;
    ++version_;
});

// A rough measure for a platform without fonts: DejaVu Sans averages a little
// over half an em a character, and its lines are 1.17 em apart.
Vec2 estimate(const std::string& text, bool bold, float points, float wrapPoints) {
    const float advance = points * (bold ? 0.64f : 0.58f), lineHeight = points * 1.17f;
    float widest = 0, line = 0;
    int lines = 1;
    float word = 0;
    bool lineHasWord = false;
    auto endWord = [&] {
        if (wrapPoints > 0 && lineHasWord && line + advance + word > wrapPoints) {
            widest = std::max(widest, line);
            line = word;
            ++lines;
        } else {
            line += (lineHasWord ? advance : 0) + word;
        }
        lineHasWord = true;
        word = 0;
    };
    for (char32_t c : decodeUtf8(text)) {
        if (c == U'\n') {
            endWord();
            widest = std::max(widest, line);
            line = 0, lineHasWord = false;
            ++lines;
        } else if (c == U' ') {
            endWord();
        } else {
            word += advance;
        }
    }
    endWord();
    widest = std::max(widest, line);
    return {widest, static_cast<float>(lines) * lineHeight};
}

}  // namespace

float TextScale::factor() { return factor_; }

void TextScale::set(float factor) {
    factor = std::clamp(std::isfinite(factor) ? factor : 1.0f, 1.0f, 2.0f);
    if (factor == factor_) return;
    factor_ = factor;
    ++version_;
}

std::uint64_t TextScale::version() { return version_; }

void TextMetrics::install(Measure measure) { measure_ = std::move(measure); }

Vec2 TextMetrics::measure(const std::string& text, bool bold, float points, float wrapPoints) {
    if (text.empty()) return {0, 0};
    return measure_ ? measure_(text, bold, points, wrapPoints) : estimate(text, bold, points, wrapPoints);
}

float TextMetrics::widestWord(const std::string& text, bool bold, float points) {
    float widest = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) widest = std::max(widest, measure(text.substr(start, end - start), bold, points, 0).x);
        start = end + 1;
    }
    return widest;
}

namespace {
LocalRect placed(const Label& l, Vec2 size) {
    const float w = l.maxWidth > 0 ? std::min(size.x, l.maxWidth) : size.x;
    const float left = l.alignment == TextAlign::Left ? 0 : l.alignment == TextAlign::Right ? -w : -w / 2;
    return {left, -size.y / 2, left + w, size.y / 2};
}
Vec2 unitsOf(const Label& l, float factor) {
    const Vec2 p =
        TextMetrics::measure(l.text, l.bold, l.fontSize * (l.fixedSize ? 1 : factor), l.wrapWidth * kPointsPerUnit);
    return {p.x / kPointsPerUnit, p.y / kPointsPerUnit};
}
}  // namespace

LocalRect labelRect(const Label& label) { return placed(label, unitsOf(label, TextScale::factor())); }

namespace {

// What the installer made, kept on each object the layout changes, so that
// every layout starts from it again.
class FitDesign : public Component {
public:
    float y = 0;
    bool movedY = false;  // only a moved object gets its height back: a list places its own rows
    bool hasSprite = false, hasHit = false, hasLabel = false, hasList = false;
    float spriteHeight = 0, hitHeight = 0, fontSize = 0, wrapWidth = 0, maxWidth = 0, rowHeight = 0;
};

FitDesign& designOf(GameObject& o) {
    if (auto* d = o.getComponent<FitDesign>()) return *d;
    auto& d = o.addComponent<FitDesign>();
    d.y = o.transform().localPosition.y;
    if (auto* s = o.getComponent<Sprite>()) d.hasSprite = true, d.spriteHeight = s->size.y;
    if (auto* i = o.getComponent<Interactable>(); i && i->hitSize.y > 0) d.hasHit = true, d.hitHeight = i->hitSize.y;
    if (auto* l = o.getComponent<Label>())
        d.hasLabel = true, d.fontSize = l->fontSize, d.wrapWidth = l->wrapWidth, d.maxWidth = l->maxWidth;
    if (auto* list = o.getComponent<ScrollList>()) d.hasList = true, d.rowHeight = list->rowHeight;
    return d;
}

void restore(GameObject& o) {
    if (auto* d = o.getComponent<FitDesign>()) {
        if (d->movedY) o.transform().localPosition.y = d->y;
        if (auto* s = o.getComponent<Sprite>(); s && d->hasSprite) s->size.y = d->spriteHeight;
        if (auto* i = o.getComponent<Interactable>(); i && d->hasHit) i->hitSize.y = d->hitHeight;
        if (auto* l = o.getComponent<Label>(); l && d->hasLabel)
            l->fontSize = d->fontSize, l->wrapWidth = d->wrapWidth, l->maxWidth = d->maxWidth;
        if (auto* list = o.getComponent<ScrollList>(); list && d->hasList) list->rowHeight = d->rowHeight;
    }
    for (const auto& c : o.children()) restore(*c);
}

void moveY(GameObject& o, float dy) {
    if (std::fabs(dy) < 1e-5f) return;
    designOf(o).movedY = true;
    o.transform().localPosition.y += dy;
}

bool shows(const GameObject& o) { return o.activeSelf() && !o.pendingDestroy(); }

LocalRect unite(LocalRect a, LocalRect b, bool aEmpty) {
    if (aEmpty) return b;
    return {std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right), std::max(a.top, b.top)};
}
LocalRect centred(Vec2 size) { return {-size.x / 2, -size.y / 2, size.x / 2, size.y / 2}; }

// The box of o and what it holds, as laid out now at factor 1, in its parent's units.
bool boxOf(const GameObject& o, LocalRect& out) {
    LocalRect r{};
    bool any = false;
    if (auto* s = o.getComponent<Sprite>(); s && s->enabled()) r = unite(r, centred(s->size), !any), any = true;
    if (auto* l = o.getComponent<Label>(); l && l->enabled() && !l->text.empty())
        r = unite(r, placed(*l, unitsOf(*l, 1)), !any), any = true;
    if (auto* list = o.getComponent<ScrollList>())
        r = unite(r, centred(list->viewportSize), !any), any = true;
    else
        for (const auto& c : o.children()) {
            LocalRect cr;
            if (shows(*c) && boxOf(*c, cr)) r = unite(r, cr, !any), any = true;
        }
    if (!any) return false;
    // Scales are left out: they are tweens on their way to full size (a pop-in).
    const Transform& t = o.transform();
    LocalRect s = r;
    if (t.localRotation != 0) {  // the box around the turned one
        const float a = t.localRotation * 3.14159265f / 180, c = std::fabs(std::cos(a)), n = std::fabs(std::sin(a));
        const float hx = s.width() / 2, hy = s.height() / 2, mx = (s.left + s.right) / 2, my = (s.bottom + s.top) / 2;
        const float wx = hx * c + hy * n, wy = hx * n + hy * c;
        s = {mx - wx, my - wy, mx + wx, my + wy};
    }
    out = {s.left + t.localPosition.x, s.bottom + t.localPosition.y, s.right + t.localPosition.x,
           s.top + t.localPosition.y};
    return true;
}

// Something in it turns (a wheel's words).
bool turns(const GameObject& o) {
    if (o.transform().localRotation != 0) return true;
    for (const auto& c : o.children())
        if (shows(*c) && turns(*c)) return true;
    return false;
}
// It keeps its own layout: it turns, or it clips what it holds (a text field).
bool rigid(const GameObject& o) { return o.getComponent<ClipRect>() || turns(o); }

// A lies above b: wholly, or but for a sliver of each (two lines set close together).
bool above(const LocalRect& a, const LocalRect& b) {
    const float aMid = (a.bottom + a.top) / 2, bMid = (b.bottom + b.top) / 2;
    return a.bottom >= b.top - 0.01f || (a.bottom > bMid && b.top < aMid);
}

struct Block {
    GameObject* object;
    float offsetX, offsetY;  // where its group lies in the container
    LocalRect box;           // at factor 1, in the container's units
    float grow = 0, push = 0;
    float lineGrow = 0;  // the most any block on its line grows
    bool laid = false;   // its own size at this factor is known
};

bool cuttable(const Block& b) {
    const auto* l = b.object->getComponent<Label>();
    return l && l->maxWidth > 0 && b.object->childCount() == 0;
}

// What a box keeps free inside its edges.
float padOf(const Sprite& s) { return std::min(0.15f, std::min(s.size.x, s.size.y) / 6); }

// The box's picture, and its hit area where it has one of its own, taller by `g`.
void grown(GameObject& o, Sprite& s, float g) {
    if (g <= 0) return;
    designOf(o);
    s.size.y += g;
    if (auto* i = o.getComponent<Interactable>(); i && i->hitSize.y > 0)
        i->hitSize.y = std::max(i->hitSize.y, s.size.y);
}

class Flow {
public:
    Flow(float factor, float global) : factor_(factor), global_(global) {}

    // Lays out what `container` holds within `inner` (its units); returns how much taller it must grow.
    float run(GameObject& container, LocalRect inner, const GameObject* skip) {
        std::vector<Block> blocks;
        collect(container, 0, 0, inner, skip, blocks);
        if (blocks.empty()) return 0;
        // Texts that may be cut short ("…") go last: they take what the others leave them.
        for (int pass = 0; pass < 2; ++pass)
            for (auto& b : blocks)
                if (cuttable(b) == (pass == 1)) {
                    b.grow = grow(b, blocks, inner);
                    b.laid = true;
                }
        // What shares a line grows with it, so that it stays centred on the line.
        for (auto& b : blocks) {
            b.lineGrow = b.grow;
            for (const auto& a : blocks)
                if (!above(a.box, b.box) && !above(b.box, a.box)) b.lineGrow = std::max(b.lineGrow, a.grow);
        }
        std::vector<Block*> order;
        for (auto& b : blocks) order.push_back(&b);
        std::stable_sort(order.begin(), order.end(), [](Block* a, Block* b) { return a->box.top > b->box.top; });
        float lowest = 1e9f, designLowest = 1e9f;
        for (std::size_t i = 0; i < order.size(); ++i) {
            Block& b = *order[i];
            for (std::size_t j = 0; j < i; ++j)
                if (above(order[j]->box, b.box)) b.push = std::max(b.push, order[j]->push + order[j]->lineGrow);
            lowest = std::min(lowest, b.box.bottom - b.push - b.lineGrow / 2 - b.grow / 2);
            designLowest = std::min(designLowest, b.box.bottom);
        }
        // The room left under the content at factor 1 takes the first growth.
        const float floor = std::min(inner.bottom, designLowest);
        const float total = std::max(0.0f, floor - lowest);
        for (auto& b : blocks) moveY(*b.object, -b.push - b.lineGrow / 2 + total / 2);
        return total;
    }

private:
    float factor_, global_;

    // The blocks of a container: its children, through the groups that only hold others.
    void collect(GameObject& o, float x, float y, LocalRect inner, const GameObject* skip, std::vector<Block>& out) {
        for (const auto& c : o.children()) {
            if (!shows(*c) || c.get() == skip) continue;
            const bool group = !c->getComponent<Sprite>() && !c->getComponent<Label>() &&
                               !c->getComponent<Interactable>() && c->childCount() > 0 &&
                               c->transform().localRotation == 0;
            if (group) {
                collect(*c, x + c->transform().localPosition.x, y + c->transform().localPosition.y, inner, skip, out);
                continue;
            }
            LocalRect box;
            if (!boxOf(*c, box)) continue;
            box = {box.left + x, box.bottom + y, box.right + x, box.top + y};
            // A backdrop or a background behind the whole content is no block; what lies
            // on a background (a switch's lit face) is laid out with the rest.
            if (box.left <= inner.left && box.right >= inner.right && box.bottom <= inner.bottom &&
                box.top >= inner.top) {
                if (c->childCount() > 0 && !c->getComponent<Interactable>() && !rigid(*c))
                    collect(*c, x + c->transform().localPosition.x, y + c->transform().localPosition.y, inner, skip,
                            out);
                continue;
            }
            out.push_back({c.get(), x, y, box});
        }
    }

    // Where a neighbour lies on the line at this size: a text that grows takes its room
    // from the side it grows to; one that may be cut short ("…") yields and keeps its width.
    LocalRect reach(const Block& a) const {
        const auto* l = a.object->getComponent<Label>();
        if (!l || !l->enabled() || l->text.empty() || a.object->childCount() > 0) return a.box;
        // Laid out: as it is drawn; a text to be cut short yields all but a little of it.
        const float w = a.laid        ? placed(*l, unitsOf(*l, global_)).width()
                        : cuttable(a) ? std::min(0.5f, a.box.width())
                                      : unitsOf(*l, factor_).x;
        const float x = a.offsetX + a.object->transform().localPosition.x;
        const float from = l->alignment == TextAlign::Left ? x : l->alignment == TextAlign::Right ? x - w : x - w / 2;
        return {from, a.box.bottom, from + w, a.box.top};
    }

    // The width a label may take: up to its neighbours on its line, or the container's inside.
    float room(const Block& b, const Label& l, const std::vector<Block>& blocks, LocalRect inner) const {
        float left = inner.left, right = inner.right;
        for (const auto& a : blocks) {
            if (&a == &b || above(a.box, b.box) || above(b.box, a.box)) continue;
            const LocalRect r = reach(a);
            if (a.box.right <= b.box.left + 0.01f) left = std::max(left, r.right + 0.1f);
            if (a.box.left >= b.box.right - 0.01f) right = std::min(right, r.left - 0.1f);
        }
        const float x = b.offsetX + b.object->transform().localPosition.x;
        const float r = l.alignment == TextAlign::Left    ? right - x
                        : l.alignment == TextAlign::Right ? x - left
                                                          : 2 * std::min(x - left, right - x);
        return r;
    }

    float growLabel(Block& b, Label& l, const std::vector<Block>& blocks, LocalRect inner, float cap = 1e9f) {
        const float before = unitsOf(l, 1).y;
        // Never less room than the text had at 100 %, but for one that may be cut short.
        const float open = std::min(cap, room(b, l, blocks, inner));
        const float space = std::max(open, placed(l, unitsOf(l, 1)).width());
        float wrap = l.wrapWidth;
        const float wide = unitsOf(l, factor_).x;
        if (l.maxWidth <= 0 && !l.oneLine && wide > (wrap > 0 ? std::min(wrap, space) : space) + 0.005f) wrap = space;
        // A word longer than the room cannot wrap: it grows only as far as the room lets it.
        float k = 1;
        const float word = TextMetrics::widestWord(l.text, l.bold, l.fontSize * factor_) / kPointsPerUnit;
        // A little to spare: the painter's pixels round otherwise than the points measured here.
        const float limit = 0.96f * (wrap > 0 ? wrap : (l.maxWidth > 0 ? 1e9f : space));
        if (word > limit) k = std::max(1 / factor_, limit / word);
        const float cut = l.maxWidth > 0 ? std::max(0.5f, std::min(l.maxWidth, open)) : 0;
        if (l.oneLine && wrap <= 0 && wide * k > limit) k = std::max(1 / factor_, limit / wide);
        if (wrap != l.wrapWidth || k != 1 || factor_ != global_ || cut != l.maxWidth) {
            designOf(*b.object);
            l.wrapWidth = wrap;
            l.maxWidth = cut;
            l.fontSize *= k * factor_ / global_;
        }
        return std::max(0.0f, unitsOf(l, global_).y - before);
    }

    // Words on a turning picture (a wheel's) are part of it: they keep their size at 100 %.
    void holdBack(GameObject& o) {
        if (auto* l = o.getComponent<Label>()) {
            designOf(o);
            l->fontSize /= global_;
        }
        for (const auto& c : o.children()) holdBack(*c);
    }

    float grow(Block& b, const std::vector<Block>& blocks, LocalRect inner) {
        GameObject& o = *b.object;
        if (auto* list = o.getComponent<ScrollList>()) {
            // Rows grow alike, so that the list keeps one row height.
            float most = 0;
            for (const auto& row : list->content().children())
                if (shows(*row)) most = std::max(most, box(*row));
            if (most > 0) {
                designOf(o);
                list->rowHeight += most;
            }
            return 0;
        }
        if (turns(o)) {
            holdBack(o);
            return 0;
        }
        if (rigid(o)) return 0;
        if (auto* l = o.getComponent<Label>(); l && l->enabled() && !l->text.empty()) {
            auto* s = o.getComponent<Sprite>();
            if (!s) return growLabel(b, *l, blocks, inner);
            // A text on its own picture (a pill and its caption) keeps to it, and it grows with the text.
            const float g = growLabel(b, *l, blocks, inner, s->size.x - 2 * padOf(*s));
            grown(o, *s, g);
            return g;
        }
        return o.childCount() > 0 && o.getComponent<Sprite>() ? box(o) : 0;
    }

public:
    // A picture with things on it grows as tall as they need.
    float box(GameObject& o) {
        auto* s = o.getComponent<Sprite>();
        if (!s) {
            LocalRect r;
            if (!boxOf(o, r)) return 0;
            const Vec3 p = o.transform().localPosition;
            return Flow(factor_, global_).run(o, {r.left - p.x, r.bottom - p.y, r.right - p.x, r.top - p.y}, nullptr);
        }
        const float pad = padOf(*s);
        const float g =
            Flow(factor_, global_)
                .run(o, {-s->size.x / 2 + pad, -s->size.y / 2 + pad, s->size.x / 2 - pad, s->size.y / 2 - pad},
                     nullptr);
        grown(o, *s, g);
        return g;
    }
};

}  // namespace

void TextFit::awake() {
    hook_ = world().addHook(Phase::Animation, [this](World&) {
        if (isActiveAndEnabled()) layoutIfChanged();
    });
}

void TextFit::onDestroy() {
    if (hook_) world().removeHook(hook_);
    hook_ = 0;
}

namespace {
std::uint64_t textsDigest(const GameObject& o, std::uint64_t h) {
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    if (!shows(o)) return h;
    if (auto* l = o.getComponent<Label>()) mix(std::hash<std::string>{}(l->text));
    mix(o.childCount());
    for (const auto& c : o.children()) h = textsDigest(*c, h);
    return h;
}
}  // namespace

void TextFit::layoutIfChanged() {
    if (TextScale::factor() == 1 && !touched_) return;
    std::uint64_t key = textsDigest(gameObject(), TextScale::version() * 1469598103934665603ull);
    // The screen's shape too: the camera fits its width, so the height a panel may take follows it.
    key = (key ^ static_cast<std::uint64_t>(world().screen().width)) * 1099511628211ull;
    key = (key ^ static_cast<std::uint64_t>(world().screen().height)) * 1099511628211ull;
    if (key == seen_) return;
    seen_ = key;
    layout();
}

void TextFit::layout() {
    GameObject& root = gameObject();
    restore(root);
    const float global = TextScale::factor();
    touched_ = global != 1;
    effective_ = global;
    if (!touched_) return;
    // Without a picture the content keeps to the screen.
    Sprite* panel = frame ? frame : root.getComponent<Sprite>();
    GameObject& panelObject = panel ? panel->gameObject() : root;
    const Vec2 size = panel ? panel->size : Vec2{1e6f, 0};
    const float py = &panelObject == &root ? 0 : panelObject.transform().localPosition.y;
    const float px = &panelObject == &root ? 0 : panelObject.transform().localPosition.x;
    LocalRect inner{px - size.x / 2 + padding, py - size.y / 2 + padding, px + size.x / 2 - padding,
                    py + size.y / 2 - padding};
    if (!panel) inner = {-1e6f, -1e6f, 1e6f, 1e6f};
    // The tallest the panel may grow: the screen's height less the margins (a full-screen
    // backdrop does not grow). What lies past the screen's sides is no room for a text.
    float tallest = 1e9f;
    if (const auto* cam = Camera::main(world()); cam && cam->orthographicSize > 0) {
        // In the container's own units: a board's pieces sit under its scale. Its own scale
        // (a pop-in on its way) is left out, as everywhere in the layout.
        const Transform* parent = root.transform().parent();
        const Vec3 at = root.transform().position();
        float ux = 1, uy = 1;
        if (parent) {
            const Vec3 o = parent->transformPoint({0, 0, 0}), x = parent->transformPoint({1, 0, 0}),
                       y = parent->transformPoint({0, 1, 0});
            ux = std::max(1e-6f, std::hypot(x.x - o.x, x.y - o.y));
            uy = std::max(1e-6f, std::hypot(y.x - o.x, y.y - o.y));
        }
        tallest = std::max(size.y, (2 * cam->orthographicSize - 2 * screenMargin) / uy);
        const auto& screen = world().screen();
        const float halfWidth =
            cam->orthographicSize * static_cast<float>(screen.width) / static_cast<float>(std::max(1, screen.height)) -
            screenMargin;
        const float halfHeight = cam->orthographicSize - screenMargin;
        inner = {std::max(inner.left, (-halfWidth - at.x) / ux), std::max(inner.bottom, (-halfHeight - at.y) / uy),
                 std::min(inner.right, (halfWidth - at.x) / ux), std::min(inner.top, (halfHeight - at.y) / uy)};
    }
    const GameObject* skip = &panelObject == &root ? nullptr : &panelObject;
    auto attempt = [&](float f) {
        restore(root);
        const float g = Flow(f, global).run(root, inner, skip);
        return g;
    };
    float g = attempt(global);
    if (size.y + g > tallest + 1e-3f) {
        // Too tall for the screen: the largest factor that fits, by halving.
        float lo = 1, hi = global;
        for (int i = 0; i < 7; ++i) {
            const float mid = (lo + hi) / 2;
            (size.y + attempt(mid) <= tallest ? lo : hi) = mid;
        }
        effective_ = lo;
        g = attempt(lo);
    }
    if (g > 0 && keepBottom) moveY(root, g / 2);
    if (g > 0 && panel) {
        designOf(panelObject);
        panel->size.y = size.y + g;
    }
}

}  // namespace engine
