#pragma once
// A drawing as an SVG document: the same shapes the renderers fill, as vector
// paths, so a picture made by code scales to any size (an icon theme's
// scalable icon). Text items, clips and partial fills are left out: icons have none.
#include <string>
#include <vector>

#include "engine/ui/render.h"
#include "engine/ui/sprite_registry.h"

namespace engine {

// `width` × `height` pixels with a background rectangle (none when its alpha is 0).
std::string drawListToSvg(const std::vector<DrawItem>& items, const SpriteRegistry& sprites, int width, int height,
                          Color background);

}  // namespace engine
