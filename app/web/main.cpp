// The game in a browser page: the same GameApp and window as on the desktop,
// stepped once per animation frame by the page instead of a blocking loop.
// The data folder lives in the browser's IndexedDB (mounted by pre.js); the
// game server is the page's own origin unless the page names another.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/game_app.h"
#include "app/palette.h"
#include "app/screen_reader.h"
#include "app/settings.h"
#include "engine/audio/mixer_device.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/sdl/painter.h"
#include "engine/sdl/window.h"
#include "engine/ui/text_fit.h"
#include "engine/ui/text_input.h"
#include "server/server_comunication.h"
#include "shell/battery_saver.h"
#include "shell/reduce_motion.h"
#include "shell/text_size.h"

namespace {

struct WebGame {
    std::unique_ptr<GameApp> app;
    std::unique_ptr<engine::sdl::SdlWindow> window;
    engine::TextInput* field = nullptr;  // the text field the page's hidden input stands for
};
WebGame* game = nullptr;

engine::TextInput* focusedField() {
    auto* field = dynamic_cast<engine::TextInput*>(game->app->input().focused());
    return field && field->gameObject().activeInHierarchy() ? field : nullptr;
}

// Tells the page when a text field gains or loses the focus, so that the
// hidden input opens the phone's keyboard of the right kind.
void followTextFocus() {
    engine::TextInput* field = focusedField();
    if (field == game->field) return;
    game->field = field;
    using Type = engine::TextInput::InputType;
    const char* kind = !field                                  ? ""
                       : field->inputType == Type::Password    ? "current-password"
                       : field->inputType == Type::NewPassword ? "new-password"
                       : field->inputType == Type::Email       ? "username"
                       : field->inputType == Type::Decimal     ? "decimal"
                                                               : "text";
    const std::string text = field ? field->text : "";
    EM_ASM({ Module.mrTextFocus(UTF8ToString($0), UTF8ToString($1)); }, kind, text.c_str());
}

// The battery saver's cap holds here too: the page calls at the display's
// rate, and a frame comes only once its period has passed (a little early
// counts, as the calls jitter).
bool frameDue() {
    const int cap = BatterySaver::frameRateCap();
    const double now = emscripten_get_now();
    static double last = 0;
    if (cap > 0 && now - last < 1000.0 / cap - 4.0) return false;
    last = now;
    return true;
}

// An idle board asks for no frames: the loop stops until the next timer (a
// quarter of a second at most, as the window sleeps) or until the page sees
// input, which wakes it at once (pre.js).
bool sleeping = false;
long sleepTimer = 0;
double callbacks = 0;

void wake() {
    if (!sleeping) return;
    sleeping = false;
    emscripten_clear_timeout(sleepTimer);
    emscripten_resume_main_loop();
}

// The page's own words (the hint to turn the phone) at the game's text size.
void followTextScale() {
    static std::uint64_t shown = 0;
    if (engine::TextScale::version() == shown) return;
    shown = engine::TextScale::version();
    EM_ASM({ document.documentElement.style.setProperty("--mr-text-scale", String($0)); },
           engine::TextScale::factor());
}

void frame() {
    ++callbacks;
    if (!frameDue()) return;
    game->window->step(false);
    followTextFocus();
    followTextScale();
    if (const double idle = game->window->idleSeconds(); idle > 0) {
        sleeping = true;
        emscripten_pause_main_loop();
        sleepTimer = emscripten_set_timeout([](void*) { wake(); }, idle * 1000, nullptr);
    }
}

// Game logs on the page's console, at their level. A JSON body (a save, a
// server's answer) stays out: anyone at the console would read it.
void logToConsole(engine::LogLevel level, std::string_view line) {
    std::string text(line);
    if (const auto brace = text.find('{'); brace != std::string::npos)
        text = text.substr(0, brace) + "{" + std::to_string(text.size() - brace) + " bytes}";
    const int kind = level == engine::LogLevel::Error ? 2 : level == engine::LogLevel::Warning ? 1 : 0;
    EM_ASM({ Module.mrLog($0, UTF8ToString($1)); }, kind, text.c_str());
}

void viewportSize(int& width, int& height) {
    width = EM_ASM_INT({ return window.innerWidth; });
    height = EM_ASM_INT({ return window.innerHeight; });
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
    int w = 0, h = 0;
    viewportSize(w, h);
    game->window->resize(w, h);
    return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    // A hidden tab may never come back: pausing saves the game as a phone's background does.
    game->app->world().setApplicationPaused(e->hidden != 0);
    wake();
    return EM_FALSE;
}

}  // namespace

// The page's hidden input: the whole text after each edit, and the keys that are no text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mr_set_text(const char* text) {
    static std::string accepted;
    accepted.clear();
    if (engine::TextInput* field = focusedField()) {
        if (field->text != text) field->setText(text);
        accepted = field->text;  // after the field's own limit
    }
    return accepted.c_str();
}

