/*
 * Logs an error for each binding whose reference is null, without stopping at the first, and
 * returns true when none was missing.
 */
#include <string>

#include "app/scene/parts.h"
#include "engine/core/log.h"

bool checkWiring(std::string_view installer, std::initializer_list<Binding> bindings) {
    bool all = true;
    for (const auto& b : bindings) {
        if (b.reference) continue;
        all = false;
        engine::Log::error("Wiring: " + std::string(installer) + " left " + std::string(b.component) + "." +
                           std::string(b.field) + " unbound");
    }
    return all;
}
