#pragma once
// The tutorial's pointing hand: it moves along its position tween playing
// "move", plays "drop" once where the movement ends, and starts over half a
// second later, for as long as its screen shows.
#include "engine/core/object.h"

class TutorialHand : public engine::Component {
public:
    static constexpr float kRestartDelay = 0.5f;

    engine::GameObject* target = nullptr;  // a mark where the movement ends
    MERGEROAD_REQUIRES(target)

    void onEnable() override;
    void onDisable() override;
    // The start of a lap: the movement from its beginning, "move" looping.
    void reset();
    // The end of the movement (bound to the tween's finish): "drop" once, then a new lap.
    void drop();
    // A new way, in world points: the lap starts over on it. The same way again changes nothing.
    void pointAt(engine::Vec3 from, engine::Vec3 to);
};
