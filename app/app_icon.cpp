#include "app/app_icon.h"

#include "app/art.h"
#include "app/palette.h"
#include "engine/core/clock.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/sdl/screenshot.h"
#include "engine/ui/sprite.h"

bool writeAppIcon(const std::filesystem::path& path, int pixels, bool maskable, std::string* error) {
    engine::SystemClock clock;
    engine::World world(clock);
    world.screen().width = world.screen().height = pixels;
    auto& cam = world.createObject("Main Camera");
    cam.tag = "MainCamera";
    cam.addComponent<engine::Camera>().orthographicSize = 1;  // the icon is 2 units across
    engine::SpriteRegistry sprites;
    defineGameArt(sprites);
    const float scale = maskable ? 0.8f : 1.0f;
    auto add = [&](const char* name, const char* art, float size, engine::Color color, int order) {
        auto& sprite = world.createObject(name).addComponent<engine::Sprite>();
        sprite.spriteName = art;
        sprite.size = {size * scale, size * scale};
        sprite.color = color;
        sprite.sortingOrder = order;
    };
    add("disc", "circle", 1.8f, palette::gold, 0);
    add("car", "xe_10", 1.45f, palette::white, 1);
    return engine::sdl::saveScreenshot(world, sprites, path, palette::navy, error);
}
