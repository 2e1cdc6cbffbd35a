/*
 * Keeps one list of enabled modals for the whole process, newest at the back, so each lookup
 * filters by world.
 */
#include "engine/ui/modal.h"

#include <algorithm>

namespace engine {

std::vector<Modal*>& Modal::active() {
    static std::vector<Modal*> modals;
    return modals;
}

void Modal::onEnable() { active().push_back(this); }

void Modal::onDisable() { std::erase(active(), this); }

Modal* Modal::top(const World& world) {
    for (auto it = active().rbegin(); it != active().rend(); ++it)
        if (&(*it)->world() == &world) return *it;
    return nullptr;
}

// Climbs from the widget to its root for each modal; lying outside one of them is enough to block
// it.
bool Modal::blocks(const Component& widget) {
    for (const Modal* m : active()) {
        if (&m->world() != &widget.world()) continue;
        bool inside = false;
        for (const GameObject* o = &widget.gameObject(); o && !inside; o = o->parent()) inside = o == &m->gameObject();
        if (!inside) return true;
    }
    return false;
}

}  // namespace engine
