#pragma once
// A clickable widget. Input delivers clicks to the topmost interactable one.
#include <functional>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/label.h"

namespace engine {

class Button : public Component {
public:
    bool interactable = true;
    Color defaultColor{};
    std::vector<std::function<void()>> onClick;

    void click() {
        if (!interactable) return;
        auto handlers = onClick;
        for (auto& h : handlers) h();
    }
};

}  // namespace engine
