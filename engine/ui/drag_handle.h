#pragma once
// Makes an object draggable. The input layer calls press/click/beginDrag/drag/
// endDrag; the handle forwards them to the bound handlers and, while a drag
// lasts, keeps an optional copy of the object under the pointer.
#include <functional>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

class DragHandle : public Component {
public:
    bool interactable = true;  // false: the object cannot be dragged
    std::vector<std::function<void(bool)>> onPress;
    std::vector<std::function<void()>> onClick;
    std::vector<std::function<void()>> onDragStart;
    std::vector<std::function<void()>> onDragEnd;
    // Builds the copy that follows the pointer (none when empty).
    World::Template dragVisual;
    GameObject* dragParent = nullptr;

    void press(bool pressed);
    void click();
    void beginDrag();
    // The pointer moved: the copy follows it.
    void drag();
    void endDrag();

    bool dragging() const { return dragging_; }
    GameObject* visual() const { return visual_; }
    void onDisable() override;

private:
    void followPointer();
    bool dragging_ = false;
    GameObject* visual_ = nullptr;
};

}  // namespace engine
