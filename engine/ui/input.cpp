/*
 * Collects pointer, wheel, text and key events in a queue and acts on them once per frame, in the
 * world's input phase. The public feeding methods only append; process() takes the whole batch and
 * handle() turns each event into calls on widgets. A press picks its widget with widgetAt() and
 * holds it in pressed_ until the release, while keys go to the focused widget. Both pointers are
 * stored with a life token and read back through alive(), because a widget may be destroyed
 * between events.
 */
#include "engine/ui/input.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/ui/modal.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text_input.h"

namespace engine {

Input::Input(World& world) : world_(world) {
    hook_ = world_.addHook(Phase::Input, [this](World&) { process(); });
}

// The hook captures this object, so it must be removed before the Input goes; the world therefore
// has to outlive it.
Input::~Input() { world_.removeHook(hook_); }

void Input::pointerDown(Vec2 p) { queue_.push_back({Event::Kind::Down, p, 0, {}, {}}); }
void Input::pointerMove(Vec2 p) { queue_.push_back({Event::Kind::Move, p, 0, {}, {}}); }
void Input::pointerUp(Vec2 p) { queue_.push_back({Event::Kind::Up, p, 0, {}, {}}); }
void Input::wheel(Vec2 p, float notches) { queue_.push_back({Event::Kind::Wheel, p, notches, {}, {}}); }
void Input::typeText(const std::string& utf8) { queue_.push_back({Event::Kind::Text, {}, 0, utf8}); }
void Input::keyPress(Key key) { queue_.push_back({Event::Kind::Key, {}, 0, {}, key}); }

// Searches the widget's own object first, then its parents, and stops at the first match. The
// predicate is asked only about enabled, interactable widgets, and it may act as well as answer,
// as the wheel case does.
Interactable* Input::enclosing(Interactable& w, const std::function<bool(Interactable&)>& wants) {
    for (GameObject* o = &w.gameObject(); o; o = o->parent())
        for (auto& c : o->components())
            if (auto* i = dynamic_cast<Interactable*>(c.get()); i && i->enabled() && i->interactable && wants(*i))
                return i;
    return nullptr;
}

Interactable* Input::focused() const { return alive(focused_, focusedLife_); }

void Input::setFocus(Interactable* widget) {
    Interactable* current = focused();
    if (current == widget) return;
    // Cleared before the old widget is told, so its handler already sees nothing focused. A new
    // widget that takes neither focus nor keys leaves the focus empty.
    focused_ = nullptr;
    if (current) current->handleFocus(false);
    if (widget && (widget->focusable() || widget->pressableByKey())) {
        focused_ = widget;
        focusedLife_ = widget->lifeToken();
        widget->handleFocus(true);
    }
}

// The list is rebuilt on each call from the world's object order. From the last field it wraps to
// the first, and it also starts at the first when the focused widget is not in the list.
void Input::focusNext() {
    std::vector<Interactable*> fields;
    world_.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy() || o.pendingDestroy()) return;
        for (auto& c : o.components())
            if (auto* w = dynamic_cast<Interactable*>(c.get());
                w && w->enabled() && w->interactable && (w->focusable() || w->pressableByKey()) && !Modal::blocks(*w))
                fields.push_back(w);
    });
    if (fields.empty()) return;
    auto at = std::find(fields.begin(), fields.end(), focused());
    Interactable* next = at == fields.end() || at + 1 == fields.end() ? fields.front() : *(at + 1);
    setFocus(next);
    Interactable::setKeyboardFocus(next);
}

