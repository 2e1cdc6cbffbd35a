#include "backend/http_server.h"

#include <atomic>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/fair_queue.h"
#include "engine/core/log.h"

namespace backend {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

std::chrono::seconds seconds(int s) { return std::chrono::seconds(s); }

// An open connection keeps the room of its last answer up to this, for the next one.
constexpr std::size_t kKeptAnswerBytes = 64 * 1024;

beast::string_view view(std::string_view v) { return {v.data(), v.size()}; }

// The answer as sent: the status line, the fields (a later one of the same name replaces
// the earlier), the framing, then the body. A HEAD's answer names its GET's length; a
// 304 names none, as it has no body of its own.
void writeAnswer(std::string& out, const HttpResponse& answer, bool keepAlive, bool head) {
    std::vector<std::pair<std::string_view, std::string_view>> fields;
    auto set = [&](std::string_view name, std::string_view value) {
        std::erase_if(fields, [&](const auto& f) { return beast::iequals(view(f.first), view(name)); });
        fields.emplace_back(name, value);
    };
    set("Content-Type", answer.contentType);
    for (const auto& [name, value] : answer.headers) set(name, value);
    if (!keepAlive) set("Connection", "close");
    const std::string length = std::to_string(answer.body.size());
    if (answer.status != 304 || head) set("Content-Length", length);
    const auto reason = http::obsolete_reason(static_cast<http::status>(answer.status));
    out.clear();
    out += "HTTP/1.1 ";
    out += std::to_string(answer.status);
    out += ' ';
    out.append(reason.data(), reason.size());
    out += "\r\n";
    for (const auto& [name, value] : fields) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    out += "\r\n";
    if (!head && answer.status != 304) out += answer.body;
}

std::string text(beast::string_view v) { return std::string(v.data(), v.size()); }

}  // namespace

struct HttpServer::Impl {
    HttpLimits limits;
    Handler handler;
    LongQueueOf takesLong;
    std::mutex addressMutex;
    std::unordered_map<std::string, int> connections;  // open connections per peer address
    std::optional<asio::ssl::context> tls;             // before the loops: sessions may still hold it while they go
    // One event loop per thread, each owning the connections handed to it, so
    // threads share no lock on the way of a request.
    std::vector<std::unique_ptr<asio::io_context>> loops;
    // A loop with no connection yet must wait for one, not end.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::optional<tcp::acceptor> acceptor;  // on the first loop
    std::size_t nextLoop = 0;
    std::vector<std::thread> threads;
    FairQueue longThreads;
    // Requests read and not yet answered; a shutdown waits for them.
    std::mutex busyMutex;
    std::condition_variable idle;
    int busy = 0;
    std::atomic<bool> closing{false};

    void begin() {
        std::lock_guard lock(busyMutex);
        ++busy;
    }
    void end() {
        std::lock_guard lock(busyMutex);
        if (--busy == 0) idle.notify_all();
    }

    Impl(const HttpLimits& l, Handler h, LongQueueOf p)
        : limits(l),
          handler(std::move(h)),
          takesLong(std::move(p)),
          longThreads(l.longThreads, l.longWaitingPerFlow, l.longRunningPerShare) {
        for (int i = 0; i < std::max(1, l.threads); ++i) {
            loops.push_back(std::make_unique<asio::io_context>(1));
            keepRunning.push_back(asio::make_work_guard(*loops.back()));
        }
        acceptor.emplace(*loops.front());
    }

    HttpResponse answer(const HttpRequest& request) {
        try {
            return handler(request);
        } catch (...) {
            // The handler reports its own failures; this only keeps the thread alive.
            return {500, "text/plain", "internal error"};
        }
    }

    // One open connection counted against its address; empty when over the bound.
    class Slot {
    public:
        Slot() = default;
        Slot(Impl* owner, std::string address) : owner_(owner), address_(std::move(address)) {}
        Slot(Slot&& o) noexcept : owner_(std::exchange(o.owner_, nullptr)), address_(std::move(o.address_)) {}
        Slot& operator=(Slot&&) = delete;
        ~Slot() {
            if (!owner_ || owner_->limits.connectionsPerAddress <= 0) return;
            std::lock_guard lock(owner_->addressMutex);
            if (--owner_->connections[address_] == 0) owner_->connections.erase(address_);
        }
        explicit operator bool() const { return owner_ != nullptr; }
        const std::string& address() const { return address_; }

    private:
        Impl* owner_ = nullptr;
        std::string address_;
    };

