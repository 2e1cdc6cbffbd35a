/*
 * Decides whether a request may go out and holds the client parts that do not depend on the
 * transport. whyRefused checks the method, then the address through isSecureOrLoopback, which
 * rests on schemeAndHost. The tape functions frame a request: tapeSend numbers it and, while
 * replaying, supplies its answer, and tapeAnswered reports an answer under the same number. attach
 * ties poll to a world's frames, whose count tapeDue compares with the frame an answer is due in.
 */
#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <limits>

#include "engine/core/world.h"
#include "engine/http/http_client.h"

// What the desktop and the browser clients share. Both check addresses alike,
// so this reads URLs itself instead of asking a transport library.
namespace engine::http {
namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isLoopbackHost(std::string host) {
    if (host == "localhost") return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    unsigned char addr[16];
    if (inet_pton(AF_INET, host.c_str(), addr) == 1) return addr[0] == 127;
    if (inet_pton(AF_INET6, host.c_str(), addr) == 1) {
        static const unsigned char one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        return std::equal(addr, addr + 16, one);
    }
    return false;
}

// The scheme and host of an address, lower-case; empty texts when it does not parse.
std::pair<std::string, std::string> schemeAndHost(const std::string& url) {
    const auto colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return {};
    const std::string scheme = lower(url.substr(0, colon));
    if (!std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        }))
        return {};
    std::string authority = url.substr(colon + 3, url.find_first_of("/?#", colon + 3) - (colon + 3));
    if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string host;
    // An IPv6 address has colons of its own, so it is cut at the bracket and not at the port's
    // colon.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) return {};
        host = authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty() || host.find_first_of(" \t\r\n") != std::string::npos) return {};
    return {scheme, lower(host)};
}

}  // namespace

bool isSecureOrLoopback(const std::string& url) {
    auto [scheme, host] = schemeAndHost(url);
    return scheme == "https" || (scheme == "http" && isLoopbackHost(host));
}

}  // namespace engine::http

namespace engine::http {

std::string whyRefused(const Request& request, const Settings& settings) {
    if (request.method != "GET" && request.method != "POST") return "only GET and POST are supported";
    if (settings.plainHttpOnlyOnLoopback && !isSecureOrLoopback(request.url))
        return "the address must be https:// (plain http:// only for a loopback host)";
    return "";
}

Client::Id Client::send(Request request, Component::LifeToken owner, Completion completion) {
    return send(std::move(request), [owner, completion = std::move(completion)](const Response& r) {
        if (owner.alive()) completion(r);
    });
}

void Client::attach(World& world) {
    // Drops the hook of an earlier attach, so that two worlds never poll the same client.
    detach();
    world_ = &world;
    hook_ = world.addHook(Phase::Http, [this](World&) { poll(); });
}

void Client::detach() {
    if (world_) world_->removeHook(hook_);
    world_ = nullptr;
    hook_ = 0;
}

Client::Taped Client::tapeSend(const Request& request) {
    Taped taped;
    // Counts without a tape too, and for requests that are then refused, as both transports call
    // this before whyRefused.
    taped.number = ++sent_;
    if (!tape_) return taped;
    tape_->sent(taped.number, request);
    if (!tape_->replaying()) return taped;
    taped.replayed = true;
    if (auto answer = tape_->replay(taped.number, request)) {
        taped.answer = std::move(answer->response);
        taped.dueFrame = answer->frame;
    } else {
        taped.dueFrame = std::numeric_limits<std::uint64_t>::max();
    }
    return taped;
}

bool Client::tapeDue(std::uint64_t dueFrame) const { return !world_ || world_->frameCount() >= dueFrame; }

void Client::tapeAnswered(std::uint64_t number, const Response& response) {
    if (tape_) tape_->answered(number, response);
}

}  // namespace engine::http
