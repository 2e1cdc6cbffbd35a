#include "engine/core/class_level_state.h"

#include <utility>
#include <vector>

namespace engine {

namespace {

struct Entry {
    std::string owner;
    std::function<void()> reset;
};

// A function-local table, so registration from any translation unit's static
// initialisation finds it constructed.
std::vector<Entry>& entries() {
    static std::vector<Entry> table;
    return table;
}

}  // namespace

bool ClassLevelState::add(std::string owner, std::function<void()> reset) {
    entries().push_back({std::move(owner), std::move(reset)});
    return true;
}

void ClassLevelState::resetAll() {
    for (auto& e : entries()) e.reset();
}

std::vector<std::string> ClassLevelState::owners() {
    std::vector<std::string> out;
    for (auto& e : entries()) out.push_back(e.owner);
    return out;
}

}  // namespace engine
