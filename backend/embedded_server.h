#pragma once
// The game server and the time service inside the game's own process, on
// 127.0.0.1 with a port the system picks. The game uses it when no server
// address is configured; tests use it as a real server on loopback.
//
//   auto server = backend::EmbeddedServer::start(dataFolder);
//   ServerComunication::serverURL = server->baseUrl();  // also the time service's base
//
// It serves on its own threads until stop() or destruction.
#include <filesystem>
#include <memory>
#include <string>

#include "backend/settings.h"

namespace backend {

class EmbeddedServer {
public:
    // The database file inside the data folder.
    static constexpr const char* kDatabaseName = "mergeroad-server.db";

    // Opens the database in `dataFolder` (created when missing), or the one
    // `database` names (see openStorage), and starts serving. Nothing, after
    // an error line in the log, when it cannot.
    static std::unique_ptr<EmbeddedServer> start(const std::filesystem::path& dataFolder, BackendSettings settings = {},
                                                 const std::string& database = {});

    // "http://127.0.0.1:PORT/": every path is appended to it directly.
    std::string baseUrl() const;
    int port() const;
    // Stops serving and waits for the requests in progress; safe to call twice.
    void stop();
    ~EmbeddedServer();

    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

private:
    struct State;
    explicit EmbeddedServer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace backend
