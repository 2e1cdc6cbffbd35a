#pragma once
// Reduced motion: dialogs, pop-ups and toasts fade in and out instead of
// scaling with a bounce, and the lucky wheel dims and shows its prize instead
// of spinning. Only the look changes: every tween keeps its length and its
// finish, so the game does the same at the same moments. Kept in the
// preference store; until the player chooses, the device's wish holds (the web
// page's prefers-reduced-motion).
#include <string>

namespace engine {
class GameObject;
}

struct ReduceMotion {
    static inline const std::string KEY = "reduceMotion";

    static bool isOn();
    static void set(bool on);
    // What the device asks for while the player has not chosen.
    static void setDeviceDefault(bool on);

    // Plays the object's pop-in: its scale tween (restarted), or with reduced
    // motion a fade of the same length at full size.
    static void playPop(engine::GameObject& o);
};
