/*
 * Runs the requests on one curl multi handle that moves on when poll is called. send files a
 * Transfer in transfers_ under its id; refused and replayed requests are filed too, with a ready
 * answer in place of a curl handle. poll lets curl work, gathers the ids that ended, takes each
 * Transfer out of the map and passes it to finish, which builds the Response, tells the tape and
 * runs the completion. No completion runs inside send, so the caller has the id first.
 */
#include "engine/http/http_client.h"

#include <curl/curl.h>

#include <mutex>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine::http {
namespace {

CURLM* asMulti(void* p) { return static_cast<CURLM*>(p); }

void globalInit() {
    // curl's global set-up must come before its other calls, and call_once keeps it to one run
    // however many clients are made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::string received;
    std::size_t limit = 0;
    bool overflowed = false;
};

// curl hands over the body in pieces, and a return value other than the piece's size stops it.
// With a limit of 100 and 90 bytes received, a piece of 10 is stored; one of 11 ends the transfer
// and none of it is kept.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    if (sink.received.size() + size * count > sink.limit) {
        sink.overflowed = true;
        return 0;  // curl ends the transfer with a write error
    }
    sink.received.append(data, size * count);
    return size * count;
}

}  // namespace

// Owns what curl points into during a transfer: the sink, the error buffer, the POST body and the
// header list. It stays in one place on the heap, so those addresses hold while the map changes.
struct Client::Transfer {
    Id id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    Sink sink;
    char errorText[CURL_ERROR_SIZE] = {};
    Completion completion;
    std::optional<Response> early;  // refused before it started, or replayed
    std::uint64_t number = 0;       // in the order of sending
    std::uint64_t dueFrame = 0;     // an early answer's frame

    ~Transfer() {
        // The easy handle goes first because it still refers to the header list.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

Client::Client(Settings settings) : settings_(std::move(settings)) {
    globalInit();
    multi_ = curl_multi_init();
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    share_ = share;
}

Client::~Client() {
    detach();
    // Handles leave the multi handle before they are cleaned up, and the share goes last, once no
    // easy handle uses it.
    for (auto& [id, t] : transfers_)
        if (t->easy) curl_multi_remove_handle(asMulti(multi_), t->easy);
    transfers_.clear();
    curl_multi_cleanup(asMulti(multi_));
    curl_share_cleanup(static_cast<CURLSH*>(share_));
}

Client::Id Client::send(Request request, Completion completion) {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->completion = std::move(completion);
    const Id id = t->id;
    // The tape is asked before the refusal check, so a replayed request takes its recorded answer
    // and never reaches curl.
    Taped taped = tapeSend(request);
    t->number = taped.number;
    if (taped.replayed) {
        t->early = std::move(taped.answer);
        t->dueFrame = taped.dueFrame;
        transfers_.emplace(id, std::move(t));
        return id;
    }

    auto refuse = [&](std::string why) {
        Log::error("HTTP " + request.method + " " + request.url + " refused: " + why);
        Response r;
        r.error = std::move(why);
        t->early = std::move(r);
        transfers_.emplace(id, std::move(t));
        return id;
    };
    if (std::string why = whyRefused(request, settings_); !why.empty()) return refuse(std::move(why));

    CURL* e = curl_easy_init();
    t->easy = e;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, settings_.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, settings_.transferTimeoutMs);
    curl_easy_setopt(e, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, appendBody);
    t->sink.limit = settings_.maxAnswerBytes;
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t->sink);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxAnswerBytes));
    // The handle carries the id and not a pointer, so poll can look the transfer up and notice
    // that a completion has cancelled it.
    curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
    if (request.method == "POST") {
        t->body = std::move(request.body);
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // curl does not copy this data, which is why the body was moved into the Transfer first.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
        // No "Expect: 100-continue" round trip before larger bodies.
        t->headers = curl_slist_append(t->headers, "Expect:");
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    for (const auto& [name, value] : request.headers) {
        // "Name;" is curl's form for a header sent with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headers = curl_slist_append(t->headers, line.c_str());
    }
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_multi_add_handle(asMulti(multi_), e);
    transfers_.emplace(id, std::move(t));
    return id;
}

void Client::cancel(Id id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    if (it->second->easy) curl_multi_remove_handle(asMulti(multi_), it->second->easy);
    transfers_.erase(it);
}

void Client::poll() {
    if (transfers_.empty()) return;
    int running = 0;
    curl_multi_perform(asMulti(multi_), &running);

    std::vector<std::pair<Id, CURLcode>> ended;
    for (auto& [id, t] : transfers_)
        if (t->early && tapeDue(t->dueFrame)) ended.emplace_back(id, CURLE_OK);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(asMulti(multi_), &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        void* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        ended.emplace_back(static_cast<Id>(reinterpret_cast<std::uintptr_t>(priv)), msg->data.result);
    }
    // One at a time: a completion may send new requests or cancel others.
    for (auto [id, code] : ended) {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;
        // Ownership leaves the map before the completion runs: a completion that cancels its own
        // id finds nothing, and the Transfer lives until finish returns.
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers_.erase(it);
        finish(*t, code);
    }
}

void Client::finish(Transfer& t, int curlCode) {
    Response r;
    if (t.early) {
        r = std::move(*t.early);
    } else {
        curl_multi_remove_handle(asMulti(multi_), t.easy);
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
        const auto code = static_cast<CURLcode>(curlCode);
        if (t.sink.overflowed || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = "the answer is larger than " + std::to_string(settings_.maxAnswerBytes) + " bytes";
        } else if (code != CURLE_OK) {
            r.error = t.errorText[0] ? std::string(t.errorText) : std::string(curl_easy_strerror(code));
        } else if (r.status >= 400) {
            r.error = "HTTP/1.1 " + std::to_string(r.status);
        } else {
            r.ok = true;
        }
        // An error status keeps its body, so the completion can read what the server said; a body
        // cut off by the limit is dropped.
        if (!t.sink.overflowed) r.body = std::move(t.sink.received);
    }
    // The tape hears the answer before the completion runs, as that may send further requests.
    tapeAnswered(t.number, r);
    if (t.completion) t.completion(r);
}

void Client::waitForActivity(int maxMs) {
    if (transfers_.empty()) return;
    for (auto& [id, t] : transfers_)
        if (t->early) return;  // delivered by the next poll
    curl_multi_poll(asMulti(multi_), nullptr, 0, maxMs, nullptr);
}

}  // namespace engine::http
