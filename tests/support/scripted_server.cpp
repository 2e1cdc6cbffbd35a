/*
 * Runs an httplib server on its own thread and answers from per-path queues filled by script().
 * One catch-all handler serves GET and POST: it records the request, picks the answer under the
 * mutex, then waits and replies outside it. The test's thread reads copies of the record, so it
 * can look while requests are still coming in.
 */
#include "tests/support/scripted_server.h"

#include <httplib.h>

#include <strings.h>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <thread>

namespace testsupport {

// HTTP header names ignore case, so the comparison does too. This also tells an empty header from
// an absent one, for which header() gives the same text.
bool ReceivedRequest::hasHeader(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return true;
    return false;
}

std::string ReceivedRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return {};
}

struct ScriptedServer::Impl {
    // Must stay declared before the reference below, which is initialised from it. It may hold a
    // plain or a TLS server.
    std::unique_ptr<httplib::Server> owned;
    httplib::Server& server;
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, std::deque<ScriptedAnswer>> answers;
    std::vector<ReceivedRequest> received;
    int answered = 0;

    explicit Impl(std::unique_ptr<httplib::Server> s) : owned(std::move(s)), server(*owned) {}

    void handle(const httplib::Request& req, httplib::Response& res) {
        ScriptedAnswer answer{404, "", 0, "text/plain"};
        {
            // Held only while recording and choosing, so a delayed answer does not keep other
            // requests waiting.
            std::lock_guard lock(mutex);
            ReceivedRequest r;
            r.arrival = static_cast<int>(received.size()) + 1;
            r.method = req.method;
            r.path = req.path;
            r.target = req.target;
            r.body = req.body;
            r.remotePort = req.remote_port;
            for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
            received.push_back(std::move(r));
            auto it = answers.find(req.path);
            if (it != answers.end() && !it->second.empty()) {
                answer = it->second.front();
                // The last answer stays in the queue. With 500 and then 200 scripted, the first
                // request gets 500 and all later ones 200.
                if (it->second.size() > 1) it->second.pop_front();
            }
        }
        if (answer.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
        // Made after the delay, so a clock's reading is that of the reply, not of the arrival.
        if (answer.bodyNow) answer.body = answer.bodyNow();
        res.status = answer.status;
        res.set_content(answer.body, answer.contentType.c_str());
        std::lock_guard lock(mutex);
        ++answered;
    }
};

ScriptedServer::ScriptedServer() : impl_(std::make_unique<Impl>(std::make_unique<httplib::Server>())) { listen(); }

ScriptedServer::ScriptedServer(const std::string& certFile, const std::string& keyFile)
    : impl_(std::make_unique<Impl>(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str()))),
      tls_(true) {
    if (!impl_->server.is_valid()) throw std::runtime_error("scripted server: the certificate or key does not load");
    listen();
}

void ScriptedServer::listen() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
    impl_->server.Get(".*", handler);
    impl_->server.Post(".*", handler);
    // Answers in one go (no wait for a delayed ACK), and a prompt stop while a
    // client still holds its connection open.
    impl_->server.set_tcp_nodelay(true);
    impl_->server.set_keep_alive_timeout(1);
    // Binding here rather than on the thread makes the port known, and a failure throw, in the
    // constructor.
    port_ = impl_->server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("scripted server: no port on 127.0.0.1");
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    while (!impl_->server.is_running()) std::this_thread::yield();
}

ScriptedServer::~ScriptedServer() {
    // Stopping makes listen_after_bind() return, without which the join would not end.
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string ScriptedServer::baseUrl() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/";
}

void ScriptedServer::script(const std::string& path, std::vector<ScriptedAnswer> answers) {
    std::lock_guard lock(impl_->mutex);
    // Replaces any answers left from an earlier call; an empty list brings back the 404.
    impl_->answers[path] = std::deque<ScriptedAnswer>(answers.begin(), answers.end());
}

std::vector<ReceivedRequest> ScriptedServer::received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

std::vector<ReceivedRequest> ScriptedServer::received(const std::string& path) const {
    std::vector<ReceivedRequest> out;
    for (auto& r : received())
        if (r.path == path) out.push_back(r);
    return out;
}

int ScriptedServer::answered() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->answered;
}

}  // namespace testsupport