// The page is online again: a save waiting out its back-off goes at once.
extern "C" EMSCRIPTEN_KEEPALIVE void mr_online() {
    ServerComunication::sendWaitingNow();
    wake();
}

// The page saw input: the loop runs again if it slept.
extern "C" EMSCRIPTEN_KEEPALIVE void mr_wake() { wake(); }

// The whole font the page fetched for a missing glyph, written at `path`.
extern "C" EMSCRIPTEN_KEEPALIVE void mr_font_ready(int bold, const char* path) {
    engine::sdl::useFontFile(bold != 0, path);
    game->window->redrawAll();
    wake();
}

// Frames the game has stepped: scripts see the battery saver's cap with it.
extern "C" EMSCRIPTEN_KEEPALIVE double mr_frames() { return static_cast<double>(game->window->stats().frames); }
// The page's frame callbacks so far: none while an idle board sleeps.
extern "C" EMSCRIPTEN_KEEPALIVE double mr_callbacks() { return callbacks; }

extern "C" EMSCRIPTEN_KEEPALIVE void mr_key(const char* name) {
    const std::string key = name;
    if (key == "Enter") game->app->input().keyPress(engine::Key::Enter);
    if (key == "Tab") game->app->input().keyPress(engine::Key::Tab);
    if (key == "Escape") game->app->input().keyPress(engine::Key::Escape);
}

// The open dialog and the toast, for the page's screen-reader mirror (app/web/a11y.js), and its presses.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mr_a11y() {
    static std::string described;
    described = describeForScreenReader(game->app->world());
    return described.c_str();
}
extern "C" EMSCRIPTEN_KEEPALIVE int mr_press(const char* name) { return pressByName(game->app->world(), name) ? 1 : 0; }
extern "C" EMSCRIPTEN_KEEPALIVE int mr_focus(const char* name) {
    return focusByName(game->app->world(), game->app->input(), name) ? 1 : 0;
}

// Where the active object `name` is on the page, "x,y" in CSS pixels ("" when
// there is none): scripts that drive the page (the smoke test) find the
// controls by name, as the headless script does.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mr_find(const char* name) {
    static std::string where;
    where.clear();
    engine::World& world = game->app->world();
    auto* obj = world.find(name);
    auto* cam = engine::Camera::main(world);
    if (obj && cam) {
        const engine::Vec2 p = game->window->toWindow(cam->worldToScreenPoint(obj->transform().position()));
        where = std::to_string(p.x) + "," + std::to_string(p.y);
    }
    return where.c_str();
}

int main(int argc, char** argv) {
    engine::Log::setSink(logToConsole);
    GameOptions options{"/data"};
    // Module.arguments from the page: the game server's base address.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--server-url") options.serverURL = GameSettings::withSlash(argv[i + 1]);
    options.timeServiceURL = options.serverURL;
    engine::afterWrite() = [] { EM_ASM({ Module.mrSyncData(); }); };
    // The fonts in the game's files hold only its own characters: another one fetches the whole font.
    engine::sdl::onMissingGlyph() = [](bool bold) { EM_ASM({ Module.mrNeedFont($0); }, bold); };

    game = new WebGame;
    game->app = std::make_unique<GameApp>(options);
    // SDL's WebAudio output; the browser lets it sound from the first touch, click or key on.
    std::string audioError;
    if (auto speakers = engine::audio::MixerDevice::open(&audioError))
        game->app->useAudioDevice(std::move(speakers));
    else
        engine::Log::warning(audioError + "; playing without sound");
    // Keys reach SDL only from the canvas: the hidden input's typing is the page's.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    std::string error;
    game->window =
        engine::sdl::SdlWindow::create(game->app->world(), game->app->input(), game->app->sprites(),
                                       {kWindowTitle, 450, 800, palette::navy, BatterySaver::frameRateCap}, &error);
    if (!game->window) {
        engine::Log::error(error);
        return 1;
    }
    game->app->setRenderer(nullptr);  // the window draws changed frames itself
    game->app->platform().openUrl = [](const std::string& url) {
        EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
    };
    int w = 0, h = 0;
    viewportSize(w, h);
    game->window->resize(w, h);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    // Until the player chooses, reduced motion follows the browser's (the system's) setting.
    ReduceMotion::setDeviceDefault(
        EM_ASM_INT({ return matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0; }));
    // And the text size the browser's font size (16 px is 100 %).
    TextSize::setDeviceDefault(EM_ASM_INT(
        { return Math.round(parseFloat(getComputedStyle(document.documentElement).fontSize) / 16 * 100) || 100; }));
    game->app->start();
    game->window->beginLoop();
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
