/*
 * Builds the whole backend inside the calling process: the storage first, then the API over it,
 * then a loopback HTTP server whose callbacks lead into the API. The parts live in one
 * heap-allocated State, so the raw pointers between them stay valid when its ownership moves into
 * the returned object. Unusable settings, a database that does not open or a failed bind log an
 * error and return null, and the parts built so far are destroyed on the way out.
 */
#include "backend/embedded_server.h"

#include "backend/game_api.h"
#include "backend/http_server.h"
#include "backend/storage.h"
#include "engine/core/log.h"

namespace backend {

struct EmbeddedServer::State {
    BackendSettings settings;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<GameApi> api;
    std::unique_ptr<HttpServer> http;  // declared last: it stops before the api and storage go
    int port = 0;
};

EmbeddedServer::EmbeddedServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<EmbeddedServer> EmbeddedServer::start(const std::filesystem::path& dataFolder, BackendSettings settings,
                                                      const std::string& database) {
    if (auto problem = settings.problem(); !problem.empty()) {
        engine::Log::error("Server: settings not usable: " + problem);
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->settings = std::move(settings);
    try {
        std::filesystem::create_directories(dataFolder);
        // The thread count is the sum of request workers and hashing threads, because handlers run
        // on both and both use the storage.
        state->storage = openStorage(database.empty() ? (dataFolder / kDatabaseName).string() : database,
                                     state->settings.workerThreads + state->settings.passwordHashThreads(),
                                     state->settings.walLimitBytes);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("Server: ") + e.what());
        return nullptr;
    }
    state->api = std::make_unique<GameApi>(*state->storage, state->settings);
    GameApi* api = state->api.get();
    state->http = std::make_unique<HttpServer>(
        state->settings.httpLimits(), [api](const HttpRequest& r) { return api->handle(r); },
        [api](const HttpRequest& r) { return api->longQueue(r); });
    // Set after both objects exist, since the server's callbacks need the API and this gauge needs
    // the server.
    api->watchHashQueue([http = state->http.get()] { return http->longWaiting(); });
    const auto bound = state->http->bind("127.0.0.1", 0);
    if (!bound.ok()) {
        engine::Log::error("Server: cannot listen on 127.0.0.1: " + bound.error);
        return nullptr;
    }
    state->port = bound.port;
    state->http->start();
    engine::Log::info("Server: serving on " + std::to_string(state->port));
    return std::unique_ptr<EmbeddedServer>(new EmbeddedServer(std::move(state)));
}

std::string EmbeddedServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(state_->port) + "/"; }

int EmbeddedServer::port() const { return state_->port; }

void EmbeddedServer::stop() { state_->http->stop(); }

EmbeddedServer::~EmbeddedServer() { stop(); }

}  // namespace backend