// Finds the topmost drawn thing under the point and returns its widget. A widget with interactable
// off is still returned; the caller decides what that means.
Interactable* Input::widgetAt(Vec2 screen) const {
    auto* cam = Camera::main(world_);
    if (!cam) return nullptr;
    const Vec3 p = cam->screenToWorldPoint(screen);
    // The last one in drawing order is on top.
    std::tuple<int, int, std::uint32_t> best{0, 0, 0};
    // Needed because a key can be lower than the initial zeros, for instance with a negative
    // sorting order.
    bool found = false;
    Interactable* top = nullptr;
    forEachDrawable(world_, [&](GameObject& o, const DrawPlace& place) {
        // What a clip hides takes no pointer.
        if (place.clip && !place.clip->contains(screen)) return;
        auto* sprite = o.getComponent<Sprite>();
        auto* widget = o.getComponent<Interactable>();
        bool hit = false;
        if (widget && widget->enabled())
            hit = widget->hitTest(p);
        else if (sprite && sprite->enabled() && sprite->raycastTarget)
            hit = Interactable::rectContains(o.transform(), sprite->size, p);
        if (!hit) return;
        // Ordered as drawn: by the sprite's order, or a text widget's label's.
        const auto* label = sprite ? nullptr : o.getComponent<Label>();
        const int order = sprite ? sprite->sortingOrder : label ? label->sortingOrder : 0;
        // Compared from left to right: layer 1 with order 0 beats layer 0 with order 9, and the
        // drawing sequence settles ties.
        const std::tuple<int, int, std::uint32_t> key{place.layer, order, place.sequence};
        if (!found || key > best) {
            found = true;
            best = key;
            // A plain sprite on top gives null, so it shields the widgets beneath it from the
            // pointer.
            top = widget && widget->enabled() ? widget : nullptr;
        }
    });
    return top;
}

// Also moves last_ forward, so call it once per event: a second call for the same point would
// report a delta of zero.
PointerEvent Input::makeEvent(Vec2 screen) {
    PointerEvent e;
    e.screen = screen;
    e.delta = {screen.x - last_.x, screen.y - last_.y};
    if (auto* cam = Camera::main(world_)) e.world = cam->screenToWorldPoint(screen);
    e.pressWorld = pressWorld_;
    last_ = screen;
    return e;
}

void Input::process() {
    // Handlers may feed more events; those wait for the next frame.
    if (Interactable* w = Interactable::takeFocusRequest()) setFocus(w);
    auto batch = std::move(queue_);
    // A moved-from container has no promised contents, so it is emptied explicitly before handlers
    // can add to it.
    queue_.clear();
    for (const auto& e : batch) handle(e);
}

