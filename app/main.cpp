/*
 * Reads the command line and the settings, then runs one of several modes: a replay, the writing
 * of sounds or icons, the game in a window, or a headless script. The replay branches off before
 * the settings are loaded, and the asset writers before a GameApp exists. For a normal run the
 * recorder, if asked for, is made first, the app is built on its clock, and the recorder is
 * attached before the game starts. Both ways of playing end by telling the recorder, saving the
 * game and closing the recording, in that order.
 */
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "app/app_icon.h"
#include "app/game_app.h"
#include "app/headless.h"
#include "app/palette.h"
#include "app/recorded_run.h"
#include "app/settings.h"
#include "app/sounds.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/audio/mixer_device.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/sdl/window.h"
#include "shell/battery_saver.h"

namespace {

// Connects the app to the desktop, starts it and stays in the window's loop until that returns.
// The devices and hooks are set before the start, so the first scene already finds them.
// `recorder` may be null.
int playInWindow(GameApp& app, bool skipLogin, RunRecorder* recorder) {
    engine::sdl::SdlClipboard clipboard;
    std::string error;
    // A window is required, so a failure ends here with status 1 before the game has started and
    // with nothing to save.
    auto window =
        engine::sdl::SdlWindow::create(app.world(), app.input(), app.sprites(),
                                       {kWindowTitle, 450, 800, palette::navy, BatterySaver::frameRateCap}, &error);
    if (!window) {
        engine::Log::error(error + " (try --headless)");
        return 1;
    }
    std::string audioError;
    // Sound is optional: if no device opens, the app keeps its silent one and the game goes on
    // with a warning.
    if (auto speakers = engine::audio::MixerDevice::open(&audioError))
        app.useAudioDevice(std::move(speakers));
    else
        engine::Log::warning(audioError + "; playing without sound");
    app.useClipboard(clipboard);
    app.setRenderer(nullptr);  // the window draws changed frames itself
    app.platform().openUrl = engine::sdl::openUrl;
    // The sense is reversed: keeping the screen awake means switching the screen saver off.
    app.platform().keepScreenAwake = [](bool awake) { awake ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver(); };
    skipLogin ? app.startOnLocalRecord() : app.start();
    window->run();
    const auto& stats = window->stats();
    engine::Log::info("Frames: " + std::to_string(stats.frames) + " run, " + std::to_string(stats.painted) +
                      " painted, " + std::to_string(stats.idleWaits) + " idle waits");
    // The recorder hears of the exit before the final save, in the same order as in the headless
    // branch of main.
    if (recorder) recorder->exiting();
    app.saveBeforeExit();
    return 0;
}

// Plays a recording back headless to the saved record it ended with.
int replay(const std::filesystem::path& file, std::filesystem::path folder, const std::string& screenshotPath) {
    std::string error;
    auto run = readRecordedRun(file, &error);
    if (!run) {
        engine::Log::error("Replay: " + error);
        return 2;
    }
    if (folder.empty()) {
        // mkdtemp needs the six X at the end and replaces them in the string's own buffer, so
        // afterwards `pattern` holds the name of the new folder. The folder is left in place,
        // since the saved record inside it is the result of the replay.
        std::string pattern = (std::filesystem::temp_directory_path() / "mergeroad-replay-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            engine::Log::error("Replay: cannot make a data folder in " +
                               std::filesystem::temp_directory_path().string());
            return 2;
        }
        folder = pattern;
    }
    RunReplayer replayer(std::move(*run));
    // Comes before the GameApp is built on the same folder. `run` has been moved from by now; from
    // here on the recording is reached through replayer.run().
    if (!replayer.prepare(folder, &error)) {
        engine::Log::error("Replay: " + error);
        return 2;
    }
    // Options not set below keep their defaults: no embedded server, and file writes on the
    // calling thread instead of in the background.
    GameOptions options{folder};
    // The replayer is declared before the app and so is destroyed after it, which keeps this clock
    // valid for the app's whole life.
    options.clock = &replayer.clock();
    options.seed = replayer.run().seed;
    // The recording answers every request: nothing leaves the machine (port 9 discards).
    options.serverURL = options.timeServiceURL = "http://127.0.0.1:9/";
    GameApp app(options);
    replayer.attach(app);
    // Starts on the scene the recording started on, as noted in its skipLogin.
    replayer.run().skipLogin ? app.startOnLocalRecord() : app.start();
    const auto differences = replayer.play(app);
    for (const auto& d : differences) engine::Log::error("Replay: " + d);
    // A failed screenshot returns 4 even if the replay differed as well; the differences are in
    // the log by then.
    if (!screenshotPath.empty() && !app.screenshot(screenshotPath, &error)) {
        engine::Log::error(error);
        return 4;
    }
    std::printf("Replayed %zu frames; the saved record is in %s\n", replayer.run().frames.size(),
                (folder / "PlayerData.json").string().c_str());
    return differences.empty() ? 0 : 5;
}

