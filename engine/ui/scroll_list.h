#pragma once
// A vertical list of rows in a viewport of fixed size. The caller builds each
// row as a child of content(); the list stacks the active rows from the top,
// one rowHeight apart, and clips them to the viewport, so rows scrolled out
// are neither drawn nor pressed. The pointer drags the rows (a fling coasts
// for a moment and stops), the wheel turns them a row per notch, and neither
// goes past the first or the last row. Widgets in a row still get their
// clicks; a press that moves past the drag threshold scrolls instead.
#include <cstddef>
#include <string>

#include "engine/ui/interactable.h"

namespace engine {

class ClipRect;

class ScrollList : public Interactable {
public:
    Vec2 viewportSize{4, 6};          // world units, centred on the object: takes the pointer, clips the rows
    float rowHeight = 1;              // world units from one row's centre to the next
    float wheelRows = 1;              // rows per wheel notch
    float decelerationRate = 0.135f;  // share of a fling's speed left after one second

    // Where the rows go (made on first use). The list sets each row's local
    // position; animate what is inside a row, not the row itself.
    GameObject& content();
    // A new empty row after the others, placed at once.
    GameObject& addRow(std::string name);
    // Destroys every row (at the end of the frame; they stop counting now).
    void clearRows();
    // Active rows, the ones that take a place.
    std::size_t rowCount() const;
    // Places the rows and clamps the position now; the list also does it every frame.
    void layout();

    // World units the rows are scrolled up from the first row at the top.
    float offset() const { return offset_; }
    float maxOffset() const;
    // 0 at the first row, 1 at the last; 0 when every row fits.
    float fraction() const;
    void scrollTo(float fraction);
    // That row at the top of the viewport, or as near as the ends allow.
    void scrollToRow(std::size_t index);
    // The row at the top edge of the viewport.
    std::size_t firstVisibleRow() const;
    // A fling is still coasting.
    bool moving() const { return velocity_ != 0 && !dragging_; }

    void awake() override { layout(); }
    void update() override;
    void onDisable() override;
    bool draggable() const override { return interactable; }
    bool takesDragsWithin() const override { return interactable; }
    void handleDragStart(const PointerEvent& e) override;
    void handleDrag(const PointerEvent& e) override;
    void handleDragEnd(const PointerEvent& e) override;
    bool handleWheel(const PointerEvent& e, float notches) override;

private:
    void setOffset(float offset);
    float localY(Vec3 world) const;
    void follow(const PointerEvent& e);

    GameObject* content_ = nullptr;
    ClipRect* clip_ = nullptr;
    float offset_ = 0;
    float velocity_ = 0;  // world units per second, while coasting and while dragged
    bool dragging_ = false;
    bool released_ = false;    // the drag ended this frame: its speed starts the fling
    float dragY_ = 0;          // local y of the pointer at the last drag event
    float sampledOffset_ = 0;  // offset at the last update, for the drag's speed
};

}  // namespace engine
