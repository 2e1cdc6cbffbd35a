#pragma once
// A small HTTP server on 127.0.0.1 for network tests: it answers canned
// statuses and bodies (optionally after a delay) per path and records every
// request it received, in arrival order.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

struct ScriptedAnswer {
    int status = 200;
    std::string body;
    int delayMs = 0;  // how long the server holds the answer back
    std::string contentType = "application/json";
    // When set, the body is made when the request comes (a clock's reading, say).
    std::function<std::string()> bodyNow{};
};

struct ReceivedRequest {
    int arrival = 0;  // 1 for the first request the server saw
    std::string method;
    std::string path;    // without the query
    std::string target;  // path and query as sent
    std::string body;
    int remotePort = 0;  // the client's side of the connection
    std::multimap<std::string, std::string> headers;

    bool hasHeader(const std::string& name) const;
    std::string header(const std::string& name) const;  // "" when absent
};

class ScriptedServer {
public:
    ScriptedServer();  // listening on an ephemeral port when it returns
    // The same over TLS with the given certificate and key (PEM files).
    ScriptedServer(const std::string& certFile, const std::string& keyFile);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // "http://127.0.0.1:<port>/" ("https://" over TLS)
    std::string baseUrl() const;
    int port() const { return port_; }

    // Answers for a path ("/api/login"): used in order, the last one for every
    // later request. A path without answers gets 404.
    void script(const std::string& path, std::vector<ScriptedAnswer> answers);
    void script(const std::string& path, ScriptedAnswer answer) { script(path, std::vector{std::move(answer)}); }

    std::vector<ReceivedRequest> received() const;
    std::vector<ReceivedRequest> received(const std::string& path) const;
    // How many requests have been answered completely.
    int answered() const;

private:
    struct Impl;
    void listen();

    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    bool tls_ = false;
};

// Steps `world` in frames of 16 ms until `done()` holds, at most `maxFrames`
// times; `idle()` runs between frames (waiting for socket activity, say).
template <class World, class Done, class Idle>
bool frameUntil(World& world, Done done, Idle idle, int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        idle();
        world.frame(0.016f);
    }
    return done();
}

}  // namespace testsupport
