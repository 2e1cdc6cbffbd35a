#include "backend/embedded_server.h"

#include <httplib.h>

#include <thread>

#include "backend/game_api.h"
#include "backend/sqlite_storage.h"
#include "engine/core/log.h"

namespace backend {

struct EmbeddedServer::State {
    BackendSettings settings;
    std::unique_ptr<SqliteStorage> storage;
    std::unique_ptr<GameApi> api;
    httplib::Server http;
    std::thread thread;
    int port = 0;
};

EmbeddedServer::EmbeddedServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<EmbeddedServer> EmbeddedServer::start(const std::filesystem::path& dataFolder,
                                                      BackendSettings settings) {
    if (auto problem = settings.problem(); !problem.empty()) {
        engine::Log::error("Server: settings not usable: " + problem);
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->settings = std::move(settings);
    try {
        std::filesystem::create_directories(dataFolder);
        state->storage = std::make_unique<SqliteStorage>(dataFolder / kDatabaseName, state->settings.workerThreads);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("Server: ") + e.what());
        return nullptr;
    }
    state->api = std::make_unique<GameApi>(*state->storage, state->settings);
    state->api->serve(state->http);
    state->port = state->http.bind_to_any_port("127.0.0.1");
    if (state->port <= 0) {
        engine::Log::error("Server: cannot listen on 127.0.0.1");
        return nullptr;
    }
    State* s = state.get();
    s->thread = std::thread([s] { s->http.listen_after_bind(); });
    // stop() only reaches a server whose loop runs; the socket already accepts meanwhile.
    while (!s->http.is_running()) std::this_thread::yield();
    engine::Log::info("Server: serving on " + std::to_string(s->port));
    return std::unique_ptr<EmbeddedServer>(new EmbeddedServer(std::move(state)));
}

std::string EmbeddedServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(state_->port) + "/"; }

int EmbeddedServer::port() const { return state_->port; }

void EmbeddedServer::stop() {
    if (!state_->thread.joinable()) return;
    state_->http.stop();
    state_->thread.join();
}

EmbeddedServer::~EmbeddedServer() { stop(); }

}  // namespace backend
