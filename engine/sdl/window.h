#pragma once
// The game's window: a portrait, resizable, high-density SDL window whose
// events feed the Input (mouse and touch folded into one pointer, typing,
// paste) and whose frame loop runs at the display's rate while anything
// moves and sleeps while nothing does.
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/platform.h"
#include "engine/ui/input.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite_registry.h"

namespace engine::sdl {

class Painter;

// The system clipboard.
class SdlClipboard final : public Clipboard {
public:
    void setText(const std::string& text) override;
    std::string text() const override;
};

// Opens an address in the system's browser.
void openUrl(const std::string& url);

struct WindowOptions {
    std::string title;  // the application names itself
    int width = 450;    // logical size; the game keeps this aspect at most this wide
    int height = 800;
    Color background{};
    // Frames a second at most while anything moves (0: the display's rate); asked every frame.
    std::function<int()> frameRateCap;
};

struct LoopStats {
    std::uint64_t frames = 0;     // world frames run
    std::uint64_t painted = 0;    // frames drawn and presented
    std::uint64_t idleWaits = 0;  // times the loop slept waiting for an event
};

class SdlWindow final : public Renderer {
public:
    // Nothing, with the reason in `error`, when no window can be made.
    static std::unique_ptr<SdlWindow> create(World& world, Input& input, const SpriteRegistry& sprites,
                                             WindowOptions options, std::string* error = nullptr);
    ~SdlWindow() override;

    void render(const World& world) override;
    // Runs frames until the window is closed, requestQuit is called or
    // `frameLimit` frames (0: no limit) have run.
    void run(std::uint64_t frameLimit = 0);
    void requestQuit() { quit_ = true; }
    // For loops the caller drives (the browser steps one frame per animation
    // frame): beginLoop() once, then step(false) per frame. step(true) is one
    // turn of run(): it may sleep while nothing moves and keeps to the display's rate.
    void beginLoop();
    void step(bool mayWait);
    // A new window size in points (the page's canvas follows the browser's window).
    void resize(int width, int height);
    const LoopStats& stats() const { return stats_; }
    // Seconds the last step found nothing to do for (0: the next frame is due at once), at
    // most a quarter of a second: a caller stepping the loop itself may sleep that long.
    double idleSeconds() const { return wait_; }
    // The next step paints the whole frame even if nothing in the world changed (new fonts).
    void redrawAll() { redraw_ = true; }

    // Window points to the game's screen pixels (after density and letterbox).
    Vec2 toScreen(float windowX, float windowY) const;
    Vec2 toWindow(Vec2 screen) const;  // the inverse
    SDL_Window* sdlWindow() const { return window_; }
    SDL_Rect gameArea() const { return area_; }  // output pixels

private:
    SdlWindow(World& world, Input& input, WindowOptions options);
    void handle(const SDL_Event& e);
    void layout();  // the game's area inside the window, and the world's screen size

    World& world_;
    Input& input_;
    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Painter> painter_;
    SDL_Rect area_{0, 0, 450, 800};
    float density_ = 1;  // output pixels per window point
    SDL_FingerID finger_ = -1;
    bool fingerDown_ = false;
    bool quit_ = false;
    int displayHz_ = 60;  // the display's refresh rate
    Uint64 last_ = 0;     // performance counter at the last frame
    double wait_ = 0;     // seconds the next step may sleep
    bool redraw_ = true;
    std::uint64_t lastDigest_ = 0;
    LoopStats stats_;
};

}  // namespace engine::sdl
