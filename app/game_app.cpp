#include "app/game_app.h"

#if MERGEROAD_EMBEDDED_SERVER
#include "backend/embedded_server.h"
#else
// Without the server in the build nothing ever makes one; the pointer only needs to end.
namespace backend {
class EmbeddedServer {};
}  // namespace backend
#endif

#include <chrono>
#include <random>

#include "app/art.h"
#include "app/palette.h"
#include "app/sounds.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "core/save_data.h"
#include "engine/audio/silent_device.h"
#include "engine/core/class_level_state.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/sdl/painter.h"
#include "engine/sdl/screenshot.h"
#include "engine/ui/button.h"
#include "server/server_comunication.h"
#include "shell/game_sounds.h"
#include "shell/sound_manager.h"
#include "shell/text_size.h"

#ifndef MERGEROAD_VERSION_NUMBER
#define MERGEROAD_VERSION_NUMBER 100
#endif

namespace {
std::uint64_t entropySeed() {
    std::random_device entropy;
    return (std::uint64_t{entropy()} << 32) ^ entropy();
}
}  // namespace

GameApp::GameApp(GameOptions options) {
    platform_.dataFolder = options.dataFolder.empty() ? engine::defaultDataFolder(kDataFolderName) : options.dataFolder;
    std::error_code ec;
    std::filesystem::create_directories(platform_.dataFolder, ec);
    engine::removeStaleTemporaries(platform_.dataFolder);
    std::filesystem::permissions(platform_.dataFolder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    platform_.clock = options.clock ? options.clock : &systemClock_;
    if (options.backgroundFileWrites) {
        fileWriter_ = std::make_unique<engine::FileWriter>(engine::FileWriter::Mode::Background);
        platform_.fileWriter = fileWriter_.get();
    }
    preferences_ = std::make_unique<engine::Preferences>(platform_.dataFolder / "preferences.json");
    // A slider drag changes a setting every frame: the store is written at most once a second.
    preferences_->batchWrites(platform_.fileWriter);
    protected_ = std::make_unique<engine::ProtectedStorage>(platform_.dataFolder);
    platform_.preferences = preferences_.get();
    platform_.protectedStorage = protected_.get();
    platform_.clipboard = &clipboard_;
    platform_.versionText = std::to_string(MERGEROAD_VERSION_NUMBER);
    MyConstant::bind(platform_);
    // Texts are measured with the fonts they are drawn with, at the player's size from the first frame.
    engine::sdl::installTextMetrics();
    TextSize::apply();
    seed_ = options.seed ? *options.seed : entropySeed();
    engine::Log::info("Random seed: " + std::to_string(seed_) + " (--seed " + std::to_string(seed_) +
                      " repeats this run's draws)");
    world_ = std::make_unique<engine::World>(*platform_.clock, seed_);
    // The advert fills follow the run's seed too, on a stream of their own.
    options.ads.seed = seed_ ^ engine::AdSettings{}.seed;
    defineGameSounds(clips_);
    useAudioDevice(std::make_unique<engine::audio::SilentDevice>(*world_));
    engine::Button::clickFeedback = [] { SoundManager::PlaySound(GameSounds::Click, false); };
    SoundManager::managerTemplate = [](engine::World& w, engine::GameObject* parent) -> engine::GameObject& {
        engine::GameObject& obj = w.createObject("SoundManager", parent);
        obj.addComponent<SoundManager>();
        return obj;
    };
    http_ = std::make_unique<engine::http::Client>(options.http);
    http_->attach(*world_);
    ServerComunication::bindHttp(http_.get());
    ads_ = std::make_unique<engine::AdSdk>(*world_, *platform_.clock, options.ads);
#if MERGEROAD_EMBEDDED_SERVER
    if (options.serverURL.empty() && options.embeddedServer) {
        server_ = backend::EmbeddedServer::start(platform_.dataFolder, *options.embeddedServer);
        if (server_) {
            options.serverURL = server_->baseUrl();
            // A time service of its own (--time-url) stays; without one the server tells the time.
            if (options.timeServiceURL.empty()) options.timeServiceURL = server_->baseUrl();
            engine::Log::info("Playing against the embedded server at " + server_->baseUrl() + ", the time from " +
                              options.timeServiceURL);
        }
    }
#endif
    ServerComunication::serverURL = options.serverURL;
    ServerComunication::timeServiceURL = options.timeServiceURL;
    if (!options.serverURL.empty() && !engine::http::isSecureOrLoopback(options.serverURL))
        engine::Log::error(
            "The server address " + options.serverURL +
            " is not https://; every server request will be refused (plain http:// is for loopback only)");
    input_ = std::make_unique<engine::Input>(*world_);
    input_->clipboard = platform_.clipboard;
    world_->addHook(engine::Phase::Render, [this](engine::World& w) {
        preferences_->commitIfDue(w.unscaledTime());
        if (renderer_) renderer_->render(w);
    });
    world_->addPauseHook([this](bool paused) {
        if (paused) preferences_->flush();  // a paused game may be ended without another word
    });
    defineGameArt(sprites_);
    registerGameScenes(*world_, sprites_);
    registerLoginScene(*world_, sprites_);
}

// The static pointers are cleared while their targets still exist. The explicit resets then fix
// the order: left to the order of declaration, audio_ and server_ would be destroyed before
// world_.
GameApp::~GameApp() {
    ServerComunication::bindHttp(nullptr);
    SoundManager::bind(nullptr, nullptr, nullptr);
    http_.reset();  // before the world: it unhooks itself from the frame loop
    input_.reset();
    ads_.reset();  // before the world: its worker posts to the world's queue
    world_.reset();
    audio_.reset();
    server_.reset();  // last: nothing in the game talks to it any more
}

void GameApp::useAudioDevice(std::unique_ptr<engine::audio::Device> device) {
    audio_ = std::move(device);
    SoundManager::bind(world_.get(), audio_.get(), &clips_);
}

// The constructor gave input_ its own copy of the pointer, so changing platform_ alone would leave
// input_ on the in-memory clipboard.
void GameApp::useClipboard(engine::Clipboard& clipboard) {
    platform_.clipboard = &clipboard;
    input_->clipboard = &clipboard;
}

void GameApp::saveBeforeExit() {
    if (auto* hub = world_->findWithTag(MyConstant::TAG_GAME_CONTROLLER))
        if (auto* gc = hub->getComponent<GameController>(); gc && gc->gameLoaded()) gc->saveData("Quit");
    ServerComunication::sendWaitingNow();  // a save waiting for the network gets one more try
    SaveData::flush();
    preferences_->flush();
    // Let the cloud save (and any save queued behind one in flight) reach the
    // server before the process ends; bounded, so a dead server cannot hold us.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (http_->inFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
        http_->waitForActivity(50);
        world_->frame(0);
    }
}

bool GameApp::screenshot(const std::filesystem::path& path, std::string* error) const {
    return engine::sdl::saveScreenshot(*world_, sprites_, path, palette::navy, error);
}

void GameApp::resetClassLevelState() { engine::ClassLevelState::resetAll(); }

void GameApp::start() {
    world_->loadScene("Login");
    world_->frame(0);  // the switch takes effect at the end of this frame
}

void GameApp::startOnLocalRecord() {
    // The record is in onlinePlayerData before the scene loads, so the game scene can start from
    // it without a login.
    ServerComunication::onlinePlayerData = SaveData::LoadFromJson();
    world_->loadScene("GamePlay");
    world_->frame(0);  // the switch takes effect at the end of this frame
}

void GameApp::run(double seconds, float frameSeconds) {
    // The half rounds to the nearest frame count: 1 second over 1/60 as a float gives about
    // 59.999997, which plain truncation would turn into 59 frames instead of 60.
    const auto frames = static_cast<long long>(seconds / frameSeconds + 0.5);
    for (long long i = 0; i < frames; ++i) world_->frame(frameSeconds);
}
