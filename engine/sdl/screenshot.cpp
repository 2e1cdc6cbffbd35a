/*
 * Builds a world's draw list, paints it through a short-lived Painter into a memory surface the
 * size of the world's screen, and writes that surface as a PNG.
 */
#include "engine/sdl/screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/world.h"
#include "engine/sdl/painter.h"

namespace engine::sdl {

bool saveScreenshot(const World& world, const SpriteRegistry& sprites, const std::filesystem::path& path,
                    Color background, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why + ": " + SDL_GetError();
        return false;
    };
    const int w = world.screen().width, h = world.screen().height;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return fail("Cannot make the picture");
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        SDL_FreeSurface(surface);
        return fail("Cannot make the software renderer");
    }
    {
        // The inner scope ends the painter before its renderer is destroyed, because the painter
        // keeps textures made with that renderer.
        Painter painter(renderer, sprites);
        painter.paint(buildDrawList(world), {0, 0, w, h}, background);
        // Flushes the queued drawing into the surface before it is saved.
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyRenderer(renderer);
    const bool ok = IMG_SavePNG(surface, path.string().c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok || fail("Cannot write " + path.string());
}

}  // namespace engine::sdl
