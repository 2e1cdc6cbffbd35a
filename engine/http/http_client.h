#pragma once
// HTTP client driven from the frame loop: no thread of its own and no
// blocking call. On the desktop it runs on libcurl's multi interface (one
// multi handle for the whole run, so connections, DNS answers and TLS
// sessions are reused); in the browser on the browser's fetch.
//
//   engine::http::Client http;
//   http.attach(world);  // polled in Phase::Http of every frame
//   http.send(request, lifeToken(), [](const Response& r) { ... });
//
// Completions run on the main thread, inside poll(). A request with a
// LifeToken keeps running when its owner ends (it has usually reached the
// peer already), but its completion is dropped.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class World;
}

namespace engine::http {

struct Request {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // UTF-8; sent with POST only
};

struct Response {
    // False for a connection error, a time-out, a refused address and any
    // status of 400 or more: a transport failure.
    bool ok = false;
    long status = 0;    // 0 when no answer came
    std::string body;   // as received, UTF-8 text
    std::string error;  // what went wrong when !ok
};

struct Settings {
    long connectTimeoutMs = 10'000;
    long transferTimeoutMs = 15'000;  // a transfer that never ends fails instead of waiting for ever
    // An answer body beyond this fails as a transport failure instead of growing without bound.
    std::size_t maxAnswerBytes = 1 << 20;
    std::string caFile;  // extra CA bundle; empty: the system's store. Certificates are always verified.
    // Plain http:// only to a loopback host: credentials never cross a network in clear.
    bool plainHttpOnlyOnLoopback = true;
};

// True for https://, or for http:// to localhost, 127.0.0.0/8 or ::1.
bool isSecureOrLoopback(const std::string& url);
// Why `request` may not be sent under `settings`; empty when it may.
std::string whyRefused(const Request& request, const Settings& settings);

class Client {
public:
    using Completion = std::function<void(const Response&)>;
    using Id = std::uint64_t;

    // A recorded run's network (mergeroad --record / --replay). Requests are
    // numbered from 1 in the order they are sent. Recording, it hears each
    // request and each answer as it is handed over; replaying, it answers
    // instead of the network, in the frame the recording handed the answer over.
    class Tape {
    public:
        virtual ~Tape() = default;
        virtual void sent(std::uint64_t number, const Request& request) = 0;
        virtual void answered(std::uint64_t number, const Response& response) = 0;
        // Replaying only: the answer to request `number` with its frame, or
        // nothing when the recorded run never had one (cancelled, or still on its way).
        struct Answer {
            std::uint64_t frame = 0;
            Response response;
        };
        virtual bool replaying() const { return false; }
        virtual std::optional<Answer> replay(std::uint64_t, const Request&) { return std::nullopt; }
    };

    explicit Client(Settings settings = {});
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const Settings& settings() const { return settings_; }

    // Starts the transfer at once; the completion runs from a later poll().
    Id send(Request request, Completion completion);
    // The same, owned: the completion is skipped once `owner` has ended.
    Id send(Request request, Component::LifeToken owner, Completion completion);
    // Stops a transfer; its completion never runs.
    void cancel(Id id);

    // Moves every transfer on without blocking and runs the completions of the
    // ones that ended.
    void poll();
    // Waits at most `maxMs` for socket activity of a transfer (for frame loops
    // with nothing else to do); returns at once when nothing is in flight.
    void waitForActivity(int maxMs);
    std::size_t inFlight() const { return transfers_.size(); }
    // Records or replays the network through `tape` (nullptr: neither); it outlives the client's use.
    void setTape(Tape* tape) { tape_ = tape; }

    // Polls in Phase::Http of every frame of `world` until detach() or destruction.
    void attach(World& world);
    void detach();

private:
    struct Transfer;
    void finish(Transfer& t, int curlCode);

    Settings settings_;
    void* multi_ = nullptr;  // CURLM*
    void* share_ = nullptr;  // CURLSH*
    std::map<Id, std::unique_ptr<Transfer>> transfers_;
    Id nextId_ = 1;
    Tape* tape_ = nullptr;
    std::uint64_t sent_ = 0;
    // What the tape says of a request being sent (shared by both transports).
    struct Taped {
        std::uint64_t number = 0;
        bool replayed = false;       // answered by the tape, not the network
        Response answer;             // the replayed answer
        std::uint64_t dueFrame = 0;  // the frame it is handed over in (never: the largest)
    };
    Taped tapeSend(const Request& request);
    // True once a transfer answered in advance may be handed over.
    bool tapeDue(std::uint64_t dueFrame) const;
    void tapeAnswered(std::uint64_t number, const Response& response);
    World* world_ = nullptr;
    std::uint64_t hook_ = 0;
};

}  // namespace engine::http
