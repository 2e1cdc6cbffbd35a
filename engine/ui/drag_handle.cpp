/*
 * Forwards presses, clicks and drags to lists of handlers and keeps an optional visual under the
 * pointer during a drag. Calls to drag and endDrag have no effect unless beginDrag was accepted.
 */
#include "engine/ui/drag_handle.h"

#include "engine/core/physics.h"

namespace engine {
namespace {
template <class... Args>
void fire(const std::vector<std::function<void(Args...)>>& handlers, Args... args) {
    auto copy = handlers;  // a handler may rebind the others
    for (auto& h : copy) h(args...);
}
}  // namespace

void DragHandle::press(bool pressed) { fire(onPress, pressed); }

void DragHandle::click() { fire(onClick); }

void DragHandle::beginDrag() {
    if (!interactable || dragging_ || !isActiveAndEnabled()) return;
    dragging_ = true;
    if (dragVisual) {
        visual_ = &world().instantiate(dragVisual, dragParent);
        followPointer();
    }
    fire(onDragStart);
}

void DragHandle::drag() {
    if (dragging_) followPointer();
}

void DragHandle::endDrag() {
    if (!dragging_) return;
    // State is reset before the handlers run, so one of them may begin a new drag.
    dragging_ = false;
    if (visual_) world().destroy(*visual_);
    visual_ = nullptr;
    fire(onDragEnd);
}

void DragHandle::onDisable() {
    if (visual_) world().destroy(*visual_);
    visual_ = nullptr;
    // A disable ends the drag without firing onDragEnd, and a later endDrag returns early.
    dragging_ = false;
}

void DragHandle::followPointer() {
    if (!visual_) return;
    const Camera* cam = Camera::main(world());
    if (!cam) return;
    const Vec3 p = cam->screenToWorldPoint(world().screen().pointer);
    const Vec3 now = visual_->transform().position();
    // Only x and y follow the pointer; the visual keeps its own depth.
    visual_->transform().setPosition({p.x, p.y, now.z});
}

}  // namespace engine
