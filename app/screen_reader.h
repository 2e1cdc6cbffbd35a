#pragma once
// What a screen reader is told about the screen: the open dialog's title and
// the controls the keyboard reaches in it (the scene's own controls while no
// dialog is open), each with a label to read, and the toast showing now. The
// web page mirrors it into hidden page elements; a press of one of them comes
// back as pressByName.
#include <string>

#include "engine/core/world.h"

// {"dialog": bool, "title": "...", "controls": [{"name", "label", "kind", "state"}], "toast": "..."}
std::string describeForScreenReader(const engine::World& world);
// Presses the control `name` as the keyboard would (Enter); false when no such control is reachable now.
bool pressByName(engine::World& world, const std::string& name);
