#pragma once
// The base of every widget the pointer talks to. Input finds the topmost
// widget under the pointer (drawing order) and calls these handlers; a widget
// whose `interactable` is off still catches the pointer but ignores it.
#include "engine/core/object.h"

namespace engine {

struct PointerEvent {
    Vec2 screen{};      // pixels of the game's screen, y down
    Vec3 world{};       // the same point through the main camera
    Vec2 delta{};       // screen movement since the previous event of this press
    Vec3 pressWorld{};  // where this press began, in world units
};

class Interactable : public Component {
public:
    bool interactable = true;
    // The hit rectangle in local units, centred on the object; zero uses the
    // size of the sprite on the object.
    Vec2 hitSize{0, 0};

    // Whether a world point lies inside the hit rectangle (rotation and scale included).
    bool hitTest(Vec3 worldPoint) const;
    Vec2 hitRectSize() const;
    // Whether a world point lies in a rectangle of `size` local units centred on `t`.
    static bool rectContains(const Transform& t, Vec2 size, Vec3 worldPoint);

    virtual void handlePress(const PointerEvent&) {}
    virtual void handleRelease(const PointerEvent&) {}
    virtual void handleClick(const PointerEvent&) {}
    // Widgets that drag get start, moves and end instead of a click once the
    // pointer has moved past the drag threshold.
    virtual bool draggable() const { return false; }
    virtual void handleDragStart(const PointerEvent&) {}
    virtual void handleDrag(const PointerEvent&) {}
    virtual void handleDragEnd(const PointerEvent&) {}
    // A scrolling container takes over the press of a widget inside it that
    // does not drag itself once the pointer passes the drag threshold: that
    // widget is released without a click and the container gets the drag.
    virtual bool takesDragsWithin() const { return false; }
    // The mouse wheel over this widget or one inside it; `notches` > 0 turns
    // away from the player (up). Returns whether the widget used it; unused
    // turns go on to the widgets it lies inside.
    virtual bool handleWheel(const PointerEvent&, float /*notches*/) { return false; }
    // Text widgets take typing while focused.
    virtual bool focusable() const { return false; }
    virtual void handleFocus(bool /*focused*/) {}
    // Widgets the keyboard can press: Tab reaches them and Enter presses them.
    virtual bool pressableByKey() const { return false; }
    virtual void handleKeyPress() {}
    // Left and Right on the focused widget (a slider moves); returns whether it used them.
    virtual bool handleStep(int /*direction*/) { return false; }

    // The widget of `world` the keyboard moved the focus to (Tab), while it is
    // still active; a press of the pointer anywhere ends it.
    static Interactable* keyboardFocus(const World& world);
    static void setKeyboardFocus(World& world, Interactable* widget);

    // Asks the input to focus this widget before it handles the next events
    // (a form's first field when the form is shown). The latest request wins.
    void requestFocus();
    // The pending request of `world`, if its widget is still active; clears it.
    static Interactable* takeFocusRequest(World& world);
};

}  // namespace engine
