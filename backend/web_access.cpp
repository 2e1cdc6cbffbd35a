#include "backend/web_access.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/core/files.h"

namespace backend {
namespace {

std::string contentTypeOf(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js") return "text/javascript";
    if (ext == ".wasm") return "application/wasm";  // browsers compile it while it streams in only with this type
    if (ext == ".png") return "image/png";
    if (ext == ".ico") return "image/x-icon";
    if (ext == ".webmanifest") return "application/manifest+json";
    return "application/octet-stream";
}

// A file of the web root for a request path, or nothing: plain names only, no
// ".." and no hidden files, so nothing outside the folder can be named.
std::optional<std::filesystem::path> fileFor(const std::filesystem::path& root, std::string path) {
    if (path == "/") path = "/mergeroad.html";
    if (path.size() < 2 || path.front() != '/') return std::nullopt;
    const std::string name = path.substr(1);
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
    if (!plain || name.front() == '.') return std::nullopt;
    return root / name;
}

// A name carrying its content's hash ("mergeroad.0123456789abcdef.wasm")
// never changes content: the browser keeps it for good. Anything else (the
// page that names them) is checked with the server on every visit.
std::string cacheControlOf(const std::filesystem::path& file) {
    const std::string stem = file.stem().string();
    const auto dot = stem.rfind('.');
    const bool hashed = dot != std::string::npos && stem.size() - dot - 1 == 16 &&
                        std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(dot) + 1, stem.end(),
                                    [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    return hashed ? "public, max-age=31536000, immutable" : "no-cache";
}

}  // namespace

bool isPageOrigin(const std::string& origin) {
    for (const char* scheme : {"https://", "http://"}) {
        const std::string prefix = scheme;
        if (origin.rfind(prefix, 0) != 0) continue;
        const std::string host = origin.substr(prefix.size());
        return !host.empty() && host.find_first_of("/?#@ \t\r\n") == std::string::npos;
    }
    return false;
}

HttpServer::Handler withWebAccess(HttpServer::Handler api, WebAccess access) {
    auto shared = std::make_shared<const WebAccess>(std::move(access));
    return [api = std::move(api), shared](const HttpRequest& request) {
        const WebAccess& web = *shared;
        const bool isApi = request.path.rfind("/api/", 0) == 0;
        const bool allowed = !request.origin.empty() && std::find(web.pageOrigins.begin(), web.pageOrigins.end(),
                                                                  request.origin) != web.pageOrigins.end();
        if (isApi && request.method == "OPTIONS") {
            if (!allowed) return HttpResponse{403, "text/plain", "origin not allowed"};
            return HttpResponse{204,
                                "text/plain",
                                "",
                                {{"Access-Control-Allow-Origin", request.origin},
                                 {"Access-Control-Allow-Methods", "GET, POST"},
                                 {"Access-Control-Allow-Headers", "Content-Type, Authorization, Idempotency-Key"},
                                 {"Access-Control-Max-Age", "600"},
                                 {"Vary", "Origin"}}};
        }
        if (!isApi && request.method == "GET" && !web.webRoot.empty()) {
            if (auto file = fileFor(web.webRoot, request.path)) {
                if (auto bytes = engine::readTextFile(*file))
                    return HttpResponse{200, contentTypeOf(*file), *bytes, {{"Cache-Control", cacheControlOf(*file)}}};
            }
        }
        HttpResponse answer = api(request);
        if (isApi && !web.pageOrigins.empty()) {
            answer.headers.emplace_back("Vary", "Origin");
            if (allowed) answer.headers.emplace_back("Access-Control-Allow-Origin", request.origin);
        }
        return answer;
    };
}

}  // namespace backend
