#include <CLI/CLI.hpp>

#include <cstdio>

#include "app/game_app.h"
#include "app/settings.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

int main(int argc, char** argv) {
    CLI::App cli{"Merge Road"};
    std::string dataFolder;
    double seconds = 10;
    bool headless = false;
    std::string serverURL, timeServiceURL;
    cli.add_option("--data-dir", dataFolder, "Folder for the save file, preferences and credentials");
    cli.add_flag("--headless", headless, "Run without a window");
    cli.add_option("--seconds", seconds, "Game time to run headless");
    cli.add_option("--server-url", serverURL, "Base address of the game server, ending with /");
    cli.add_option("--time-url", timeServiceURL, "Base address of the time service, ending with /");
    CLI11_PARSE(cli, argc, argv);

    GameOptions options{dataFolder};
    GameSettings settings =
        GameSettings::load(dataFolder.empty() ? engine::defaultDataFolder() : std::filesystem::path(dataFolder));
    if (!serverURL.empty()) settings.serverURL = GameSettings::withSlash(serverURL);
    if (!timeServiceURL.empty()) settings.timeServiceURL = GameSettings::withSlash(timeServiceURL);
    if (settings.timeServiceURL.empty()) settings.timeServiceURL = settings.serverURL;
    options.serverURL = settings.serverURL;
    options.timeServiceURL = settings.timeServiceURL;
    if (settings.useEmbeddedServer()) {
        backend::BackendSettings embedded;
        embedded.workerThreads = 4;  // one player: a few keep-alive connections at most
        options.embeddedServer = embedded;
    }
    GameApp app(options);
    app.startOnLocalRecord();
    // The window comes with the screens; until then the game runs headless.
    engine::Log::info("Running the game scene headless for " + std::to_string(seconds) + " s (data in " +
                      app.dataFolder().string() + ")");
    app.run(seconds);
    if (auto* hub = app.world().findWithTag(MyConstant::TAG_GAME_CONTROLLER))
        if (auto* gc = hub->getComponent<GameController>())
            std::printf("Gold: %s\n", MyConstant::convertDisplayGold(gc->playerData->totalGold).c_str());
    return 0;
}
