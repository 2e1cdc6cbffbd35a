/*
 * Relays HTTP requests from loopback clients to a local server and spoils the exchange in the ways
 * a test asks for. One thread accepts connections and starts a thread for each; that thread reads
 * a request, sends it upstream, applies the rules set for its path, then writes an answer or
 * resets the connection. Test calls change the rules under a mutex, so they also reach connections
 * already open. Going down bumps a generation number, by which a connection's thread learns that
 * it is out of date. Waits on the client's socket and for held answers are short polls, so that
 * stopping is noticed soon.
 */
#include "tests/support/fault_proxy.h"

#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testsupport {

// Shared by the test's thread, the acceptor and the connection threads. The atomics can be read
// without the lock; once the acceptor runs, listenFd and the per-path maps are touched under it.
struct FaultProxy::Impl {
    int upstreamPort = 0;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<bool> down{false};
    std::atomic<int> generation{0};  // bumped when going down: older connections end
    mutable std::mutex mutex;
    int listenFd = -1;
    // While down the port stays bound without listening: connections are refused
    // and no other process on this machine can be given the port meanwhile.
    int holdFd = -1;
    std::map<std::string, int> resets;
    struct Replacement {
        int status;
        std::string body;
        int count;
    };
    std::map<std::string, Replacement> replacements;
    std::map<std::string, int> forwarded;
    std::map<std::string, bool> dropped;
    std::map<std::string, bool> held;
    std::thread acceptor;
    std::vector<std::thread> connections;

