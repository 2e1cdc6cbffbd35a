#pragma once
// Every picture of the game, drawn by code: shapes, icons and the cars
// "xe_1" to "xe_30".
#include "engine/ui/sprite_registry.h"

void defineGameArt(engine::SpriteRegistry& sprites);
