#include <emscripten/fetch.h>

#include <cstring>
#include <map>

#include "engine/core/log.h"
#include "engine/http/http_client.h"

// The browser's fetch calls back between frames, from the page's event loop;
// the answers wait here until the next poll() hands them to their completions,
// so they still arrive in the frame's HTTP phase.
namespace engine::http {
namespace {

struct Arrival {
    std::size_t limit = 0;
    std::optional<Response> response;
};

// Keyed by a serial number that is never reused.
std::map<std::uintptr_t, Arrival>& arrivals() {
    static std::map<std::uintptr_t, Arrival> m;
    return m;
}
std::uintptr_t nextSerial = 1;

// Closing a fetch in flight calls its error handler at once: a fetch that is
// no longer awaited is being closed by its canceller, which frees it.
void arrived(emscripten_fetch_t* f) {
    const auto serial = reinterpret_cast<std::uintptr_t>(f->userData);
    auto it = arrivals().find(serial);
    if (it == arrivals().end()) return;
    {
        Response r;
        r.status = f->status;
        if (f->status == 0) {
            r.error = "no answer (the server is unreachable, timed out or refused by the browser)";
        } else if (static_cast<std::size_t>(f->numBytes) > it->second.limit) {
            r.error = "the answer is larger than " + std::to_string(it->second.limit) + " bytes";
        } else {
            r.body.assign(f->data, static_cast<std::size_t>(f->numBytes));
            if (f->status >= 400)
                r.error = "HTTP/1.1 " + std::to_string(f->status);
            else
                r.ok = true;
        }
        it->second.response = std::move(r);
    }
    emscripten_fetch_close(f);
}

}  // namespace

struct Client::Transfer {
    Id id = 0;
    std::uintptr_t serial = 0;
    emscripten_fetch_t* fetch = nullptr;  // until it arrives
    std::string body;
    std::vector<std::string> headerText;
    std::vector<const char*> headers;  // name, value, ..., nullptr
    Completion completion;
    std::optional<Response> early;  // refused before it started, or replayed
    std::uint64_t number = 0;       // in the order of sending
    std::uint64_t dueFrame = 0;     // an early answer's frame
};

Client::Client(Settings settings) : settings_(std::move(settings)) {}

Client::~Client() {
    detach();
    std::vector<Id> ids;
    for (auto& [id, t] : transfers_) ids.push_back(id);
    for (Id id : ids) cancel(id);
}

Client::Id Client::send(Request request, Completion completion) {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->completion = std::move(completion);
    const Id id = t->id;
    Taped taped = tapeSend(request);
    t->number = taped.number;
    if (taped.replayed) {
        t->early = std::move(taped.answer);
        t->dueFrame = taped.dueFrame;
        transfers_.emplace(id, std::move(t));
        return id;
    }
    if (std::string why = whyRefused(request, settings_); !why.empty()) {
        Log::error("HTTP " + request.method + " " + request.url + " refused: " + why);
        Response r;
        r.error = std::move(why);
        t->early = std::move(r);
        transfers_.emplace(id, std::move(t));
        return id;
    }

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, request.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // The browser has no separate connect time-out: the whole request is bounded.
    attr.timeoutMSecs = static_cast<unsigned long>(settings_.transferTimeoutMs);
    attr.onsuccess = arrived;
    attr.onerror = arrived;
    for (const auto& [name, value] : request.headers) {
        t->headerText.push_back(name);
        t->headerText.push_back(value);
    }
    for (const auto& h : t->headerText) t->headers.push_back(h.c_str());
    t->headers.push_back(nullptr);
    attr.requestHeaders = t->headers.data();
    if (request.method == "POST") {
        t->body = std::move(request.body);
        attr.requestData = t->body.data();
        attr.requestDataSize = t->body.size();
    }
    t->serial = nextSerial++;
    attr.userData = reinterpret_cast<void*>(t->serial);
    arrivals()[t->serial].limit = settings_.maxAnswerBytes;
    t->fetch = emscripten_fetch(&attr, request.url.c_str());
    transfers_.emplace(id, std::move(t));
    return id;
}

void Client::cancel(Id id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    auto a = arrivals().find(it->second->serial);
    if (a != arrivals().end()) {
        // Still on its way: stop it (an arrived one was closed when it arrived).
        const bool inFlight = !a->second.response && it->second->fetch;
        arrivals().erase(a);
        if (inFlight) emscripten_fetch_close(it->second->fetch);
    }
    transfers_.erase(it);
}

void Client::poll() {
    std::vector<std::pair<Id, Response>> ended;
    for (auto& [id, t] : transfers_) {
        if (t->early) {
            if (!tapeDue(t->dueFrame)) continue;
            ended.emplace_back(id, std::move(*t->early));
            continue;
        }
        auto a = arrivals().find(t->serial);
        if (a != arrivals().end() && a->second.response) {
            ended.emplace_back(id, std::move(*a->second.response));
            arrivals().erase(a);
        }
    }
    // One at a time: a completion may send new requests or cancel others.
    for (auto& [id, response] : ended) {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers_.erase(it);
        tapeAnswered(t->number, response);
        if (t->completion) t->completion(response);
    }
}

// The page's event loop delivers the answers only between frames: nothing to wait for here.
void Client::waitForActivity(int) {}

}  // namespace engine::http
