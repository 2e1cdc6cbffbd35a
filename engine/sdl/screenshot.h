#pragma once
// Renders a world to a PNG without a window: SDL's software renderer draws
// into a memory surface, so this works headless and in tests.
#include <filesystem>
#include <string>

#include "engine/ui/label.h"
#include "engine/ui/sprite_registry.h"

namespace engine {
class World;
}

namespace engine::sdl {

// The picture has the size of the world's screen (World::screen).
// Returns false, with a reason in `error`, when it cannot be written.
bool saveScreenshot(const World& world, const SpriteRegistry& sprites, const std::filesystem::path& path,
                    Color background, std::string* error = nullptr);

}  // namespace engine::sdl
