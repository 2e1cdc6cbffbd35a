#pragma once
// State that outlives a scene (class-level fields, shared tables) registers
// how to put itself back to how a new process finds it. Tests and the app run
// every reset at once, so a new piece of such state cannot be forgotten.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class ClassLevelState {
public:
    // Registers `reset` under `owner` (a name for diagnostics). Returns true so
    // that a namespace-scope constant can register at static initialisation:
    //   const bool kRegistered = engine::ClassLevelState::add("X", [] { ... });
    static bool add(std::string owner, std::function<void()> reset);
    // Runs every registered reset, in the order of registration.
    static void resetAll();
    // The owners registered so far (for tests and diagnostics).
    static std::vector<std::string> owners();
};

}  // namespace engine
