#pragma once
// What every installer of a scene is handed. An installer builds one feature's
// objects into the scene, binds its references and buttons, and ends with
// checkWiring so that a binding it forgot is one loud error line.
#include <initializer_list>
#include <string_view>

#include "engine/core/world.h"
#include "engine/ui/sprite_registry.h"

class GameController;
class GameSession;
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
    GameSession& session;             // this run's state between scenes
};

struct LoginSceneParts {
    engine::World& world;
    engine::GameObject& root;
    LoginSceneManager& manager;
    engine::SpriteRegistry& sprites;
    GameSession& session;
    engine::GameObject* dialogLoading = nullptr;  // set by the manager's installer
    GroupSignin* signin = nullptr;                // set by the sign-in installer
    engine::GameObject* signinForm = nullptr;
};

// One reference an installer was to bind: `component`.`field` must not be null.
struct Binding {
    std::string_view component;
    std::string_view field;
    const void* reference;
};

// Logs one error line ("Wiring: <installer> left <component>.<field> unbound")
// for every binding that is null; returns whether all were bound.
bool checkWiring(std::string_view installer, std::initializer_list<Binding> bindings);
