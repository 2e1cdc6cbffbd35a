#pragma once
// Reduced motion: dialogs, pop-ups and toasts fade in and out instead of
// scaling with a bounce, the lucky wheel dims and shows its prize instead of
// spinning, decorating loops stand still and a merge fades in place. Only the
// look changes: every tween keeps its length and its finish, so the game does
// the same at the same moments. Kept in the preference store; until the player
// chooses, the device's wish holds (the web page's prefers-reduced-motion).
#include <string>

#include "engine/core/object.h"

namespace engine {
class Tweener;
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

    // A looping tween that only decorates (a pulse, turning rays, a spinner, cars driving past): with reduced
    // motion it stands still at `restAt` (0..1 of its way), otherwise it plays from its start whenever its
    // object shows. It follows the setting while it shows. Takes over the tween's play on enable.
    static void holdStillWhenReduced(engine::Tweener& loop, float restAt);
};

// What holdStillWhenReduced adds beside the tween.
class StillWhenReduced : public engine::Component {
public:
    engine::Tweener* loop = nullptr;
    float restAt = 0;

    void onEnable() override;
    void update() override;

private:
    void follow(bool still);
    bool still_ = false;
};
