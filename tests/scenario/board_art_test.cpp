// The code-drawn pictures: every picture the board shows is in the game's
// sprite registry, and the cars of different levels can be told apart as the
// painter draws them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/art.h"
#include "engine/sdl/painter.h"
#include "engine/ui/sprite.h"
#include "tests/scenario/board_session.h"

namespace {

constexpr int kW = 96, kH = 64;
constexpr engine::Color kBackground{1, 0, 1, 1};

// The picture painted alone on a magenta ground, ARGB pixels row by row.
std::vector<Uint32> paint(const engine::SpriteRegistry& sprites, const std::string& name) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        engine::sdl::Painter painter(renderer, sprites);
        engine::DrawItem item;
        item.name = name;
        item.center = {kW / 2.0f, kH / 2.0f};
        item.axisX = {kW, 0};
        item.axisY = {0, kH};
        painter.paint({item}, {0, 0, kW, kH}, kBackground);
        SDL_RenderPresent(renderer);
    }
    std::vector<Uint32> pixels(static_cast<std::size_t>(kW * kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            pixels[static_cast<std::size_t>(y * kW + x)] =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch)[x];
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    return pixels;
}

int differing(const std::vector<Uint32>& a, const std::vector<Uint32>& b, int x0 = 0, int y0 = 0, int x1 = kW,
              int y1 = kH) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += a[static_cast<std::size_t>(y * kW + x)] == b[static_cast<std::size_t>(y * kW + x)] ? 0 : 1;
    return n;
}

// Which pixels the car covers below its badge: its shape without its colours.
std::vector<bool> silhouette(const std::vector<Uint32>& p) {
    std::vector<bool> mask;
    for (int y = kH * 42 / 100; y < kH; ++y)
        for (int x = 0; x < kW; ++x) mask.push_back((p[static_cast<std::size_t>(y * kW + x)] & 0xFFFFFF) != 0xFF00FF);
    return mask;
}

}  // namespace

TEST(BoardArt, EverySpriteTheBoardShowsHasAPicture) {
    PlayerData record;
    record.listCarInSlotID = {1, 2, 3, 4, 5, 6, 7, 8, 9, 30};
    record.listCarOnRoadSlotNumber = {1, 10};
    BoardSession s(record);
    const engine::SpriteRegistry& sprites = s.sprites();
    for (int level = 1; level <= 40; ++level) {
        EXPECT_NE(sprites.find("xe_" + std::to_string(level)), nullptr) << level;
        EXPECT_NE(sprites.find(roadCarPictureName(level)), nullptr) << level;
    }
    s.drag(s.at(1), s.at(2).gameObject());  // a swap: the unlock screen and animations stay built
    s.step(0.2f);
    int checked = 0;
    s.world().forEachObject([&](engine::GameObject& o) {
        if (auto* sprite = o.getComponent<engine::Sprite>(); sprite && !sprite->spriteName.empty()) {
            EXPECT_NE(sprites.find(sprite->spriteName), nullptr) << o.name << " shows " << sprite->spriteName;
            ++checked;
        }
    });
    EXPECT_GT(checked, 20);
}

TEST(BoardArt, NeighbouringLevelsDifferAndTheShapeChangesEveryFiveLevels) {
    BoardSession s;
    std::vector<std::vector<Uint32>> cars(41), road(41);
    for (int level = 1; level <= 40; ++level) {
        cars[static_cast<std::size_t>(level)] = paint(s.sprites(), "xe_" + std::to_string(level));
        road[static_cast<std::size_t>(level)] = paint(s.sprites(), roadCarPictureName(level));
    }
    for (std::size_t level = 1; level < 40; ++level) {
        SCOPED_TRACE(level);
        EXPECT_GT(differing(cars[level], cars[level + 1]), 500);
        const bool sameFamily = (level - 1) / 5 == level / 5 || level > 30;
        EXPECT_EQ(silhouette(cars[level]) == silhouette(cars[level + 1]), sameFamily);
        EXPECT_GT(differing(road[level], road[level + 1]), 20);
    }
    // The badge alone tells levels apart, 2 from 12 and 31 from 32.
    EXPECT_GT(differing(cars[2], cars[12], 2, 2, 24, 24), 20);
    EXPECT_GT(differing(cars[31], cars[32], 2, 2, 24, 24), 20);
}
