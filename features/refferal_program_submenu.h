#pragma once
// The players this player referred, in two tiers, from the login's user record.
#include "engine/core/object.h"
#include "engine/core/world.h"

class GameController;
namespace engine {
class ScrollList;
class Toggle;
}  // namespace engine

class RefferalProgramSubmenu : public engine::Component {
public:
    engine::Toggle* toggleTier1 = nullptr;
    engine::Toggle* toggleTier2 = nullptr;
    engine::ScrollList* gridUserList = nullptr;
    engine::World::Template rowRefferalUserPrefab;
    GameController* gameController = nullptr;
    MERGEROAD_REQUIRES(toggleTier1, toggleTier2, gridUserList, gameController)

    // Opening the submenu fills the list as the toggles stand.
    void onEnable() override { onTierSwitch(); }
    void onTierSwitch();
};