    Slot claim(std::string address) {
        if (limits.connectionsPerAddress > 0) {
            std::lock_guard lock(addressMutex);
            int& open = connections[address];
            if (open >= limits.connectionsPerAddress) return {};
            ++open;
        }
        return Slot(this, std::move(address));
    }

    void accept();
    template <class Stream>
    class Session;
};

template <class Stream>
class HttpServer::Impl::Session : public std::enable_shared_from_this<Session<Stream>> {
public:
    Session(Impl& server, Stream stream, Slot slot)
        : server_(server), stream_(std::move(stream)), slot_(std::move(slot)) {}

    void start() {
        if constexpr (std::is_same_v<Stream, PlainStream>) {
            // Answers are first tried with a send that must not wait (see send()).
            error_code ignored;
            tcp().socket().non_blocking(true, ignored);
        }
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            tcp().expires_after(seconds(server_.limits.headerTimeoutSeconds));
            stream_.async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](error_code ec) {
                if (!ec) self->readRequest();
            });
        } else {
            readRequest();
        }
    }

private:
    beast::tcp_stream& tcp() { return beast::get_lowest_layer(stream_); }

    void readRequest() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.limits.headerLimit));
        parser_->body_limit(server_.limits.bodyLimit);
        // A whole bound, not one per read: a client that sends a byte now and then is cut off all the same.
        const int wait =
            server_.limits.headerTimeoutSeconds + (served_ > 0 ? server_.limits.keepAliveTimeoutSeconds : 0);
        tcp().expires_after(seconds(wait));
        readHeader();
    }

    // The header is read up to its blank line before the parser sees it: the parser would
    // join folded lines without a word, and a proxy in front may read them otherwise.
    void readHeader() {
        auto data = buffer_.data();
        const std::string_view seen(static_cast<const char*>(data.data()), data.size());
        const auto end = seen.find("\r\n\r\n");
        if (end == std::string_view::npos) {
            if (seen.size() > server_.limits.headerLimit) return refuse(http::error::header_limit);
            stream_.async_read_some(buffer_.prepare(4096),
                                    [self = this->shared_from_this()](error_code ec, std::size_t n) {
                                        if (ec) return self->refuse(ec);
                                        self->buffer_.commit(n);
                                        self->readHeader();
                                    });
            return;
        }
        const std::string_view header = seen.substr(0, end + 4);
        if (hasFoldedLine(header)) return refuse(http::error::bad_value);
        error_code ec;
        const auto used = parser_->put(asio::buffer(header.data(), header.size()), ec);
        buffer_.consume(used);
        if (!ec && !parser_->is_header_done()) ec = http::error::bad_value;
        onHeader(ec);
    }

    static bool hasFoldedLine(std::string_view header) {
        for (auto at = header.find("\r\n"); at != std::string_view::npos && at + 2 < header.size();
             at = header.find("\r\n", at + 2))
            if (header[at + 2] == ' ' || header[at + 2] == '\t') return true;
        return false;
    }

    // What may carry a body in two ways, which a proxy in front may read the other way: a
    // Transfer-Encoding beside a Content-Length, or one whose last coding is not chunked.
    // 0 when the framing is sound, else the status to refuse with.
    static int framingProblem(const http::request_parser<http::string_body>::value_type& message) {
        std::string codings;
        const auto [first, last] = message.equal_range(http::field::transfer_encoding);
        for (auto f = first; f != last; ++f) {
            if (!codings.empty()) codings += ',';
            codings += text(f->value());
        }
        if (message.count(http::field::transfer_encoding) == 0) return 0;
        if (message.count(http::field::content_length) > 0) return 400;
        std::vector<std::string> list;
        for (std::size_t from = 0; from <= codings.size();) {
            auto comma = codings.find(',', from);
            if (comma == std::string::npos) comma = codings.size();
            auto item = codings.substr(from, comma - from);
            item.erase(0, item.find_first_not_of(" \t"));
            item.erase(item.find_last_not_of(" \t") + 1);
            for (auto& c : item) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!item.empty()) list.push_back(item);
            from = comma + 1;
        }
        if (list.empty() || list.back() != "chunked") return 400;
        // Codings under the chunks (gzip, say) are not read here.
        return list.size() == 1 ? 0 : 501;
    }

    void onHeader(error_code ec) {
        if (ec) return refuse(ec);
        if (int status = framingProblem(parser_->get()); status != 0) return refuse(status);
        // A small request's body came with its header: it is read from the buffer at once,
        // with no read to wait for and no timer to set.
        if (!parser_->is_done() && buffer_.size() > 0) {
            parser_->eager(true);
            const auto used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec == http::error::need_more) ec = {};
            if (ec) return refuse(ec);
        }
        if (parser_->is_done()) return onRequest({});
        tcp().expires_after(seconds(server_.limits.readTimeoutSeconds));
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](error_code read, std::size_t) { self->onRequest(read); });
    }

    // A request that cannot be read: answered when it is the client's fault, else the connection just ends.
    void refuse(error_code ec) {
        int status = 0;
        if (ec == http::error::body_limit)
            status = 413;
        else if (ec == http::error::header_limit)
            status = 431;
        else if (ec.category() == http::make_error_code(http::error::bad_target).category() &&
                 ec != http::error::end_of_stream && ec != http::error::partial_message)
            status = 400;
        if (status == 0) return close();
        refuse(status);
    }

    // The answer closes the connection: what follows on it cannot be told from the request.
    void refuse(int status) {
        engine::Log::warning("Server: a request from a client was refused -> " + std::to_string(status));
        HttpResponse answer{status, "text/plain",
                            status == 413   ? "request too large"
                            : status == 501 ? "transfer coding not supported"
                                            : "bad request"};
        write(std::move(answer), false);
    }

    void onRequest(error_code ec) {
        if (ec) return refuse(ec);
        server_.begin();
        answering_ = true;
        auto& message = parser_->get();
        HttpRequest request;
        request.method = text(message.method_string());
        head_ = message.method() == http::verb::head;
        auto raw = message.target();
        std::string_view target(raw.data(), raw.size());
        auto question = target.find('?');
        request.path = std::string(target.substr(0, question));
        if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
        request.authorization = text(message[http::field::authorization]);
        request.forwardedFor = text(message["X-Forwarded-For"]);
        request.idempotencyKey = text(message["Idempotency-Key"]);
        request.origin = text(message[http::field::origin]);
        request.ifNoneMatch = text(message[http::field::if_none_match]);
        request.acceptEncoding = text(message[http::field::accept_encoding]);
        request.peerAddress = slot_.address();
        request.body = std::move(message.body());
        const bool keepAlive =
            message.keep_alive() && ++served_ < server_.limits.keepAliveMaxCount && !server_.closing.load();
        if (queuedForLongThread(request, keepAlive)) return;
        write(server_.answer(request), keepAlive);
    }

    // A request that takes long waits in its flow for a long thread and is answered from there.
    // One whose flow is full is left here, marked so.
    bool queuedForLongThread(HttpRequest& request, bool keepAlive) {
        if (!server_.takesLong) return false;
        const auto queue = server_.takesLong(request);
        if (!queue) return false;
        auto held = std::make_shared<HttpRequest>(std::move(request));
        if (server_.longThreads.push(queue->flow, queue->share, [self = this->shared_from_this(), held, keepAlive] {
                auto answer = self->server_.answer(*held);
                asio::post(self->tcp().get_executor(), [self, answer = std::move(answer), keepAlive]() mutable {
                    self->write(std::move(answer), keepAlive);
                });
            }))
            return true;
        request = std::move(*held);
        request.longQueueFull = true;
        return false;
    }

    void write(HttpResponse answer, bool keepAlive) {
        if (answer.delay.count() <= 0) return send(std::move(answer), keepAlive);
        // Waiting is no work: a shutdown does not wait for it.
        if (std::exchange(answering_, false)) server_.end();
        auto timer = std::make_shared<asio::steady_timer>(tcp().get_executor(), answer.delay);
        answer.delay = {};
        timer->async_wait(
            [self = this->shared_from_this(), timer, answer = std::move(answer), keepAlive](error_code ec) mutable {
                if (!ec && !self->server_.closing.load()) self->send(std::move(answer), keepAlive);
            });
    }

    void send(HttpResponse answer, bool keepAlive) {
        writeAnswer(out_, answer, keepAlive, head_);
        std::size_t sent = 0;
        if constexpr (std::is_same_v<Stream, PlainStream>) {
            // Most answers fit the socket's buffer: sent at once, with no write to wait for and
            // no timer to set; what does not fit goes the way of a long answer.
            error_code ec;
            sent = tcp().socket().send(asio::buffer(out_), 0, ec);
            if (ec && ec != asio::error::would_block) return written(ec, keepAlive);
            if (sent == out_.size()) {
                if (buffer_.size() == 0) return written({}, keepAlive);
                // A request waits behind this one: answered from the loop, not deeper in this stack.
                return asio::post(tcp().get_executor(),
                                  [self = this->shared_from_this(), keepAlive] { self->written({}, keepAlive); });
            }
        }
        tcp().expires_after(seconds(server_.limits.readTimeoutSeconds));
        asio::async_write(
            stream_, asio::buffer(out_.data() + sent, out_.size() - sent),
            [self = this->shared_from_this(), keepAlive](error_code ec, std::size_t) { self->written(ec, keepAlive); });
    }

    void written(error_code ec, bool keepAlive) {
        if (std::exchange(answering_, false)) server_.end();
        if (out_.capacity() > kKeptAnswerBytes) std::string().swap(out_);  // a file of the web root, say
        if (ec) return;
        if (keepAlive && !server_.closing.load())
            readRequest();
        else
            close();
    }

    void close() {
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            tcp().expires_after(seconds(server_.limits.readTimeoutSeconds));
            stream_.async_shutdown([self = this->shared_from_this()](error_code) {});
        } else {
            error_code ignored;
            tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
        }
    }

    Impl& server_;
    Stream stream_;
    Slot slot_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string out_;  // the answer being written
    int served_ = 0;
    bool answering_ = false;  // counted in the server's busy requests
    bool head_ = false;       // the request being answered is a HEAD: its answer goes without a body
};