// For listening to the sounds and measuring them outside the game.
int writeSounds(const std::filesystem::path& folder) {
    engine::audio::ClipLibrary clips;
    defineGameSounds(clips);
    // With an error code the call does not throw. The code is not looked at: a folder that could
    // not be made shows up as a failed write of the first file.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& path : clips.paths()) {
        auto clip = clips.load(path);
        // The part between the first and the last slash goes in front of the clip's name: for a
        // path such as "Sounds/effects/coin" the file name starts with "effects-".
        const auto file = folder / (path.substr(path.find('/') + 1, path.rfind('/') - path.find('/') - 1) + "-" +
                                    clip->name + ".wav");
        if (!engine::audio::writeWav(*clip, file)) {
            engine::Log::error("Cannot write " + file.string());
            return 1;
        }
        std::printf("%s\n", file.string().c_str());
    }
    return 0;
}

// The installed web game's icons (scripts/web): 48 px for the favicon, 192
// and 512 px, and a maskable 512 px one.
int writeIcons(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const struct {
        const char* file;
        int pixels;
        bool maskable;
    } icons[] = {{"icon-48.png", 48, false},
                 {"icon-192.png", 192, false},
                 {"icon-512.png", 512, false},
                 {"icon-maskable-512.png", 512, true}};
    // The first failure stops the run with status 1; icons written before it stay on disk.
    for (const auto& icon : icons) {
        std::string error;
        if (!writeAppIcon(folder / icon.file, icon.pixels, icon.maskable, &error)) {
            engine::Log::error(error);
            return 1;
        }
        std::printf("%s\n", (folder / icon.file).string().c_str());
    }
    return 0;
}

