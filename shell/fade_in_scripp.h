#pragma once
// Marks the fade-in overlay that a scene's screen controller activates at
// its start. The fade itself is an alpha tween on the overlay, set in the scene.
#include "engine/core/object.h"

class FadeInScripp : public engine::Component {};
