#pragma once
// The pointer and the keyboard. The window (or a test, or a script) feeds
// events; they are handled in the world's Input phase, in order. The pointer
// goes to the topmost widget under it, in drawing order: an Interactable, or a
// sprite marked raycastTarget, which swallows the pointer (a dialog's panel).
// Hits use each widget's rectangle (its hitSize or its sprite's size through
// its transform), not the colliders: colliders are for the game's own queries.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/platform.h"
#include "engine/ui/interactable.h"

namespace engine {

class World;

enum class Key { Backspace, Delete, Left, Right, Home, End, Enter, Paste, Tab, Escape };

class Input {
public:
    explicit Input(World& world);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    Clipboard* clipboard = nullptr;  // paste reads it
    float dragThreshold = 8;         // screen pixels before a press becomes a drag

    // Screen pixels of the game's screen (World::screen), y down.
    void pointerDown(Vec2 screen);
    void pointerMove(Vec2 screen);
    void pointerUp(Vec2 screen);
    // The mouse wheel at a point: notches turned, > 0 away from the player.
    void wheel(Vec2 screen, float notches);
    void typeText(const std::string& utf8);
    void keyPress(Key key);

    // One event as the window, a test or a script feeds it.
    struct Event {
        enum class Kind { Down, Move, Up, Wheel, Text, Key } kind;
        Vec2 point{};
        float notches = 0;
        std::string text;
        engine::Key key{};
    };
    void push(Event e) { queue_.push_back(std::move(e)); }
    // Sees every event just before it is handled, in order (a recorded run writes them down).
    std::function<void(const Event&)> onHandled;

    bool hasPendingEvents() const { return !queue_.empty(); }
    bool pressing() const { return pressed_ != nullptr; }
    std::uint64_t eventsHandled() const { return handled_; }

    // The widget that would get a press at this point (nullptr: none, or a blocker).
    Interactable* widgetAt(Vec2 screen) const;
    Interactable* focused() const;
    void setFocus(Interactable* widget);
    // Moves the focus to the next widget the keyboard reaches (a text field or
    // a widget it presses) in tree order, wrapping, within the newest modal.
    void focusNext();

private:
    void process();
    void handle(const Event& e);
    PointerEvent makeEvent(Vec2 screen);
    // The nearest widget at or above `w` in the tree for which `wants` holds.
    static Interactable* enclosing(Interactable& w, const std::function<bool(Interactable&)>& wants);
    Interactable* alive(Interactable* w, const Component::LifeToken& t) const { return w && t.alive() ? w : nullptr; }

    World& world_;
    std::uint64_t hook_ = 0;
    std::deque<Event> queue_;
    std::uint64_t handled_ = 0;

    Interactable* pressed_ = nullptr;
    Component::LifeToken pressedLife_;
    bool dragging_ = false;
    Vec2 pressStart_{};
    Vec3 pressWorld_{};
    Vec2 last_{};
    Interactable* focused_ = nullptr;
    Component::LifeToken focusedLife_;
};

// The ray from the camera through the pointer, pointing into the scene (+z).
struct Ray {
    Vec3 origin{};
    Vec3 direction{0, 0, 1};
};
Ray pointerRay(const World& world);
// The pointer through the main camera, in world units.
Vec3 pointerWorld(const World& world);

}  // namespace engine
