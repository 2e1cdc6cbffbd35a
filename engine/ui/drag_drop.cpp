/*
 * Copies the look of an object tree and drives the drag of a DragDropItem. A drag start makes the
 * copy, follow() keeps it under the pointer, and either the drag's end or disabling the item
 * destroys it through dropCopy(). The item's events are raised along the way for listeners.
 */
#include "engine/ui/drag_drop.h"

#include "engine/core/world.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

namespace engine {

namespace {
// Only the look is copied; the component's own bookkeeping stays fresh.
void copyLook(const Sprite& from, Sprite& to) {
    to.spriteName = from.spriteName;
    to.color = from.color;
    to.fillAmount = from.fillAmount;
    to.sortingOrder = from.sortingOrder;
    to.size = from.size;
}
void copyLook(const Label& from, Label& to) {
    to.text = from.text;
    to.color = from.color;
    to.fontSize = from.fontSize;
    to.bold = from.bold;
    to.alignment = from.alignment;
    to.wrapWidth = from.wrapWidth;
    to.maxWidth = from.maxWidth;
    to.sortingOrder = from.sortingOrder;
}
// Walks the tree recursively; an inactive child is left out with everything below it. The top
// object's own transform is not copied here, as placeOver() sets it.
void copyInto(const GameObject& from, GameObject& to) {
    to.layer = from.layer;
    if (auto* s = from.getComponent<Sprite>()) copyLook(*s, to.addComponent<Sprite>());
    if (auto* l = from.getComponent<Label>()) copyLook(*l, to.addComponent<Label>());
    for (const auto& child : from.children()) {
        if (!child->activeSelf()) continue;
        auto& c = to.addChild(child->name);
        c.transform().localPosition = child->transform().localPosition;
        c.transform().localScale = child->transform().localScale;
        c.transform().localRotation = child->transform().localRotation;
        copyInto(*child, c);
    }
}
}  // namespace

namespace {
// World values are written as local ones, which is right only for a copy without a parent.
void placeOver(GameObject& copy, const GameObject& source) {
    copy.transform().localPosition = source.transform().position();
    copy.transform().localScale = source.transform().lossyScale();
    copy.transform().localRotation = source.transform().rotation();
}
}  // namespace

GameObject& copyVisuals(GameObject& source, const std::string& name) {
    World& world = source.world();
    GameObject* made = nullptr;
    world.build([&] {
        made = &world.createObject(name);
        placeOver(*made, source);
        copyInto(source, *made);
    });
    return *made;
}

void DragDropItem::handlePress(const PointerEvent& e) {
    if (interactable) onPress.raise(e);
}

void DragDropItem::handleRelease(const PointerEvent& e) {
    if (interactable) onRelease.raise(e);
}

void DragDropItem::handleClick(const PointerEvent& e) {
    if (interactable) onClick.raise(e);
}

void DragDropItem::handleDragStart(const PointerEvent& e) {
    dragging_ = true;
    // Taken from the press point, so the copy keeps its offset: an object at (3, 2) pressed at
    // (2.5, 2) has its copy at (4.5, 5) when the pointer is at (4, 5).
    grab_ = transform().position() - e.pressWorld;
    if (copyBuilder) {
        copy_ = &world().instantiate(copyBuilder, nullptr);
        placeOver(*copy_, gameObject());
    } else if (cloneOnDrag) {
        copy_ = &copyVisuals(gameObject(), gameObject().name + " (drag)");
    }
    if (copy_) {
        copy_->layer = kDragLayer;
        follow(e);
    }
    // Raised last, so listeners already find the copy in dragCopy().
    onDragStart.raise(e);
}

void DragDropItem::follow(const PointerEvent& e) {
    if (!copy_) return;
    const Vec3 p = e.world + grab_;
    copy_->transform().localPosition = {p.x, p.y, copy_->transform().localPosition.z};
}

void DragDropItem::handleDrag(const PointerEvent& e) {
    follow(e);
    onDrag.raise(e);
}

void DragDropItem::handleDragEnd(const PointerEvent& e) {
    dragging_ = false;
    // The copy is given up before listeners run; in onDragEnd, dragCopy() is null.
    dropCopy();
    onDragEnd.raise(e);
}

void DragDropItem::onDisable() {
    // A hidden handle gets no drag end from the input; the drag is over.
    dragging_ = false;
    dropCopy();
}

// May be called repeatedly, as when a drag end follows onDisable().
void DragDropItem::dropCopy() {
    if (copy_) world().destroy(*copy_);
    copy_ = nullptr;
}

}  // namespace engine
