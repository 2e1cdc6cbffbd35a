/*
 * Opens an SDL window, feeds its events to an Input and runs a World's frames in it.
 * SdlWindow::create builds the window, renderer and painter, then layout() works out area_ and
 * density_, which the pointer conversions and painting rely on. After beginLoop(), each step()
 * handles waiting events, advances the world by the time passed, and paints only when the digest
 * of the draw list differs or redraw_ is set. It then stores in wait_ how long the following step
 * may sleep, so an idle game costs little while an event still wakes it.
 */
#include "engine/sdl/window.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/sdl/frame_pacer.h"
#include "engine/sdl/painter.h"
#include "engine/ui/tween.h"

namespace engine::sdl {

void SdlClipboard::setText(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

std::string SdlClipboard::text() const {
    // SDL hands over a buffer that the caller must release with SDL_free, so the text is copied
    // first. A null result reads as an empty string.
    char* t = SDL_GetClipboardText();
    std::string out = t ? t : "";
    SDL_free(t);
    return out;
}

namespace {

// True when the renderer is GL on a driver that rasterises on the CPU (no GPU driver).
bool glOnTheCpu(SDL_Renderer* renderer, std::string* name) {
#ifdef __EMSCRIPTEN__
    // The browser picks how WebGL draws.
    (void)renderer;
    (void)name;
    return false;
#else
    SDL_RendererInfo info{};
    // The prefix match takes in "opengl", "opengles" and "opengles2"; other renderers leave here
    // before any GL call is made.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up at run time, so the program needs no link to a GL library; a missing function
    // counts as "not on the CPU".
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!text) return false;
    *name = reinterpret_cast<const char*>(text);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (name->find(soft) != std::string::npos) return true;
    return false;
#endif
}

}  // namespace

// A failure only reaches the log; the caller is not told.
void openUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) Log::warning(std::string("Cannot open the address: ") + SDL_GetError());
}

// World and Input are kept by reference and must outlive the window. The window and renderer stay
// null until create() fills them in, which the destructor allows for.
SdlWindow::SdlWindow(World& world, Input& input, WindowOptions options)
    : world_(world), input_(input), options_(std::move(options)) {}

std::unique_ptr<SdlWindow> SdlWindow::create(World& world, Input& input, const SpriteRegistry& sprites,
                                             WindowOptions options, std::string* error) {
    // The SDL error is read while the return value is being made, before the half-built window is
    // destroyed and its clean-up calls can change it.
    auto fail = [&](const std::string& why) -> std::unique_ptr<SdlWindow> {
        if (error) *error = why + ": " + SDL_GetError();
        return nullptr;
    };
    // Touch is read as touch; SDL's copies of it as mouse events would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("Cannot start the video system");
    // From here an early return runs the destructor, which also undoes SDL_InitSubSystem. The
    // failure above returns before this object exists, so nothing is shut down that did not start.
    std::unique_ptr<SdlWindow> w(new SdlWindow(world, input, std::move(options)));
    w->window_ =
        SDL_CreateWindow(w->options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w->options_.width,
                         w->options_.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window_) return fail("Cannot open the window");
    SDL_SetWindowMinimumSize(w->window_, 180, 320);
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    std::string driver;
    // A driver chosen through the hint is respected: the check for a CPU driver is then skipped.
    if (w->renderer_ && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && glOnTheCpu(w->renderer_, &driver)) {
        // A GL driver without a GPU costs several times what SDL's own software
        // renderer does, drawing straight into the window's framebuffer.
        Log::info("The GL driver " + driver + " draws on the CPU; drawing with the software renderer");
        SDL_DestroyRenderer(w->renderer_);
        // Without this hint SDL may present the window's framebuffer through an accelerated
        // renderer, which would lead back to the slow GL driver. It has to be set before the
        // software renderer asks for that framebuffer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        w->renderer_ = nullptr;
    }
    // Reached with a null renderer both when no accelerated one could be made and when it was
    // given up just above.
    if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer_) return fail("Cannot make a renderer");
    w->painter_ = std::make_unique<Painter>(w->renderer_, sprites);
    // The screen stays on while the game runs; typing is always accepted.
    SDL_DisableScreenSaver();
    SDL_StartTextInput();
    // Needs the window and the renderer, so it comes last; it gives the world its screen size
    // before the first frame.
    w->layout();
    return w;
}

