#pragma once
// The game server's HTTP/1.1 layer, event-driven (Boost.Beast on Asio): an
// idle or slow connection holds no thread, only a socket and its buffer. A
// fixed set of threads runs the event loop and the handlers alike, so a
// request is answered on the thread that read it.
//
// Limits: the body size; the time to read a request's headers (counted from
// the connection's start, or from the previous answer plus the keep-alive
// wait) and then its body; the requests per connection; the connections per
// peer address. Every answer is written in one send. A HEAD is answered as
// its GET would be, without the body but with that body's Content-Length.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace backend {

struct HttpRequest {
    std::string method;
    std::string path;   // the target up to '?'
    std::string query;  // after '?', as sent
    std::string body;
    std::string authorization;
    std::string forwardedFor;
    std::string idempotencyKey;
    std::string peerAddress;     // the connection's remote address, read once when it opens
    std::string origin;          // the page's origin a browser names ("https://host"), or empty
    std::string ifNoneMatch;     // the validators the browser holds for this path, as sent
    std::string acceptEncoding;  // the content codings the browser reads, as sent
    // It takes long, and its flow for the long threads held its bound: it is answered on the
    // thread that read it, and must be answered without the long work.
    bool longQueueFull = false;
};

// Where a request that takes long waits for a long thread. Flows take turns, one request each,
// so one flow's backlog does not hold up another's first request; at most
// HttpLimits::longWaitingPerFlow wait in one flow. The flows that name one share (non-empty)
// have at most HttpLimits::longRunningPerShare of its requests on the long threads at once.
struct LongQueue {
    std::string flow;   // say, the address a request comes from
    std::string share;  // say, the account a login tries
};

struct HttpResponse {
    using Headers = std::vector<std::pair<std::string, std::string>>;
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    Headers headers;  // more fields of the answer
    // The answer is sent only after this long, on a timer of the connection's event loop: no
    // thread waits for it. A shutdown does not wait for such answers; their connections just close.
    std::chrono::milliseconds delay{0};

    HttpResponse() = default;
    HttpResponse(int status_, std::string contentType_, std::string body_, Headers headers_ = {})
        : status(status_), contentType(std::move(contentType_)), body(std::move(body_)), headers(std::move(headers_)) {}
};

struct HttpLimits {
    int threads = 8;
    int longThreads = 2;  // for the requests the handler says take long (see HttpServer)
    int longWaitingPerFlow = 16;
    // Long requests slow each other (password hashes share the memory bus): a share's run one
    // at a time, and the other threads stay everyone else's.
    int longRunningPerShare = 1;
    std::size_t bodyLimit = 64 * 1024;
    std::size_t headerLimit = 16 * 1024;
    int keepAliveMaxCount = 100;
    int keepAliveTimeoutSeconds = 5;
    int headerTimeoutSeconds = 5;
    int readTimeoutSeconds = 10;    // the body after the headers, and writing the answer
    int connectionsPerAddress = 0;  // 0: no bound (behind a proxy every peer is the proxy)
};

class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    // The queue of a request that takes long (a password hash, say); nothing for the others.
    using LongQueueOf = std::function<std::optional<LongQueue>(const HttpRequest&)>;
    // Requests that take long are answered on the long threads, so they never hold up the
    // event loop.
    HttpServer(const HttpLimits& limits, Handler handler, LongQueueOf takesLong = {});
    ~HttpServer();  // stops
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Serves TLS with these PEM files; false (and `error` set) when they cannot be used.
    [[nodiscard]] bool useTls(const std::string& certFile, const std::string& keyFile, std::string& error);
    // Where a bind ended: the port it listens on, or why it cannot listen.
    struct Bound {
        int port = -1;
        std::string error;  // what the system said, when port is -1
        bool ok() const { return port > 0; }
    };
    // Listens on host:port (0: the system picks).
    [[nodiscard]] Bound bind(const std::string& host, int port);
    // Serves on the server's own threads until stop().
    void start();
    // Stops accepting, waits for the handlers running and closes every
    // connection; safe to call twice. Nothing else may be called after it.
    void stop();
    // Stops taking connections and requests, lets the requests already read be
    // answered for at most `grace`, then stops.
    void shutdown(std::chrono::milliseconds grace);
    // Requests waiting for a long thread now.
    int longWaiting() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace backend