void HttpServer::Impl::accept() {
    auto& loop = *loops[nextLoop++ % loops.size()];
    acceptor->async_accept(loop, [this](error_code ec, tcp::socket socket) {
        if (!acceptor->is_open()) return;
        if (!ec) {
            error_code peerError;
            auto peer = socket.remote_endpoint(peerError);
            Slot slot = peerError ? Slot() : claim(peer.address().to_string());
            if (slot) {
                socket.set_option(tcp::no_delay(true), peerError);
                // The session lives on its socket's loop, which may be another thread's.
                auto executor = socket.get_executor();
                if (tls) {
                    auto session = std::make_shared<Session<TlsStream>>(*this, TlsStream(std::move(socket), *tls),
                                                                        std::move(slot));
                    asio::post(executor, [session] { session->start(); });
                } else {
                    auto session =
                        std::make_shared<Session<PlainStream>>(*this, PlainStream(std::move(socket)), std::move(slot));
                    asio::post(executor, [session] { session->start(); });
                }
            }
            // Over its address's bound, the connection closes unread as the socket goes out of scope.
        }
        accept();
    });
}

HttpServer::HttpServer(const HttpLimits& limits, Handler handler, LongQueueOf takesLong)
    : impl_(std::make_unique<Impl>(limits, std::move(handler), std::move(takesLong))) {}

