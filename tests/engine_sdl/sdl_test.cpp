/*
 * Checks drawing, frame pacing and window input against real SDL. Screenshot tests fill a world
 * with sprites, save it as a PNG and compare single pixels at places worked out from the camera's
 * scale. The painter and pacing tests call plain functions with tables of cases. Window tests push
 * SDL events into the queue and then run a fixed number of frames, after which they read the
 * window's counters, the input's event count and the world's state. The events must be pushed
 * before the run that is to handle them.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/clock.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/sdl/frame_pacer.h"
#include "engine/sdl/painter.h"
#include "engine/sdl/screenshot.h"
#include "engine/sdl/window.h"
#include "engine/ui/button.h"
#include "engine/ui/input.h"
#include "engine/ui/render.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/sprite.h"
#include "engine/ui/tween.h"
#include "tests/support/temp_folder.h"

// The window tests open a real SDL window on the offscreen driver, which loads
// the system's EGL and GL libraries and unloads them at SDL_Quit; what those
// keep for the process's life can no longer be attributed after that. Leak
// detection is off for this binary only (see tests/lsan.supp); every other
// test binary runs with it on.
extern "C" int __lsan_is_turned_off() { return 1; }

using namespace engine;

namespace {

struct Rgb {
    int r, g, b;
};

// Reads a PNG back and answers pixel colours.
class Png {
public:
    // Converts whatever format the file has to 32-bit ARGB, the layout that at and alpha decode.
    // If loading fails, the surface stays null and ok answers false; SDL_FreeSurface accepts null.
    explicit Png(const std::filesystem::path& p) {
        SDL_Surface* raw = IMG_Load(p.string().c_str());
        if (raw) surface_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
    }
    ~Png() { SDL_FreeSurface(surface_); }
    bool ok() const { return surface_ != nullptr; }
    // Like at and alpha, needs a loaded picture, so tests assert ok first.
    int width() const { return surface_->w; }
    Rgb at(int x, int y) const {
        // The pitch is a row's length in bytes and may include padding, so the row is found with a
        // byte pointer and only then read as 32-bit pixels. The position must lie inside the
        // picture.
        const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        const Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
        // The bytes from high to low are alpha, red, green and blue: 0xFFFF0000 gives 255, 0, 0.
        return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
    }
    int alpha(int x, int y) const {
        const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        return static_cast<int>(reinterpret_cast<const Uint32*>(row)[x] >> 24);
    }

private:
    SDL_Surface* surface_ = nullptr;
};

// Allows three steps per channel, so blending may round either way: half-transparent white over
// black passes as 127 or 128.
void expectColour(Rgb got, Rgb want, const char* where) {
    EXPECT_NEAR(got.r, want.r, 3) << where;
    EXPECT_NEAR(got.g, want.g, 3) << where;
    EXPECT_NEAR(got.b, want.b, 3) << where;
}

class SdlTest : public ::testing::Test {
protected:
    ManualClock clock;
    World world{clock};
    SpriteRegistry sprites;
    testsupport::TempFolder folder;

    void SetUp() override {
        auto& cam = world.createObject("Main Camera");
        cam.tag = "MainCamera";
        // An orthographic size of 8 shows 16 world units from top to bottom. On a screen 800
        // pixels high that makes 50 pixels per unit, the scale behind the pixel positions in these
        // tests.
        cam.addComponent<Camera>().orthographicSize = 8;
        // The art is white, so a sprite's own colour comes out as set. Both shapes span the unit
        // square, and the sprite's size stretches them.
        sprites.define("box", {{Shape::roundRect(0, 0, 1, 1, 0, {1, 1, 1, 1})}});
        sprites.define("dot", {{Shape::ellipse(0, 0, 1, 1, {1, 1, 1, 1})}});
    }
    // Position and size are in world units, with the position at the sprite's centre. The sprite
    // is returned so that a test can change it further or reach its object.
    Sprite& add(const char* name, const char* art, Vec2 pos, Vec2 size, Color c) {
        auto& o = world.createObject(name);
        o.transform().localPosition = {pos.x, pos.y, 0};
        auto& s = o.addComponent<Sprite>();
        s.spriteName = art;
        s.size = size;
        s.color = c;
        return s;
    }
    // The screen as a PNG in the test's folder, on black.
    std::filesystem::path shoot(const char* file) {
        const auto path = folder / file;
        std::string error;
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and this
        // function returns a path. Callers notice a missing picture through Png::ok.
        EXPECT_TRUE(sdl::saveScreenshot(world, sprites, path, {0, 0, 0, 1}, &error)) << error;
        return path;
    }
};

}  // namespace

TEST_F(SdlTest, ScreenshotDrawsPicturesFillAlphaAndText) {
    add("red", "box", {-2, 0}, {2, 2}, {1, 0, 0, 1});
    // Covers x 275 to 375 when full. At half fill it ends at 325, so the probe at 300 is blue and
    // the one at 370 is black.
    add("blue", "box", {2, 0}, {2, 2}, {0, 0, 1, 1}).fillAmount = 0.5f;
    add("veil", "box", {0, -5}, {2, 2}, {1, 1, 1, 0.5f});
    add("round", "dot", {0, 5}, {2, 2}, {0, 1, 0, 1});
    auto& label = world.createObject("label");
    label.transform().localPosition = {0, -2.5f, 0};
    auto& l = label.addComponent<Label>();
    l.text = "MERGE";
    l.fontSize = 60;
    l.bold = true;

    Png png(shoot("shot.png"));
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.width(), 450);
    // Pixels: x = 225 + 50·u, y = 400 − 50·v.
    expectColour(png.at(125, 400), {255, 0, 0}, "red box");
    expectColour(png.at(300, 400), {0, 0, 255}, "left half of the filled box");
    expectColour(png.at(370, 400), {0, 0, 0}, "right half is not filled");
    expectColour(png.at(225, 650), {128, 128, 128}, "half-transparent white over black");
    expectColour(png.at(225, 150), {0, 255, 0}, "circle centre");
    // The circle's centre is (225, 150) and its radius 50 pixels. This point is 45 away on both
    // axes, about 64 in a straight line, so it is outside the circle but inside its square.
    expectColour(png.at(180, 105), {0, 0, 0}, "outside the circle, in its box's corner");
    int lit = 0;
    // Counts bright pixels along one row through the label, at y = 400 + 50 · 2.5 = 525. The exact
    // letter shapes depend on the font, so a minimum is all that is asked.
    for (int x = 150; x < 300; ++x)
        if (png.at(x, 525).r > 200) ++lit;
    EXPECT_GT(lit, 10) << "the text draws";
}

// An icon's picture: the background's alpha is kept (none around the shapes),
// the shapes themselves are opaque.
TEST_F(SdlTest, ScreenshotKeepsASeeThroughBackground) {
    add("red", "box", {0, 0}, {2, 2}, {1, 0, 0, 1});
    for (const float a : {0.0f, 0.5f}) {
        const auto path = folder / "clear.png";
        std::string error;
        ASSERT_TRUE(sdl::saveScreenshot(world, sprites, path, {0, 0, 1, a}, &error)) << error;
        Png png(path);
        ASSERT_TRUE(png.ok());
        // 0.5 · 255 is cut to 127 here, and the tolerance of 1 also accepts a picture that rounds
        // it to 128.
        EXPECT_NEAR(png.alpha(10, 10), static_cast<int>(a * 255), 1) << "background, alpha " << a;
        EXPECT_EQ(png.alpha(225, 400), 255) << "the box, alpha " << a;
        expectColour(png.at(225, 400), {255, 0, 0}, "the box");
    }
}

TEST_F(SdlTest, ScreenshotPaintsInsideAClipOnly) {
    // A 2 × 2 clip in the middle (screen x 175..275, y 350..450) over a wide bar
    // and a tall one; a box beside the clip's object is not clipped.
    auto& frame = world.createObject("frame");
    frame.addComponent<ClipRect>().size = {2, 2};
    // The bar spans x 75 to 375 and the post y 250 to 550, both well beyond the clip, so the black
    // probes fall where these sprites would show if they were not clipped.
    add("bar", "box", {0, 0}, {6, 1}, {1, 0, 0, 1}).gameObject().setParent(&frame);
    add("post", "box", {0, 0}, {0.5f, 6}, {0, 1, 0, 1}).gameObject().setParent(&frame);
    add("free", "box", {3, 3}, {1, 1}, {0, 0, 1, 1});

    Png png(shoot("clip.png"));
    ASSERT_TRUE(png.ok());
    // The probes stand five pixels to either side of the clip's edges: 180 and 170 around the left
    // edge at 175, 355 and 345 around the top one at 350.
    const struct {
        int x, y;
        Rgb want;
        const char* where;
    } probes[] = {
        {180, 400, {255, 0, 0}, "bar inside the clip"}, {170, 400, {0, 0, 0}, "bar left of the clip"},
        {280, 400, {0, 0, 0}, "bar right of the clip"}, {225, 355, {0, 255, 0}, "post inside the clip"},
        {225, 345, {0, 0, 0}, "post above the clip"},   {225, 455, {0, 0, 0}, "post below the clip"},
        {375, 250, {0, 0, 255}, "unclipped box"},
    };
    for (const auto& p : probes) expectColour(png.at(p.x, p.y), p.want, p.where);
}

TEST(Painter, OutlinesStayInTheirBoxAndClipAtTheFill) {
    // The rectangle starts at (0.2, 0.1) and is 0.6 by 0.8, so its points must stay within x 0.2
    // to 0.8 and y 0.1 to 0.9. More than eight points shows that the corners are really rounded.
    const auto rr = sdl::Painter::outline(Shape::roundRect(0.2f, 0.1f, 0.6f, 0.8f, 0.5f, {}), 100, 100);
    ASSERT_GT(rr.size(), 8u);
    for (const auto& p : rr) {
        EXPECT_GE(p.x, 0.2f - 1e-5f);
        EXPECT_LE(p.x, 0.8f + 1e-5f);
        EXPECT_GE(p.y, 0.1f - 1e-5f);
        EXPECT_LE(p.y, 0.9f + 1e-5f);
    }
    const std::vector<Vec2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Cutting the unit square at 0.25 keeps the part to the left, still with four corners. A cut
    // left of the whole shape leaves no points.
    const auto half = sdl::Painter::clipRight(square, 0.25f);
    ASSERT_EQ(half.size(), 4u);
    float maxX = 0;
    for (const auto& p : half) maxX = std::max(maxX, p.x);
    EXPECT_FLOAT_EQ(maxX, 0.25f);
    EXPECT_TRUE(sdl::Painter::clipRight(square, -1).empty());
}

// A mark stands for one visible picture, not one code point: a family joined with U+200D becomes a
// single mark, and a skin tone belongs to the thumb before it. Two equal pictures in a row still
// give two marks.
TEST(Painter, GlyphsTheFontLacksShowAsOneMarkEachAndLongLinesEndInAnEllipsis) {
    // The font library must be started before a font is opened, and the font closed before the
    // library is shut down at the end.
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* f = TTF_OpenFont(sdl::kFontRegular, 18);
    ASSERT_NE(f, nullptr);
    const struct {
        const char* text;
        const char* shown;
    } glyphs[] = {
        {"Road Runner", "Road Runner"},
        {"Caf\u00e9 \u00fcber", "Caf\u00e9 \u00fcber"},                    // the font has these
        {"Speedy\U0001F697", "Speedy\uFFFD"},                              // a car
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467 fam", "\uFFFD fam"},  // a family joined into one picture
        {"\U0001F44D\U0001F3FD\U0001F44D", "\uFFFD\uFFFD"},                // a thumb with a skin tone, another without
        {"\U0001F525\U0001F525", "\uFFFD\uFFFD"},
    };
    for (const auto& g : glyphs) EXPECT_EQ(sdl::Painter::withKnownGlyphs(f, g.text), g.shown) << g.text;

    auto width = [f](const std::string& s) {
        int w = 0, h = 0;
        TTF_SizeUTF8(f, s.c_str(), &w, &h);
        return w;
    };
    const std::string name = "Grand Prix Champion 2024";  // 24 characters
    EXPECT_EQ(sdl::Painter::cutToWidth(f, name, width(name)), name);
    // One pixel less than the full width already forces a cut, while the exact width above leaves
    // the name whole.
    for (int limit : {width(name) - 1, 120, 60, 12}) {
        const std::string cut = sdl::Painter::cutToWidth(f, name, limit);
        // The ellipsis is kept even where the limit is narrower than the ellipsis itself, so the
        // result may then be as wide as that one character.
        EXPECT_LE(width(cut), std::max(limit, width("\u2026"))) << limit;
        // The ellipsis takes three bytes in UTF-8. This check has to be fatal, as the size minus
        // three below would wrap around for a shorter string.
        ASSERT_GE(cut.size(), 3u);
        EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026") << limit;
        const std::string head = cut.substr(0, cut.size() - 3);
        EXPECT_EQ(name.compare(0, head.size(), head), 0) << cut;
        EXPECT_NE(head.back(), ' ') << cut;  // no blank before the ellipsis
    }
    TTF_CloseFont(f);
    TTF_Quit();
}

// The first five flags each forbid sleeping on their own. The sixth value is the time to the next
// timer, with -1 for none, and the seventh the time scale. The wait is the timer's time divided by
// the scale, at most 0.25 s: 0.1 at half speed gives 0.2, and 2.5 is held to 0.25.
TEST(FramePacer, SleepsOnlyWhenNothingMoves) {
    using sdl::FrameActivity;
    struct Case {
        FrameActivity a;
        double wait;
    };
    const Case cases[] = {
        {{true, false, false, false, false, -1, 1}, 0},         // the screen changed
        {{false, true, false, false, false, -1, 1}, 0},         // input waiting
        {{false, false, true, false, false, -1, 1}, 0},         // a finger down
        {{false, false, false, true, false, -1, 1}, 0},         // a tween in its delay
        {{false, false, false, false, true, -1, 1}, 0},         // a routine
        {{false, false, false, false, false, -1, 1}, 0.25},     // idle, no timer
        {{false, false, false, false, false, 0.1, 1}, 0.1},     // the next timer comes first
        {{false, false, false, false, false, 0.1, 0.5f}, 0.2},  // in real time at half speed
        {{false, false, false, false, false, 2.5, 1}, 0.25},
    };
    for (const auto& c : cases) EXPECT_NEAR(sdl::idleWait(c.a), c.wait, 1e-9);
}

// The longer of the display's and the cap's period wins, so a cap of 120 on a 60 Hz display
// changes nothing. A cap of 0 means no cap, and an unknown rate of 0 Hz counts as 60.
TEST(FramePacer, ACapSlowsTheFramesButNeverSpeedsThemUp) {
    const struct {
        int hz, cap;
        double period;
    } cases[] = {{60, 0, 1.0 / 60}, {60, 30, 1.0 / 30}, {144, 30, 1.0 / 30}, {60, 120, 1.0 / 60}, {0, 0, 1.0 / 60}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(sdl::framePeriod(c.hz, c.cap), c.period) << c.hz << " Hz, cap " << c.cap;
}

class WindowTest : public SdlTest {
protected:
    Input input{world};
    void SetUp() override {
        // The last argument keeps a driver already set in the environment, so the tests can also
        // be run on another one. It has to be set before a window is created, since SDL reads it
        // when video starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SdlTest::SetUp();
    }
};

TEST_F(WindowTest, IdleSceneIsPaintedOnceAndClicksArrive) {
    int clicks = 0;
    world.build([&] {
        add("button", "box", {0, 0}, {2, 2}, {1, 1, 1, 1});
        world.find("button")->addComponent<Button>().onClick.push_back([&] { ++clicks; });
    });
    std::string error;
    auto window = sdl::SdlWindow::create(world, input, sprites, {}, &error);
    ASSERT_TRUE(window) << error;
    window->run(3);
    EXPECT_EQ(window->stats().frames, 3u);
    // Nothing changes after the first frame, so the other two run without painting and the window
    // may wait.
    EXPECT_EQ(window->stats().painted, 1u);
    EXPECT_GE(window->stats().idleWaits, 1u);

    // A click in the window's middle, as the mouse would send it.
    const Vec2 p = window->toScreen(225, 400);
    EXPECT_NEAR(p.x, world.screen().width / 2.0f, 1);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        // SDL marks mouse events it makes from touches with SDL_TOUCH_MOUSEID in this field; 0 is
        // an ordinary mouse.
        e.button.which = 0;
        e.button.x = 225;
        e.button.y = 400;
        // SDL copies the event into its queue, so the local one may go out of scope.
        SDL_PushEvent(&e);
    }
    window->run(2);
    EXPECT_EQ(input.eventsHandled(), 2u);
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, MovingSceneIsPaintedEveryFrame) {
    world.build([&] {
        add("spinner", "box", {0, 0}, {2, 2}, {1, 1, 1, 1});
        auto& spin = TweenRotation::begin(*world.find("spinner"), 1, 360);
        // A looping tween does not finish, so the scene keeps changing: all five frames are
        // painted and there is no idle wait.
        spin.style = Tweener::Style::Loop;
    });
    auto window = sdl::SdlWindow::create(world, input, sprites, {});
    ASSERT_TRUE(window);
    window->run(5);
    EXPECT_EQ(window->stats().painted, 5u);
    EXPECT_EQ(window->stats().idleWaits, 0u);
}

TEST_F(WindowTest, WideWindowsArePillarboxedAndTallOnesShowMore) {
    auto window = sdl::SdlWindow::create(world, input, sprites, {});
    ASSERT_TRUE(window);
    struct Case {
        int w, h;
        SDL_Rect area;
    };
    // At a height of 800 the game is at most 450 wide, which leaves (900 - 450) / 2 = 225 pixels
    // on either side. The 450 by 1000 window is used in full, without bars.
    const Case cases[] = {{900, 800, {225, 0, 450, 800}}, {450, 1000, {0, 0, 450, 1000}}, {450, 800, {0, 0, 450, 800}}};
    for (const auto& c : cases) {
        SDL_SetWindowSize(window->sdlWindow(), c.w, c.h);
        // The new size is taken up while a frame runs, so the area is read after it.
        window->run(1);
        const SDL_Rect a = window->gameArea();
        EXPECT_EQ(a.x, c.area.x) << c.w << " x " << c.h;
        EXPECT_EQ(a.w, c.area.w) << c.w << " x " << c.h;
        EXPECT_EQ(a.h, c.area.h) << c.w << " x " << c.h;
        EXPECT_EQ(world.screen().width, c.area.w);
        EXPECT_EQ(world.screen().height, c.area.h);
    }
    SDL_SetWindowSize(window->sdlWindow(), 900, 800);
    window->run(1);
    // The bar's 225 pixels are taken off: 450 in the window is 225 in the game.
    const Vec2 p = window->toScreen(450, 400);  // the window's middle is the game's middle
    EXPECT_FLOAT_EQ(p.x, 225);
    EXPECT_FLOAT_EQ(p.y, 400);
}

TEST_F(WindowTest, TheWheelScrollsTheListUnderTheMouse) {
    ScrollList* list = nullptr;
    world.build([&] {
        list = &world.createObject("list").addComponent<ScrollList>();
        list->viewportSize = {4, 4};
        for (int i = 0; i < 10; ++i) list->addRow("row").addComponent<Sprite>().size = {4, 1};
    });
    auto window = sdl::SdlWindow::create(world, input, sprites, {});
    ASSERT_TRUE(window);
    auto wheel = [](int x, int y, float notches, Uint32 direction) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.which = 0;
        // The cast turns -0.5 into 0, so the half notch exists in preciseY alone. Code that read
        // the whole-number field would end at 2 and fail the test.
        e.wheel.y = static_cast<Sint32>(notches);
        e.wheel.preciseY = notches;
        e.wheel.direction = direction;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        SDL_PushEvent(&e);
    };
    wheel(225, 400, -2, SDL_MOUSEWHEEL_NORMAL);      // towards the player
    wheel(225, 400, -0.5f, SDL_MOUSEWHEEL_FLIPPED);  // "natural" scrolling turns the other way
    wheel(30, 400, -3, SDL_MOUSEWHEEL_NORMAL);       // beside the list
    window->run(2);
    // Two notches down, half a notch back and nothing from the third event, whose x of 30 is left
    // of the list's 125 to 325: 2 - 0.5 = 1.5.
    EXPECT_FLOAT_EQ(list->offset(), 1.5f);
}

TEST_F(WindowTest, TouchIsThePointerAndASecondFingerIsIgnored) {
    int clicks = 0;
    world.build([&] {
        add("button", "box", {0, 0}, {2, 2}, {1, 1, 1, 1});
        world.find("button")->addComponent<Button>().onClick.push_back([&] { ++clicks; });
    });
    auto window = sdl::SdlWindow::create(world, input, sprites, {});
    ASSERT_TRUE(window);
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        // SDL gives touch positions as fractions of the window, so 0.5, 0.5 is the middle, where
        // the button is.
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    };
    finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f);  // a second finger does not move the pointer
    finger(SDL_FINGERMOTION, 2, 0.1f, 0.1f);
    finger(SDL_FINGERUP, 2, 0.1f, 0.1f);
    finger(SDL_FINGERUP, 1, 0.5f, 0.5f);
    window->run(2);
    EXPECT_EQ(clicks, 1);
    // Just the first finger's down and up are counted. This is the check that shows the second
    // finger was ignored, as the pointer ends at the first finger's position in either case.
    EXPECT_EQ(input.eventsHandled(), 2u);
    EXPECT_NEAR(world.screen().pointer.y, 400, 1);
}
