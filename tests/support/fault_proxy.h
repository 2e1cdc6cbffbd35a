#pragma once
// A loopback HTTP proxy in front of a real server, for network faults the
// server itself never makes: it can go down (connections refused, open ones
// reset) and come back on the same port, and it can reset a connection after
// the server has read and answered a request, so that the client never sees
// the answer.
#include <memory>
#include <string>

namespace testsupport {

class FaultProxy {
public:
    // Forwards to "http://127.0.0.1:<upstreamPort>"; listening when it returns.
    explicit FaultProxy(int upstreamPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    std::string baseUrl() const;  // "http://127.0.0.1:<port>/"

    // Down: the port refuses connections and open ones are reset. Up again on the same port.
    void setDown(bool down);
    // The next `count` requests for `path` reach the server, then the client's
    // connection is reset instead of getting the answer.
    void resetAfterForwarding(const std::string& path, int count = 1);
    // The resets still waiting for `path` are dropped. (The client sends a request
    // again when a connection it reused is reset, so a test that means to lose one
    // answer asks for several resets and cancels the rest.)
    void cancelResets(const std::string& path);
    // The next `count` requests for `path` reach the server, and the client
    // gets `status` with `body` (as text/html) in place of the server's answer:
    // a captive portal's page, a proxy's "Bad gateway", an empty or cut body.
    void replaceAnswers(const std::string& path, int status, const std::string& body, int count = 1);
    // While on, requests for `path` reach the server but their answers are
    // held back (a hung server, as the client sees it) until it is turned off.
    void holdAnswers(const std::string& path, bool hold = true);
    // While on, requests for `path` never reach the server: their connection is reset.
    void dropRequests(const std::string& path, bool drop = true);
    // Requests for `path` forwarded to the server so far.
    int forwarded(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