    // A socket bound to `port` (any free one at first).
    int bindPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Shared with the listener and its connections, so the port can be held before it is let go.
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("fault proxy: cannot bind its port");
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        // Port 0 lets the kernel choose at the first call. Storing its choice makes later calls
        // ask for the same port, so baseUrl() stays valid across going down and up.
        port = ntohs(addr.sin_port);
        return fd;
    }
    void openListener() {
        listenFd = bindPort();
        if (::listen(listenFd, 16) != 0) throw std::runtime_error("fault proxy: cannot listen");
        // The holding socket goes only after the new listener is listening, so the port is never
        // without an owner.
        if (holdFd >= 0) ::close(holdFd);
        holdFd = -1;
    }
    void closeListener() {
        // Bound before the listener closes: the other order would leave a moment in which the port
        // is free.
        holdFd = bindPort();
        ::close(listenFd);
        listenFd = -1;
    }

    void acceptLoop() {
        while (!stopping) {
            int fd = -1;
            {
                // Only the copy is made under the lock. Polling happens outside it, so a test's
                // calls need not wait for the poll to end.
                std::lock_guard lock(mutex);
                fd = listenFd;
            }
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            std::lock_guard lock(mutex);
            // setDown() may have closed the listener between the poll and this lock.
            if (listenFd < 0) continue;
            const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // The generation is read under the lock that setDown() holds while bumping it, so a
            // connection accepted before going down carries the old number and ends.
            connections.emplace_back([this, client, gen = generation.load()] { serve(client, gen); });
        }
    }

    static void reset(int fd) {
        // Lingering for zero seconds makes close() send a reset instead of an orderly end, so the
        // client sees a network error.
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
    }

    // Reads one request: false when the connection ended or the proxy goes down.
    bool readRequest(int fd, int gen, std::string& buffer, std::string& head, std::string& body) {
        auto alive = [&] { return !stopping && generation == gen; };
        std::size_t end;
        // The buffer outlives the call: bytes that arrived beyond one request stay in it and begin
        // the next one.
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!receive(fd, buffer, alive)) return false;
        }
        head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        std::size_t length = 0;
        // The first search skips the request line, as header lines start after a line break.
        // Without a Content-Length the length stays 0 and the body is empty.
        for (std::size_t pos = 0; (pos = head.find("\r\n", pos)) != std::string::npos;) {
            pos += 2;
            const auto colon = head.find(':', pos);
            if (colon == std::string::npos) break;
            std::string name = head.substr(pos, colon - pos);
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name == "content-length") length = std::stoul(head.substr(colon + 1));
        }
        while (buffer.size() < length)
            if (!receive(fd, buffer, alive)) return false;
        body = buffer.substr(0, length);
        buffer.erase(0, length);
        return true;
    }

    template <class Alive>
    static bool receive(int fd, std::string& buffer, Alive alive) {
        while (alive()) {
            pollfd p{fd, POLLIN, 0};
            // A timeout of 20 ms only leads back to the alive() check; an error or the client's
            // orderly close (recv gives 0) ends the connection.
            const int ready = ::poll(&p, 1, 20);
            if (ready == 0) continue;
            char chunk[8192];
            const ssize_t n = ready > 0 ? ::recv(fd, chunk, sizeof chunk, 0) : -1;
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    }

    void serve(int fd, int gen) {
        // One upstream client per client connection, kept alive across its requests.
        httplib::Client upstream("127.0.0.1", upstreamPort);
        upstream.set_keep_alive(true);
        std::string buffer, head, body;
        while (readRequest(fd, gen, buffer, head, body)) {
            const auto lineEnd = head.find("\r\n");
            const std::string line = head.substr(0, lineEnd);
            // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6
            // characters "/a?x=1" and the path "/a". The server gets the target with its query,
            // while rules and counts go by the path alone.
            const auto sp1 = line.find(' '), sp2 = line.rfind(' ');
            const std::string method = line.substr(0, sp1);
            const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
            const std::string path = target.substr(0, target.find('?'));
            httplib::Headers headers;
            for (std::size_t pos = lineEnd; pos != std::string::npos && pos < head.size();) {
                pos += 2;
                const auto next = head.find("\r\n", pos);
                const std::string h = head.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
                pos = next;
                const auto colon = h.find(':');
                if (colon == std::string::npos) continue;
                std::string name = h.substr(0, colon), value = h.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                std::string lower = name;
                for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // These are left to the upstream client, which writes its own for the new
                // connection and body; the content type is passed to Post() separately.
                if (lower == "host" || lower == "content-length" || lower == "connection" || lower == "content-type")
                    continue;
                headers.emplace(name, value);
            }
            {
                std::lock_guard lock(mutex);
                // Checked before forwarding, so a dropped request is not counted; the break leads
                // to the reset at the end.
                if (dropped[path]) break;
            }
            std::string contentType = "application/json";
            httplib::Result result =
                method == "POST" ? upstream.Post(target, headers, body, contentType) : upstream.Get(target, headers);
            bool resetNow = false;
            std::optional<Replacement> replaced;
            {
                // Both rules are decided here, after the upstream call and before any hold. A
                // request can use up one of each: with one reset and one replacement waiting, both
                // counts fall to 0 and the reset wins below. cancelResets() no longer helps a
                // request that has passed this point.
                std::lock_guard lock(mutex);
                ++forwarded[path];
                if (auto it = resets.find(path); it != resets.end() && it->second > 0) {
                    --it->second;
                    resetNow = true;
                }
                if (auto it = replacements.find(path); it != replacements.end() && it->second.count > 0) {
                    --it->second.count;
                    replaced = it->second;
                }
            }
            // The lock is taken anew for each look, so holdAnswers() can turn the hold off. Going
            // down or stopping ends the wait too; otherwise the destructor would wait forever for
            // a held request.
            while (!stopping && generation == gen) {
                {
                    std::lock_guard lock(mutex);
                    if (!held[path]) break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // A failed upstream call also shows as a reset, since there is no answer to pass on.
            if (resetNow || !result || generation != gen || stopping) {
                reset(fd);
                return;
            }
            const int status = replaced ? replaced->status : result->status;
            const std::string& text = replaced ? replaced->body : result->body;
            const std::string type = replaced ? "text/html" : result->get_header_value("Content-Type");
            // Only the status, content type and body are carried over from the server. The length
            // is computed from the text actually sent, so the client can find the end of a
            // replaced or empty body on a connection that stays open.
            std::string answer = "HTTP/1.1 " + std::to_string(status) + " Answer\r\nContent-Type: " + type +
                                 "\r\nContent-Length: " + std::to_string(text.size()) +
                                 "\r\nConnection: keep-alive\r\n\r\n" + text;
            for (std::size_t sent = 0; sent < answer.size();) {
                // send() may take only part of the answer, hence the loop. MSG_NOSIGNAL turns a
                // client that has gone away into an error return instead of a SIGPIPE that would
                // end the test process.
                const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
        }
        reset(fd);
    }
};

FaultProxy::FaultProxy(int upstreamPort) : impl_(std::make_unique<Impl>()) {
    impl_->upstreamPort = upstreamPort;
    // The listener is opened before the acceptor starts, so no lock is needed yet and clients can
    // connect as soon as the constructor returns.
    impl_->openListener();
    impl_->acceptor = std::thread([this] { impl_->acceptLoop(); });
}

FaultProxy::~FaultProxy() {
    impl_->stopping = true;
    // The acceptor is joined first: after that, nothing adds to the connections while they are
    // joined, and nothing polls the listener when it is closed.
    impl_->acceptor.join();
    for (auto& t : impl_->connections) t.join();
    if (impl_->listenFd >= 0) ::close(impl_->listenFd);
    if (impl_->holdFd >= 0) ::close(impl_->holdFd);
}

std::string FaultProxy::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/"; }

void FaultProxy::setDown(bool down) {
    std::lock_guard lock(impl_->mutex);
    // A repeated call must do nothing, as opening or closing twice would lose track of a socket.
    if (down == impl_->down) return;
    impl_->down = down;
    if (down) {
        // Bumped only on the way down. A connection of generation 0 ends when this becomes 1;
        // those accepted after coming up again carry 1 and live on.
        ++impl_->generation;
        impl_->closeListener();
    } else {
        impl_->openListener();
    }
}

void FaultProxy::resetAfterForwarding(const std::string& path, int count) {
    std::lock_guard lock(impl_->mutex);
    // Counts add up: asking for 2 and then 1 leaves 3 resets waiting.
    impl_->resets[path] += count;
}

void FaultProxy::cancelResets(const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    impl_->resets.erase(path);
}

void FaultProxy::replaceAnswers(const std::string& path, int status, const std::string& body, int count) {
    std::lock_guard lock(impl_->mutex);
    // Unlike resets, a new call takes the place of what was left: 3 waiting and then a call for 1
    // leaves 1.
    impl_->replacements[path] = {status, body, count};
}

void FaultProxy::holdAnswers(const std::string& path, bool hold) {
    std::lock_guard lock(impl_->mutex);
    impl_->held[path] = hold;
}

void FaultProxy::dropRequests(const std::string& path, bool drop) {
    std::lock_guard lock(impl_->mutex);
    impl_->dropped[path] = drop;
}

int FaultProxy::forwarded(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->forwarded.find(path);
    return it == impl_->forwarded.end() ? 0 : it->second;
}

}  // namespace testsupport
