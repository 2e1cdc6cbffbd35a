// The caching painter draws the game as the plain one does: a frame of the
// board with six cars driving, painted after the caches have filled, matches
// the same frame drawn as geometry within a small tolerance.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/palette.h"
#include "engine/sdl/painter.h"
#include "engine/ui/render.h"
#include "tests/scenario/board_session.h"

namespace {

// A software canvas of the game's screen with a painter that keeps its caches between paints.
class Canvas {
public:
    Canvas(int w, int h, const engine::SpriteRegistry& sprites, engine::sdl::Painter::Mode mode)
        : w_(w),
          h_(h),
          surface_(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
          renderer_(SDL_CreateSoftwareRenderer(surface_)),
          painter_(std::make_unique<engine::sdl::Painter>(renderer_, sprites, mode)) {}
    ~Canvas() {
        painter_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    void paint(const std::vector<engine::DrawItem>& items) {
        painter_->paint(items, {0, 0, w_, h_}, palette::navy);
        SDL_RenderPresent(renderer_);
    }
    Uint32 at(int x, int y) const {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch)[x];
    }
    const engine::sdl::Painter::Stats& stats() const { return painter_->stats(); }

private:
    int w_, h_;
    SDL_Surface* surface_;
    SDL_Renderer* renderer_;
    std::unique_ptr<engine::sdl::Painter> painter_;
};

struct Difference {
    double mean = 0;          // per channel, 0..255
    double visibleShare = 0;  // share of pixels with a channel more than 2 apart (beyond rounding)
    double farShare = 0;      // share of pixels with a channel more than 64 apart
};

Difference compare(const Canvas& a, const Canvas& b, int w, int h) {
    double sum = 0;
    long far = 0, visible = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Uint32 p = a.at(x, y), q = b.at(x, y);
            int worst = 0;
            for (int shift : {0, 8, 16}) {
                const int d = std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff));
                sum += d;
                worst = std::max(worst, d);
            }
            far += worst > 64 ? 1 : 0;
            visible += worst > 2 ? 1 : 0;
        }
    const double pixels = static_cast<double>(w) * h;
    return {sum / (3 * pixels), static_cast<double>(visible) / pixels, static_cast<double>(far) / pixels};
}

PlayerData sixCarsDriving() {
    PlayerData record;
    record.listCarInSlotID = {5, 6, 7, 8, 9, 10, 3, 3, 0, 0};
    record.listCarOnRoadSlotNumber = {1, 2, 3, 4, 5, 6};
    record.highestCarUnlocked = 10;
    return record;
}

}  // namespace

TEST(CachedDrawing, AFrameWithSixCarsDrivingMatchesTheGeometryDrawing) {
    BoardSession s(sixCarsDriving());
    const int w = s.world().screen().width, h = s.world().screen().height;
    Canvas cached(w, h, s.sprites(), engine::sdl::Painter::Mode::Cached);
    s.step(0.5f, 1.0f / 60);
    for (int i = 0; i < 30; ++i) {  // the cars move on every frame while the caches fill
        s.step(1.0f / 60, 1.0f / 60);
        cached.paint(engine::buildDrawList(s.world()));
    }
    const auto items = engine::buildDrawList(s.world());
    cached.paint(items);
    Canvas direct(w, h, s.sprites(), engine::sdl::Painter::Mode::Direct);
    direct.paint(items);

    // The caches were in use: pictures as textures, and the still backdrop drawn once, not every frame.
    EXPECT_GT(cached.stats().pictureTextures, 20u);
    EXPECT_GT(cached.stats().backdropItems, 10u);
    EXPECT_LE(cached.stats().backdropRedraws, 3u);

    const Difference d = compare(cached, direct, w, h);
    // Blending a texture and blending geometry round differently: a level apart
    // under the translucent overlays is expected, more than that only at a few edges.
    EXPECT_LT(d.mean, 1.0) << "mean difference per channel";
    EXPECT_LT(d.visibleShare, 0.01) << "share of pixels visibly apart";
    EXPECT_LT(d.farShare, 0.002) << "share of pixels far apart";
}

TEST(CachedDrawing, FadedAndFilledPicturesKeepTheirAlphaAndFill) {
    engine::SpriteRegistry sprites;
    sprites.define("two", {{engine::Shape::roundRect(0, 0, 1, 1, 0.3f, {1, 1, 1, 1}),
                            engine::Shape::ellipse(0.2f, 0.2f, 0.6f, 0.6f, {0.2f, 0.4f, 0.9f, 1}).untinted()}});
    const struct {
        float alpha, fill, angle;
    } cases[] = {{1, 1, 0}, {0.5f, 1, 0}, {1, 0.4f, 0}, {0.7f, 0.6f, 0}, {0.7f, 0.6f, 30}, {1, 1, 180}};
    for (const auto& c : cases) {
        engine::DrawItem item;
        item.name = "two";
        item.color = {0.9f, 0.5f, 0.2f, c.alpha};
        item.fill = c.fill;
        item.center = {60.5f, 40.5f};
        const float r = c.angle * 3.14159265f / 180;
        item.axisX = {80 * std::cos(r), 80 * std::sin(r)};
        item.axisY = {-50 * std::sin(r), 50 * std::cos(r)};
        Canvas cached(120, 80, sprites, engine::sdl::Painter::Mode::Cached);
        for (int i = 0; i < 4; ++i) cached.paint({item});
        Canvas direct(120, 80, sprites, engine::sdl::Painter::Mode::Direct);
        direct.paint({item});
        // Upright pictures come from a texture; turned ones stay geometry.
        EXPECT_EQ(cached.stats().pictureTextures, c.angle == 0 ? 1u : 0u) << "angle " << c.angle;
        const Difference d = compare(cached, direct, 120, 80);
        EXPECT_LT(d.visibleShare, 0.01) << "alpha " << c.alpha << " fill " << c.fill << " angle " << c.angle;
        EXPECT_LT(d.mean, 0.5) << "alpha " << c.alpha << " fill " << c.fill << " angle " << c.angle;
        EXPECT_LT(d.farShare, 0.001) << "alpha " << c.alpha << " fill " << c.fill << " angle " << c.angle;
    }
}
