#pragma once
// Everything one run of the game owns: device services, the world and its
// scenes. The executable and the scene tests both start the game through it.
#include <filesystem>
#include <memory>
#include <optional>

#include "backend/settings.h"
#include "core/game_session.h"
#include "engine/ads/ad_sdk.h"
#include "engine/audio/clip.h"
#include "engine/audio/device.h"
#include "engine/core/clock.h"
#include "engine/core/platform.h"
#include "engine/core/world.h"
#include "engine/http/http_client.h"
#include "engine/ui/input.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite_registry.h"

namespace backend {
class EmbeddedServer;
}

// The game's names on the desktop: its window's title and its data folder's name.
inline constexpr const char* kWindowTitle = "Merge Road";
inline constexpr const char* kDataFolderName = "mergeroad";

struct GameOptions {
    std::filesystem::path dataFolder;      // empty: the default data folder
    engine::DeviceClock* clock = nullptr;  // empty: the system clock
    // The world's random draws (spins, gifts, advert fills). Empty: a new seed
    // from the system's entropy at every start; the log names it, so a
    // reported run repeats with that seed. Tests fix it.
    std::optional<std::uint64_t> seed{};
    // Base addresses, each ending with "/"; the game server's must be https://
    // unless it is a loopback address.
    std::string serverURL{};
    std::string timeServiceURL{};
    // With no server address: run the stand-in server inside the game on
    // loopback with these settings and use it as the game server, and as the
    // time service unless one is given (builds without the server, the
    // browser's, ignore it).
    std::optional<backend::BackendSettings> embeddedServer{};
    // The save file written on a thread of its own, so a slow disk never shows
    // in a frame; tests keep it off and read the file right after a save.
    bool backgroundFileWrites = false;
    // Time-outs and the answer size limit of every request.
    engine::http::Settings http{};
    // The advertising SDK: fill delay and rate, advert length, unit and test device.
    engine::AdSettings ads{};
};

class GameApp {
public:
    explicit GameApp(GameOptions options);
    ~GameApp();

    engine::World& world() { return *world_; }
    engine::http::Client& http() { return *http_; }
    engine::Input& input() { return *input_; }
    engine::AdSdk& ads() { return *ads_; }
    const engine::SpriteRegistry& sprites() const { return sprites_; }
    // The renderer the world's Render phase calls: the headless one unless
    // replaced; nullptr when the window's loop draws by itself.
    void setRenderer(engine::Renderer* renderer) { renderer_ = renderer; }
    const engine::HeadlessRenderer& headlessRenderer() const { return headless_; }
    engine::Platform& platform() { return platform_; }
    backend::EmbeddedServer* embeddedServer() { return server_.get(); }  // nullptr without one
    const std::filesystem::path& dataFolder() const { return platform_.dataFolder; }
    // The seed of this run's random draws.
    std::uint64_t seed() const { return seed_; }

    // This run's state between scenes; the game's class-level names stand for
    // it while it is the current session (from each frame's start on).
    GameSession& session() { return session_; }

    // Puts the process-wide tables and hooks that no session owns back to how
    // a new process finds them (tests start each case from there).
    static void resetClassLevelState();

    // Starts the game as a player meets it: on the "Login" scene.
    void start();
    // Starts the game scene on the record saved in the local file (tests, demos).
    void startOnLocalRecord();
    // Advances the world by `seconds` in frames of `frameSeconds`.
    void run(double seconds, float frameSeconds = 1.0f / 60);
    // Saves the game scene's record (when the scene is up) before the program ends.
    void saveBeforeExit();
    // The clips the sound manager finds by path.
    engine::audio::ClipLibrary& clips() { return clips_; }
    // Plays through `device` (the speakers) instead of the silent one; before start().
    void useAudioDevice(std::unique_ptr<engine::audio::Device> device);
    // The system clipboard instead of the in-memory one (the window's).
    void useClipboard(engine::Clipboard& clipboard);
    // Writes the world as the player would see it to a PNG.
    bool screenshot(const std::filesystem::path& path, std::string* error = nullptr) const;

private:
    // First: everything below may still use it while it goes.
    GameSession session_;
    std::uint64_t seed_ = 0;
    engine::SystemClock systemClock_;
    // Outlives the world, whose teardown may still save, and the preferences, whose last write it makes.
    std::unique_ptr<engine::FileWriter> fileWriter_;
    std::unique_ptr<engine::Preferences> preferences_;
    std::unique_ptr<engine::ProtectedStorage> protected_;
    engine::MemoryClipboard clipboard_;
    engine::Platform platform_;
    engine::SpriteRegistry sprites_;
    engine::HeadlessRenderer headless_;
    engine::Renderer* renderer_ = &headless_;
    engine::audio::ClipLibrary clips_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<engine::audio::Device> audio_;  // outlives the world, whose sources play on it
    std::unique_ptr<engine::http::Client> http_;
    std::unique_ptr<engine::AdSdk> ads_;
    std::unique_ptr<backend::EmbeddedServer> server_;
    std::unique_ptr<engine::Input> input_;
};

// Scene builders: the objects, layout and bindings of each scene.
// `sprites` outlives the world: installers may add pictures of their own.
void registerGameScenes(engine::World& world, engine::SpriteRegistry& sprites, GameSession& session);
void registerLoginScene(engine::World& world, engine::SpriteRegistry& sprites, GameSession& session);