// The desktop's icon theme (the packages): FOLDER/SIZE/apps/mergeroad.png
// for each size, and FOLDER/scalable/apps/mergeroad.svg.
int writeDesktopIcons(const std::filesystem::path& folder) {
    std::vector<std::pair<std::filesystem::path, int>> icons;
    for (int pixels : {64, 128, 256, 512}) {
        const std::string size = std::to_string(pixels);
        // For 64 pixels this gives FOLDER/64x64/apps/mergeroad.png.
        icons.emplace_back(folder / (size + "x" + size) / "apps" / "mergeroad.png", pixels);
    }
    // The SVG goes through the same call as the PNGs, told apart by its file name, with 512 as its
    // size.
    icons.emplace_back(folder / "scalable" / "apps" / "mergeroad.svg", 512);
    for (const auto& [file, pixels] : icons) {
        std::error_code ec;
        // Made for each file, as every size has a folder of its own.
        std::filesystem::create_directories(file.parent_path(), ec);
        std::string error;
        if (!writeDesktopIcon(file, pixels, &error)) {
            engine::Log::error(error);
            return 1;
        }
        std::printf("%s\n", file.string().c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Merge Road"};
    std::string dataFolder, scriptFile, script, screenshotPath;
    // Negative means "not given" here and for the frames, so 0 remains a real bound that runs no
    // frame.
    double seconds = -1;
    long long frames = -1;
    bool headless = false;
    std::string serverURL, timeServiceURL;
    cli.add_option("--data-dir", dataFolder, "Folder for the save file, preferences and credentials");
    cli.add_flag("--headless", headless, "Run without a window");
    bool skipLogin = false;
    cli.add_flag("--skip-login", skipLogin,
                 "Start on the board with the local save file, no server (demos, measuring)");
    cli.add_option("--seconds", seconds, "Headless: game time to run (default: the script's length, or 10 s)");
    cli.add_option("--frames", frames, "Headless: frames to run");
    cli.add_option("--script", scriptFile, "Headless: a file of pointer actions and waits (see README)");
    cli.add_option("--do", script, "Headless: the same commands inline, separated by ';'");
    cli.add_option("--screenshot", screenshotPath, "Headless: write the screen to this PNG at the end");
    cli.add_option("--server-url", serverURL, "Base address of the game server (default: the embedded server)");
    cli.add_option("--time-url", timeServiceURL, "Base address of the time service (default: the game server's)");
    // Only values above 0 replace the settings further down, so -1 and 0 both leave them as
    // loaded.
    double connectTimeout = -1, transferTimeout = -1;
    cli.add_option("--connect-timeout", connectTimeout, "Seconds to wait for a connection to a server");
    cli.add_option("--transfer-timeout", transferTimeout, "Seconds a whole request may take");
    std::uint64_t seed = 0;
    // The option itself is kept to tell whether it was given: the value alone could not tell
    // "--seed 0" from no seed.
    auto* seedOption =
        cli.add_option("--seed", seed, "Seed of the random draws (default: a new one each start, written to the log)");
    std::string soundsFolder, iconsFolder, desktopIconsFolder;
    cli.add_option("--write-sounds", soundsFolder, "Write every sound and music loop of the game as WAV files here");
    cli.add_option("--write-icons", iconsFolder, "Write the web game's icons as PNG files here");
    cli.add_option("--write-desktop-icons", desktopIconsFolder,
                   "Write the desktop icon theme's icons (PNG sizes and an SVG) into this hicolor folder");
    std::string recordFile, replayFile;
    cli.add_option("--record", recordFile, "Write this run down to FILE (input, frames, network answers; no secrets)");
    cli.add_option("--replay", replayFile, "Play a recorded run back headless and end with its saved record");
    // Returns from main on a parse error and also after --help, with the status the library
    // chooses.
    CLI11_PARSE(cli, argc, argv);
    // A replay builds its own options, so the other flags, such as --server-url, --seed or
    // --record, have no effect on it.
    if (!replayFile.empty()) return replay(replayFile, dataFolder, screenshotPath);

    GameOptions options{dataFolder};
    if (*seedOption) options.seed = seed;
    options.backgroundFileWrites = true;
    // The default folder is worked out here because the settings are needed before the app exists;
    // the options keep the empty path, which stands for the same default.
    GameSettings settings = GameSettings::load(dataFolder.empty() ? engine::defaultDataFolder(kDataFolderName)
                                                                  : std::filesystem::path(dataFolder));
    if (!serverURL.empty()) settings.serverURL = GameSettings::withSlash(serverURL);
    if (!timeServiceURL.empty()) settings.timeServiceURL = GameSettings::withSlash(timeServiceURL);
    // Must follow both overrides: with --server-url alone and no time service in the settings, the
    // time service then follows the new address instead of the loaded one. If both are empty, the
    // address stays empty.
    if (settings.timeServiceURL.empty()) settings.timeServiceURL = settings.serverURL;
    if (connectTimeout > 0) settings.connectTimeoutSeconds = connectTimeout;
    if (transferTimeout > 0) settings.transferTimeoutSeconds = transferTimeout;
    // Taken after the time-outs above have been overridden, or the command line's values would be
    // lost.
    options.http = settings.httpSettings();
    // The links are class-level state and not part of the options, so they are set directly,
    // before any scene is built.
    DialogMenu::links = settings.links;
    options.ads = settings.ads;
    options.serverURL = settings.serverURL;
    options.timeServiceURL = settings.timeServiceURL;
    // Asked after the command line has been applied, since a server address given there takes the
    // embedded server's place.
    if (settings.useEmbeddedServer()) {
        backend::BackendSettings embedded;
        embedded.workerThreads = 4;  // one player: a few keep-alive connections at most
        embedded.concurrentPasswordHashes = 2;
        options.embeddedServer = embedded;
    }
    // These modes end the program before an app is made. If several are given, the first in this
    // order is the one that runs.
    if (!soundsFolder.empty()) return writeSounds(soundsFolder);
    if (!iconsFolder.empty()) return writeIcons(iconsFolder);
    if (!desktopIconsFolder.empty()) return writeDesktopIcons(desktopIconsFolder);
    // Declared before the app so that it is destroyed after it: the app holds a pointer to the
    // recorder's clock.
    std::unique_ptr<RunRecorder> recorder;
    if (!recordFile.empty()) {
        std::string error;
        recorder = RunRecorder::create(recordFile, &error);
        if (!recorder) {
            engine::Log::error(error);
            return 2;
        }
        options.clock = &recorder->clock();
    }
    GameApp app(options);
    if (recorder) recorder->attach(app, skipLogin);
    if (!headless) {
        const int status = playInWindow(app, skipLogin, recorder.get());
        // Closed once playInWindow has made the final save. A failure here is logged and leaves
        // the window's status as it is.
        if (recorder && !recorder->close()) engine::Log::error("Cannot write the recording " + recordFile);
        return status;
    }
    if (!scriptFile.empty()) {
        std::ifstream in(scriptFile);
        if (!in) {
            engine::Log::error("Cannot read the script " + scriptFile);
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        // The file's commands run first, then the inline ones. The line break keeps a file without
        // a final one from running into the first inline command; line numbers in errors count
        // through both.
        script = text.str() + "\n" + script;
    }
    std::string error;
    auto steps = parseScript(script, &error);
    if (!steps) {
        engine::Log::error("Script " + error);
        return 2;
    }
    RunBounds bounds{seconds, frames};
    // With neither a bound nor a step, runScript would stop before its first frame, so such a run
    // gets 10 s of game time.
    if (seconds < 0 && frames < 0 && steps->empty()) bounds.seconds = 10;

    skipLogin ? app.startOnLocalRecord() : app.start();
    engine::Log::info("Running the game scene headless (data in " + app.dataFolder().string() + ")");
    int status = 0;
    // Script errors do not stop the run; the screenshot and the save below still happen. A later
    // failure replaces this status: 4 for the screenshot, then 2 for the recording.
    for (const auto& e : runScript(app, std::move(*steps), bounds)) {
        engine::Log::error("Script: " + e);
        status = 3;
    }
    if (!screenshotPath.empty() && !app.screenshot(screenshotPath, &error)) {
        engine::Log::error(error);
        status = 4;
    }
    if (recorder) recorder->exiting();
    app.saveBeforeExit();
    // Comes after the save, so the recording is still open while the save is made.
    if (recorder && !recorder->close()) {
        engine::Log::error("Cannot write the recording " + recordFile);
        status = 2;
    }
    // The hub belongs to the game scene, so a run that ends on the login scene prints no gold.
    if (auto* hub = app.world().findWithTag(MyConstant::TAG_GAME_CONTROLLER))
        if (auto* gc = hub->getComponent<GameController>())
            std::printf("Gold: %s\n", MyConstant::convertDisplayGold(gc->playerData->totalGold).c_str());
    return status;
}
