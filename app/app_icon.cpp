/*
 * Builds a small throwaway world with a camera, a gold disc and a car on top, and hands it to a
 * callback that writes it to a file. Both writers go through drawIcon and differ in the picture's
 * scale, the ground colour and the output: a screenshot, or SVG text made from the world's draw
 * list.
 */
#include "app/app_icon.h"

#include <fstream>

#include "app/art.h"
#include "app/palette.h"
#include "engine/core/clock.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/sdl/screenshot.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite.h"
#include "engine/ui/svg.h"

namespace {

// The icon's world, `pixels` square, handed to `draw` with its pictures.
template <typename Draw>
bool drawIcon(int pixels, float scale, Draw&& draw) {
    engine::SystemClock clock;
    engine::World world(clock);
    world.screen().width = world.screen().height = pixels;
    auto& cam = world.createObject("Main Camera");
    cam.tag = "MainCamera";
    cam.addComponent<engine::Camera>().orthographicSize = 1;  // the icon is 2 units across
    engine::SpriteRegistry sprites;
    defineGameArt(sprites);
    // At scale 0.8 the disc is 1.8 * 0.8 = 1.44 units across a 2-unit view, 72 % of the side and
    // so inside the 80 % circle.
    auto add = [&](const char* name, const char* art, float size, engine::Color color, int order) {
        auto& sprite = world.createObject(name).addComponent<engine::Sprite>();
        sprite.spriteName = art;
        sprite.size = {size * scale, size * scale};
        sprite.color = color;
        sprite.sortingOrder = order;
    };
    add("disc", "circle", 1.8f, palette::gold, 0);
    add("car", "xe_10", 1.45f, palette::white, 1);
    // The world and the sprites are locals, so `draw` has to finish with them before it returns.
    return draw(world, sprites);
}

}  // namespace

bool writeAppIcon(const std::filesystem::path& path, int pixels, bool maskable, std::string* error) {
    return drawIcon(pixels, maskable ? 0.8f : 1.0f, [&](const engine::World& world, const engine::SpriteRegistry& s) {
        return engine::sdl::saveScreenshot(world, s, path, palette::navy, error);
    });
}

bool writeDesktopIcon(const std::filesystem::path& path, int pixels, std::string* error) {
    const engine::Color clear{0, 0, 0, 0};
    return drawIcon(pixels, 1.0f, [&](const engine::World& world, const engine::SpriteRegistry& s) {
        if (path.extension() != ".svg") return engine::sdl::saveScreenshot(world, s, path, clear, error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << engine::drawListToSvg(engine::buildDrawList(world), s, pixels, pixels, clear);
        // Closing first flushes the buffer, so a failed last write also shows in the test below.
        out.close();
        if (!out && error) *error = "Cannot write " + path.string();
        return static_cast<bool>(out);
    });
}