SdlWindow::~SdlWindow() {
    // The painter was built on the renderer, so it goes first. Left to the member's own
    // destruction, it would outlive the renderer destroyed below.
    painter_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_EnableScreenSaver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Example with the default 450 by 800 (aspect 0.5625): a window of 800 by 600 points with 1600 by
// 1200 output pixels has density 2. As 1.33 is wider than the aspect, the area becomes 675 pixels
// wide and starts at x = 462.
void SdlWindow::layout() {
    int ow = 0, oh = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    SDL_GetWindowSize(window_, &ww, &wh);
    density_ = ww > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1;
    // Taller than the design shows more height; wider is pillarboxed.
    const float aspect = static_cast<float>(options_.width) / static_cast<float>(options_.height);
    area_ = {0, 0, ow, oh};
    if (oh > 0 && static_cast<float>(ow) / static_cast<float>(oh) > aspect) {
        area_.w = static_cast<int>(std::lround(static_cast<float>(oh) * aspect));
        area_.x = (ow - area_.w) / 2;
    }
    // A window without any output area still gives the world a screen of at least 1 by 1.
    world_.screen().width = std::max(1, area_.w);
    world_.screen().height = std::max(1, area_.h);
    redraw_ = true;
}

// With density 2 and an area starting at x = 462, window point (300, 100) becomes (138, 200).
// Points in the left bar come out negative.
Vec2 SdlWindow::toScreen(float x, float y) const {
    return {x * density_ - static_cast<float>(area_.x), y * density_ - static_cast<float>(area_.y)};
}

Vec2 SdlWindow::toWindow(Vec2 screen) const {
    return {(screen.x + static_cast<float>(area_.x)) / density_, (screen.y + static_cast<float>(area_.y)) / density_};
}

// Paints unconditionally and leaves lastDigest_ and redraw_ alone, so step() still compares
// against its own last painting.
void SdlWindow::render(const World& world) {
    painter_->paint(buildDrawList(world), area_, options_.background);
    SDL_RenderPresent(renderer_);
    ++stats_.painted;
}

void SdlWindow::handle(const SDL_Event& e) {
    int ow = 0, oh = 0;
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            return;
        case SDL_WINDOWEVENT:
            // One resize can raise both events; running layout() twice is harmless because it
            // recomputes everything from the current sizes.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                layout();
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                redraw_ = true;
            return;
        case SDL_APP_WILLENTERBACKGROUND:
            world_.setApplicationPaused(true);
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            world_.setApplicationPaused(false);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Mouse events that SDL makes out of touches are dropped here too, since the finger
            // cases below already report them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                input_.pointerDown(toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            else
                input_.pointerUp(toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            return;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            input_.pointerMove(toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            return;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
                // Where the wheel turned: the event says so from SDL 2.26 on.
#if SDL_VERSION_ATLEAST(2, 26, 0)
            const int x = e.wheel.mouseX, y = e.wheel.mouseY;
#else
            // Older SDL versions only offer the mouse's current position, which may have moved on
            // since the wheel turned.
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
#endif
            // A flipped direction means the sign is reversed, so it is turned back. The precise
            // value keeps fractions of a notch, as touchpads send them.
            const float notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
            if (notches != 0) input_.wheel(toScreen(static_cast<float>(x), static_cast<float>(y)), notches);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The first finger down is the pointer until it lifts.
            if (e.type == SDL_FINGERDOWN && !fingerDown_) {
                fingerDown_ = true;
                finger_ = e.tfinger.fingerId;
            } else if (!fingerDown_ || e.tfinger.fingerId != finger_) {
                // Further fingers end up here, as do moves and lifts of a finger that is not the
                // pointer.
                return;
            }
            // Finger positions run from 0 to 1 across the window, so they scale by the output size
            // and not by density_. At 1600 pixels wide with the area at x = 462, 0.5 becomes 338.
            SDL_GetRendererOutputSize(renderer_, &ow, &oh);
            const Vec2 p{e.tfinger.x * static_cast<float>(ow) - static_cast<float>(area_.x),
                         e.tfinger.y * static_cast<float>(oh) - static_cast<float>(area_.y)};
            if (e.type == SDL_FINGERDOWN)
                input_.pointerDown(p);
            else if (e.type == SDL_FINGERMOTION)
                input_.pointerMove(p);
            else {
                input_.pointerUp(p);
                fingerDown_ = false;
            }
            return;
        }
        case SDL_TEXTINPUT:
            input_.typeText(e.text.text);
            return;
        case SDL_KEYDOWN: {
            // Either Ctrl or the GUI key (Command on a Mac) makes V a paste; a plain v arrives as
            // SDL_TEXTINPUT instead.
            const bool command = (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
            switch (e.key.keysym.sym) {
                case SDLK_BACKSPACE:
                    input_.keyPress(Key::Backspace);
                    return;
                case SDLK_DELETE:
                    input_.keyPress(Key::Delete);
                    return;
                case SDLK_LEFT:
                    input_.keyPress(Key::Left);
                    return;
                case SDLK_RIGHT:
                    input_.keyPress(Key::Right);
                    return;
                case SDLK_HOME:
                    input_.keyPress(Key::Home);
                    return;
                case SDLK_END:
                    input_.keyPress(Key::End);
                    return;
                case SDLK_ESCAPE:
                    input_.keyPress(Key::Escape);
                    return;
                case SDLK_TAB:
                    input_.keyPress(Key::Tab);
                    return;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    input_.keyPress(Key::Enter);
                    return;
                case SDLK_v:
                    if (command) input_.keyPress(Key::Paste);
                    return;
                default:
                    return;
            }
        }
        default:
            return;
    }
}

void SdlWindow::beginLoop() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    // Falls back to display 0 when the window's display is unknown, and to 60 Hz when the mode
    // cannot be read or gives no rate.
    const int hz = SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0
                       ? mode.refresh_rate
                       : 60;
    displayHz_ = hz;
    // Starts the clock, so the first step measures time from here and not from a counter value of
    // 0.
    last_ = SDL_GetPerformanceCounter();
    wait_ = 0;
    // Lets a loop start again after a quit; a requestQuit() made before this point is forgotten.
    quit_ = false;
}

void SdlWindow::run(std::uint64_t frameLimit) {
    beginLoop();
    // The frame counter carries on across runs, so the limit is measured from its present value:
    // after 100 frames, a limit of 10 stops at 110.
    const std::uint64_t first = stats_.frames;
    while (!quit_ && (frameLimit == 0 || stats_.frames - first < frameLimit)) step(true);
}

void SdlWindow::step(bool mayWait) {
    const double tick = static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 frameStart = SDL_GetPerformanceCounter();
    SDL_Event e;
    if (mayWait && wait_ > 0) {
        // The wait ends at the first event, which is handled here; the polling below drains the
        // rest. The timeout is at least 1 ms, as a wait of 0.0004 s would otherwise truncate to 0.
        ++stats_.idleWaits;
        if (SDL_WaitEventTimeout(&e, std::max(1, static_cast<int>(wait_ * 1000)))) handle(e);
    }
    while (SDL_PollEvent(&e)) handle(e);
    // Once quitting, no further world frame runs.
    if (quit_) return;

    const Uint64 now = SDL_GetPerformanceCounter();
    // A long sleep is real time passing: timers due in it fire this frame.
    const double dt = std::min(5.0, static_cast<double>(now - last_) / tick);
    // Time beyond the five-second limit is dropped, not caught up later: after a 60-second pause
    // the world advances by 5 seconds.
    last_ = now;
    world_.frame(static_cast<float>(dt));
    ++stats_.frames;

    auto items = buildDrawList(world_);
    const std::uint64_t d = digest(items);
    const bool changed = redraw_ || d != lastDigest_;
    if (changed) {
        painter_->paint(items, area_, options_.background);
        SDL_RenderPresent(renderer_);
        ++stats_.painted;
        lastDigest_ = d;
        redraw_ = false;
    }
    // Gathered after the frame has run, so it includes input that handlers queued during it and
    // timers they started.
    FrameActivity a;
    a.screenChanged = changed;
    a.inputPending = input_.hasPendingEvents();
    a.pointerHeld = input_.pressing();
    a.tweensPlaying = Tweener::anyPlaying(world_);
    a.scheduledWork = world_.hasScheduledWork();
    a.secondsToNextTimer = world_.secondsToNextTimer();
    a.timeScale = world_.timeScale;
    // The sleep itself happens at the start of the next step, so the event that ends it is handled
    // before that step's frame.
    wait_ = idleWait(a);
    if (mayWait && wait_ == 0) {
        // Keep to the display's rate (or the cap) even where presenting does not wait for it.
        const double period = framePeriod(displayHz_, options_.frameRateCap ? options_.frameRateCap() : 0);
        // Measured from the top of the step, so time spent in a presentation that waits for the
        // display counts. With a period of 16.7 ms and 4 ms spent, the delay is 12 ms; once the
        // period is used up there is none.
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / tick;
        if (spent < period) SDL_Delay(static_cast<Uint32>((period - spent) * 1000));
    }
}

// The layout is refreshed at once, so gameArea() and the world's screen need not wait for the size
// event.
void SdlWindow::resize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    layout();
}

}  // namespace engine::sdl
