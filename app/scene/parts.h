#pragma once
// What every installer of a scene is handed. An installer builds one feature's
// objects into the scene and binds their references and buttons; the
// references each component declares (MERGEROAD_REQUIRES) are checked when the
// scene's build ends, so a binding it forgot is one loud error line.
#include "engine/core/world.h"
#include "engine/ui/sprite_registry.h"

class GameController;
class UIController;
class LoginSceneManager;
class GroupSignin;
struct BoardLayout;

struct GameSceneParts {
    engine::World& world;
    engine::GameObject& root;  // the scene's root object; installers build under it
    GameController& gameController;
    UIController& uiController;
    const BoardLayout& layout;
    engine::SpriteRegistry& sprites;  // a feature may add pictures of its own
};

struct LoginSceneParts {
    engine::World& world;
    engine::GameObject& root;
    LoginSceneManager& manager;
    engine::SpriteRegistry& sprites;
    engine::GameObject* dialogLoading = nullptr;  // set by the manager's installer
    GroupSignin* signin = nullptr;                // set by the sign-in installer
    engine::GameObject* signinForm = nullptr;
};
