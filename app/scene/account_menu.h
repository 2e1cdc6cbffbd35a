#pragma once
// What the account menu's installers share: the menu itself and the frame of
// a submenu, so each submenu's installer builds only its own body.
#include <string>

#include "app/scene/parts.h"
#include "app/scene_kit.h"

class DialogMenu;

// The menu installAccountMenu built (nullptr before it ran).
DialogMenu* accountMenu(GameSceneParts& parts);

// A submenu of the menu, hidden: its "bg" panel (which the menu scales in on
// opening) carries the title and everything the caller puts on it.
struct Submenu {
    engine::GameObject& object;
    engine::GameObject& bg;
};
Submenu submenu(DialogMenu& menu, const std::string& name, const std::string& title);

// A row template's frame: a pale band the width of the menu's lists.
engine::GameObject& listRow(engine::World& world, engine::GameObject* parent, const std::string& name, float height);
