/*
 * Turns drags, wheel turns and scroll calls into one clamped offset and shifts the content object
 * up by it. The drag handlers move the offset and set flags; update then lays out the rows again,
 * takes the speed from how far the offset moved since the last update, and lets it coast after a
 * release. The offset is written only in setOffset, which keeps it between 0 and maxOffset.
 */
#include "engine/ui/scroll_list.h"

#include <algorithm>
#include <cmath>

#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/ui/render.h"

namespace engine {

namespace {
constexpr float kStopSpeed = 0.2f;  // world units per second: slower, a fling is over
constexpr float kMaxSpeed = 40;     // world units per second: a wild flick is tamed
bool takesPlace(const GameObject& row) { return row.activeSelf() && !row.pendingDestroy(); }
}  // namespace

GameObject& ScrollList::content() {
    // Content and clip are made together, so layout can use the clip once it has called this.
    if (!content_) {
        content_ = &gameObject().addChild("Content");
        clip_ = &gameObject().addComponent<ClipRect>();
        clip_->size = viewportSize;
    }
    return *content_;
}

GameObject& ScrollList::addRow(std::string name) {
    GameObject& row = content().addChild(std::move(name));
    layout();
    return row;
}

void ScrollList::clearRows() {
    // Destroyed rows are still children here; layout and rowCount skip them through takesPlace.
    for (const auto& row : content().children()) world().destroy(*row);
    layout();
}

std::size_t ScrollList::rowCount() const {
    if (!content_) return 0;
    return static_cast<std::size_t>(
        std::count_if(content_->children().begin(), content_->children().end(),
                      [](const std::unique_ptr<GameObject>& row) { return takesPlace(*row); }));
}

float ScrollList::maxOffset() const {
    // Ten rows of height 1 in a viewport 6 high can scroll 4 units; rows that all fit give 0.
    return std::max(0.0f, static_cast<float>(rowCount()) * rowHeight - viewportSize.y);
}

float ScrollList::fraction() const {
    const float max = maxOffset();
    return max > 0 ? offset_ / max : 0;
}

void ScrollList::layout() {
    GameObject& rows = content();
    hitSize = viewportSize;
    clip_->size = viewportSize;
    // Centre of the first row: a viewport 6 high with rows of 1 starts at 2.5, then 1.5, and so on
    // down.
    float y = viewportSize.y / 2 - rowHeight / 2;
    for (const auto& row : rows.children()) {
        if (!takesPlace(*row)) continue;
        row->transform().localPosition = {0, y, row->transform().localPosition.z};
        y -= rowHeight;
    }
    // Clamps again, since the row count or sizes may have changed.
    setOffset(offset_);
}

void ScrollList::setOffset(float offset) {
    offset_ = std::clamp(offset, 0.0f, maxOffset());
    Vec3& at = content().transform().localPosition;
    at = {0, offset_, at.z};
}

void ScrollList::scrollTo(float f) {
    velocity_ = 0;
    setOffset(std::clamp(f, 0.0f, 1.0f) * maxOffset());
}

void ScrollList::scrollToRow(std::size_t index) {
    velocity_ = 0;
    setOffset(static_cast<float>(index) * rowHeight);
}

std::size_t ScrollList::firstVisibleRow() const {
    if (rowHeight <= 0) return 0;
    return static_cast<std::size_t>(std::floor(offset_ / rowHeight));
}

float ScrollList::localY(Vec3 world) const { return transform().inverseTransformPoint(world).y; }

void ScrollList::follow(const PointerEvent& e) {
    // Measured in the list's own space, not the content's, which moves with the drag and would
    // feed back into the next reading.
    const float y = localY(e.world);
    setOffset(offset_ + y - dragY_);
    dragY_ = y;
}

void ScrollList::handleDragStart(const PointerEvent& e) {
    dragging_ = true;
    released_ = false;
    velocity_ = 0;
    sampledOffset_ = offset_;
    // From where the press began, so the row under the pointer stays under it.
    dragY_ = localY(e.pressWorld);
    follow(e);
}

void ScrollList::handleDrag(const PointerEvent& e) {
    if (dragging_) follow(e);
}

void ScrollList::handleDragEnd(const PointerEvent& e) {
    if (!dragging_) return;
    follow(e);
    dragging_ = false;
    // The fling's speed is left for update, which still has to count this last movement.
    released_ = true;
}

bool ScrollList::handleWheel(const PointerEvent&, float notches) {
    if (!interactable || maxOffset() <= 0) return false;
    velocity_ = 0;
    // Turning away from the player lowers the offset, towards the first row.
    setOffset(offset_ - notches * wheelRows * rowHeight);
    return true;
}

void ScrollList::onDisable() {
    dragging_ = false;
    released_ = false;
    velocity_ = 0;
}

void ScrollList::update() {
    layout();
    // Real time: a list in a pause dialog scrolls like any other.
    const float dt = world().unscaledDeltaTime();
    if (dragging_ || released_) {
        // The speed of the last few frames; a pointer that stops before it lifts leaves none.
        if (dt > 0) velocity_ = 0.3f * velocity_ + 0.7f * (offset_ - sampledOffset_) / dt;
        if (released_) {
            released_ = false;
            velocity_ = std::fabs(velocity_) < kStopSpeed ? 0 : std::clamp(velocity_, -kMaxSpeed, kMaxSpeed);
        }
    } else if (velocity_ != 0) {
        const ScreenState& screen = world().screen();
        const Camera* cam = Camera::main(world());
        if (screen.pointerDown && cam && hitTest(cam->screenToWorldPoint(screen.pointer))) {
            velocity_ = 0;  // a finger on the list stops it
        } else {
            setOffset(offset_ + velocity_ * dt);
            // Raising to dt makes the slowdown independent of frame rate: at 0.135, a speed of 10
            // is 1.35 after one second.
            velocity_ *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
            if (std::fabs(velocity_) < kStopSpeed || offset_ <= 0 || offset_ >= maxOffset()) velocity_ = 0;
        }
    }
    sampledOffset_ = offset_;
}

}  // namespace engine