HttpServer::~HttpServer() { stop(); }

bool HttpServer::useTls(const std::string& certFile, const std::string& keyFile, std::string& error) {
    try {
        asio::ssl::context context(asio::ssl::context::tls_server);
        context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                            asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                            asio::ssl::context::no_tlsv1_1);
        context.use_certificate_chain_file(certFile);
        context.use_private_key_file(keyFile, asio::ssl::context::pem);
        impl_->tls.emplace(std::move(context));
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

HttpServer::Bound HttpServer::bind(const std::string& host, int port) {
    error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) {
        tcp::resolver resolver(*impl_->loops.front());
        auto found = resolver.resolve(host, std::to_string(port), ec);
        if (ec) return {-1, "cannot find the address " + host + ": " + ec.message()};
        if (found.empty()) return {-1, "cannot find the address " + host};
        address = found.begin()->endpoint().address();
    }
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    auto& acceptor = *impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        Bound failed{-1, ec.message()};
        acceptor.close(ec);
        return failed;
    }
    return {acceptor.local_endpoint().port(), {}};
}

void HttpServer::start() {
    impl_->accept();
    for (auto& loop : impl_->loops) impl_->threads.emplace_back([l = loop.get()] { l->run(); });
}

void HttpServer::shutdown(std::chrono::milliseconds grace) {
    if (!impl_ || impl_->threads.empty()) return;
    impl_->closing = true;
    // The acceptor lives on the first loop: close it there.
    asio::post(*impl_->loops.front(), [impl = impl_.get()] {
        error_code ignored;
        impl->acceptor->close(ignored);
    });
    {
        std::unique_lock lock(impl_->busyMutex);
        impl_->idle.wait_for(lock, grace, [&] { return impl_->busy == 0; });
    }
    stop();
}

int HttpServer::longWaiting() const { return impl_ ? impl_->longThreads.waiting() : 0; }

void HttpServer::stop() {
    if (!impl_ || impl_->threads.empty()) return;
    for (auto& loop : impl_->loops) loop->stop();
    for (auto& t : impl_->threads) t.join();
    // Hashes queued are dropped (their requests were never answered); those running finish,
    // and what they did stays done, though their answers go nowhere now.
    impl_->longThreads.stop();
    // Every connection closes with the loop that owns it.
    impl_.reset();
}

}  // namespace backend
