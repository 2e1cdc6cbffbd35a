#pragma once
// What a screen reader is told about the screen: the open dialog's title and
// the controls the keyboard reaches in it (the scene's own controls while no
// dialog is open), each with a label to read, and the toast showing now. The
// web page mirrors it into hidden page elements; a press of one of them comes
// back as pressByName.
#include <string>

#include "engine/core/world.h"
#include "engine/ui/input.h"

// {"dialog": bool, "title": "...", "controls": [{"name", "label", "kind", "state"}], "focus": "<the
// keyboard's control>", "toast": "..."}
std::string describeForScreenReader(const engine::World& world);
// Moves the keyboard's focus (and its ring) to the control `name`, as Tab would; false when it is not reachable.
bool focusByName(engine::World& world, engine::Input& input, const std::string& name);
// Presses the control `name` as the keyboard would (Enter); false when no such control is reachable now.
bool pressByName(engine::World& world, const std::string& name);