void Input::handle(const Event& e) {
    ++handled_;
    // Called before the event takes effect, so the listener sees the state as it was.
    if (onHandled) onHandled(e);
    ScreenState& screen = world_.screen();
    auto* text = dynamic_cast<TextInput*>(focused());
    switch (e.kind) {
        case Event::Kind::Down: {
            screen.pointer = e.point;
            screen.pointerDown = true;
            last_ = e.point;
            Interactable* target = widgetAt(e.point);
            // Pressing anything that does not take focus clears it, so a text field loses the
            // focus when the player presses elsewhere.
            setFocus(target && target->interactable && target->focusable() ? target : nullptr);
            Interactable::setKeyboardFocus(nullptr);  // the pointer took over
            // A press on a switched-off widget inside a scrolling container can still scroll it.
            pressed_ = !target ? nullptr
                       : target->interactable
                           ? target
                           : enclosing(*target, [](Interactable& i) { return i.takesDragsWithin(); });
            if (pressed_) pressedLife_ = pressed_->lifeToken();
            dragging_ = false;
            pressStart_ = e.point;
            if (auto* cam = Camera::main(world_)) pressWorld_ = cam->screenToWorldPoint(e.point);
            if (pressed_) pressed_->handlePress(makeEvent(e.point));
            return;
        }
        case Event::Kind::Move: {
            screen.pointer = e.point;
            Interactable* w = alive(pressed_, pressedLife_);
            if (!w) return;
            // Measured from the press and not from the last move, so slow movement adds up: 6
            // across and 8 down make a distance of 10.
            const float dx = e.point.x - pressStart_.x, dy = e.point.y - pressStart_.y;
            if (!dragging_ && std::sqrt(dx * dx + dy * dy) >= dragThreshold) {
                Interactable* taker =
                    w->draggable() ? w : enclosing(*w, [](Interactable& i) { return i.takesDragsWithin(); });
                // With nobody to take the drag the press stays as it is, and releasing over the
                // same widget still clicks it.
                if (!taker) return;
                const PointerEvent pe = makeEvent(e.point);
                // The container takes over the press: the first widget is released and gets no
                // click, and later moves go to the container.
                if (taker != w) {
                    w->handleRelease(pe);
                    pressed_ = taker;
                    pressedLife_ = taker->lifeToken();
                }
                dragging_ = true;
                // The move that crosses the threshold only starts the drag; handleDrag begins with
                // the next one.
                taker->handleDragStart(pe);
            } else if (dragging_) {
                w->handleDrag(makeEvent(e.point));
            }
            return;
        }
        case Event::Kind::Up: {
            screen.pointer = e.point;
            screen.pointerDown = false;
            Interactable* w = alive(pressed_, pressedLife_);
            pressed_ = nullptr;
            if (!w) return;
            const PointerEvent pe = makeEvent(e.point);
            w->handleRelease(pe);
            // A drag never ends in a click. Without one, the widget must still be the topmost
            // under the pointer, so sliding off before lifting cancels the click.
            if (dragging_)
                w->handleDragEnd(pe);
            else if (widgetAt(e.point) == w)
                w->handleClick(pe);
            dragging_ = false;
            return;
        }
        case Event::Kind::Wheel: {
            screen.pointer = e.point;
            Interactable* w = widgetAt(e.point);
            if (!w) return;
            // Filled by hand because makeEvent() would move last_ and so disturb the delta of a
            // drag in progress.
            PointerEvent pe;
            pe.screen = e.point;
            if (auto* cam = Camera::main(world_)) pe.world = cam->screenToWorldPoint(e.point);
            // Offers the wheel from the innermost widget outwards until one reports that it used
            // it.
            enclosing(*w, [&](Interactable& i) { return i.handleWheel(pe, e.notches); });
            return;
        }
        case Event::Kind::Text:
            if (text && !Modal::blocks(*text)) text->insert(e.text);
            return;
        case Event::Kind::Key: {
            // Escape goes to the top modal's cancel widget, if that is active, and never reaches a
            // text field.
            if (e.key == Key::Escape) {
                Modal* top = Modal::top(world_);
                if (top && top->cancel && top->cancel->isActiveAndEnabled()) top->cancel->handleKeyPress();
                return;
            }
            // A modal overlay keeps the keys from the forms beneath it (Enter would submit again).
            if (text && Modal::blocks(*text)) return;
            if (e.key == Key::Tab) {
                focusNext();
                return;
            }
            if (!text) {
                Interactable* w = focused();
                // Checked again at each key, as the widget may have been switched off, hidden or
                // covered since it gained the focus.
                if (!w || !w->interactable || !w->gameObject().activeInHierarchy() || Modal::blocks(*w)) return;
                if (e.key == Key::Enter) w->handleKeyPress();
                if (e.key == Key::Left || e.key == Key::Right) w->handleStep(e.key == Key::Left ? -1 : 1);
                return;
            }
            switch (e.key) {
                case Key::Backspace:
                    text->backspace();
                    return;
                case Key::Delete:
                    text->deleteForward();
                    return;
                case Key::Left:
                    text->moveCaret(-1);
                    return;
                case Key::Right:
                    text->moveCaret(1);
                    return;
                case Key::Home:
                    text->caretHome();
                    return;
                case Key::End:
                    text->caretEnd();
                    return;
                case Key::Enter:
                    text->submit();
                    return;
                case Key::Paste:
                    if (clipboard) text->insert(clipboard->text());
                    return;
                case Key::Tab:
                case Key::Escape:
                    return;
            }
        }
    }
}

// Without a main camera the result is the origin.
Vec3 pointerWorld(const World& world) {
    auto* cam = Camera::main(world);
    return cam ? cam->screenToWorldPoint(world.screen().pointer) : Vec3{};
}

// Starts at the camera's depth and points along +z; without a camera it starts at the origin.
Ray pointerRay(const World& world) {
    Vec3 p = pointerWorld(world);
    if (auto* cam = Camera::main(world)) p.z = cam->transform().position().z;
    return {p, {0, 0, 1}};
}

}  // namespace engine
