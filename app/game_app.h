#pragma once
// Everything one run of the game owns: device services, the world and its
// scenes. The executable and the scene tests both start the game through it.
#include <filesystem>
#include <memory>
#include <optional>

#include "backend/embedded_server.h"
#include "engine/core/clock.h"
#include "engine/core/platform.h"
#include "engine/core/world.h"
#include "engine/http/http_client.h"

struct GameOptions {
    std::filesystem::path dataFolder;      // empty: the default data folder
    engine::DeviceClock* clock = nullptr;  // empty: the system clock
    std::uint64_t seed = 0x5eed;
    // Base addresses, each ending with "/"; the game server's must be https://
    // unless it is a loopback address.
    std::string serverURL{};
    std::string timeServiceURL{};
    // With no server address: run the stand-in server inside the game on
    // loopback with these settings and use it for both addresses.
    std::optional<backend::BackendSettings> embeddedServer{};
};

class GameApp {
public:
    explicit GameApp(GameOptions options);
    ~GameApp();

    engine::World& world() { return *world_; }
    engine::http::Client& http() { return *http_; }
    engine::Platform& platform() { return platform_; }
    backend::EmbeddedServer* embeddedServer() { return server_.get(); }
    const std::filesystem::path& dataFolder() const { return platform_.dataFolder; }

    // Starts the game scene on the record saved in the local file.
    void startOnLocalRecord();
    // Advances the world by `seconds` in frames of `frameSeconds`.
    void run(double seconds, float frameSeconds = 1.0f / 60);

private:
    engine::SystemClock systemClock_;
    std::unique_ptr<engine::Preferences> preferences_;
    std::unique_ptr<engine::ProtectedStorage> protected_;
    engine::MemoryClipboard clipboard_;
    engine::Platform platform_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<engine::http::Client> http_;
    std::unique_ptr<backend::EmbeddedServer> server_;
};

// Scene builders: the objects, layout and bindings of each scene.
void registerGameScenes(engine::World& world);
