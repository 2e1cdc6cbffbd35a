#include "backend/web_access.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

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
    if (ext == ".ttf") return "font/ttf";
    if (ext == ".webmanifest") return "application/manifest+json";
    return "application/octet-stream";
}

// A file of the web root for a request path, or nothing: plain names only, no
// ".." and no hidden files, so nothing outside the folder can be named.
std::optional<std::filesystem::path> fileFor(const std::filesystem::path& root, std::string path) {
    if (path == "/") path = "/mergeroad.html";
    // Past this check the name has at least one character, which the front() below relies on; an
    // empty path ends here.
    if (path.size() < 2 || path.front() != '/') return std::nullopt;
    const std::string name = path.substr(1);
    // Neither '/' nor '%' is in the set, so "/js/app.js" and percent-encoded names are refused:
    // the folder is served flat.
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
    if (!plain || name.front() == '.') return std::nullopt;
    return root / name;
}

// The content hash a name carries ("mergeroad.0123456789abcdef.wasm"), or empty.
std::string hashInName(const std::filesystem::path& file) {
    const std::string stem = file.stem().string();
    const auto dot = stem.rfind('.');
    const bool hashed = dot != std::string::npos && stem.size() - dot - 1 == 16 &&
                        std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(dot) + 1, stem.end(),
                                    [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    return hashed ? stem.substr(dot + 1) : std::string();
}

// A name carrying its content's hash never changes content: the browser keeps
// it for good. Anything else (the page that names them) is checked with the
// server on every visit.
std::string cacheControlOf(const std::filesystem::path& file) {
    return hashInName(file).empty() ? "no-cache" : "public, max-age=31536000, immutable";
}

// The build's text and code shrink well; the pictures are compressed already.
bool compressible(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    return ext == ".html" || ext == ".js" || ext == ".wasm" || ext == ".data" || ext == ".ttf";
}

// A strong validator: the name's content hash, or a hash of the bytes for the
// files named plainly, and the coding, since each coding is other bytes.
std::string etagOf(const std::filesystem::path& file, const std::string& bytes, const std::string& coding) {
    std::string tag = hashInName(file);
    if (tag.empty()) {
        std::uint64_t h = 14695981039346656037ull;  // 64-bit FNV-1a
        for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
        static const char* digits = "0123456789abcdef";
        for (int shift = 60; shift >= 0; shift -= 4) tag += digits[(h >> shift) & 15];
    }
    return "\"" + tag + (coding.empty() ? "" : "-" + coding) + "\"";
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Calls `each` with every item of a comma-separated header list, trimmed.
template <typename Each>
void forEachItem(std::string_view list, Each each) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        const auto item = trimmed(list.substr(0, comma));
        if (!item.empty()) each(item);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
}

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// How much the browser wants `coding` by its Accept-Encoding: the q of its own
// entry, else of "*", else 0. "q=0" is a refusal.
double weightOf(std::string_view acceptEncoding, std::string_view coding) {
    double own = -1, any = -1;
    forEachItem(acceptEncoding, [&](std::string_view item) {
        const auto semi = item.find(';');
        const auto name = trimmed(item.substr(0, semi));
        double q = 1;
        if (semi != std::string_view::npos) {
            auto params = trimmed(item.substr(semi + 1));
            if (params.size() > 2 && (params[0] == 'q' || params[0] == 'Q') && params[1] == '=')
                q = std::strtod(std::string(params.substr(2)).c_str(), nullptr);
        }
        if (sameLetters(name, coding)) own = q;
        if (name == "*") any = q;
    });
    return own >= 0 ? own : std::max(any, 0.0);
}

// Whether the browser's If-None-Match names this tag (weakly compared, as a GET does).
bool holds(std::string_view ifNoneMatch, const std::string& etag) {
    bool found = false;
    forEachItem(ifNoneMatch, [&](std::string_view item) {
        if (item.rfind("W/", 0) == 0) item.remove_prefix(2);
        if (item == "*" || item == etag) found = true;
    });
    return found;
}

// A precompressed copy counts only beside its file and no older than it: a file
// replaced without its copies must not be answered with the old content.
bool freshSibling(const std::filesystem::path& file, const std::string& sibling) {
    std::error_code ec, siblingEc;
    const auto original = std::filesystem::last_write_time(file, ec);
    const auto copy = std::filesystem::last_write_time(sibling, siblingEc);
    return !ec && !siblingEc && copy >= original;
}

// A file's answer: its best precompressed sibling the browser reads ("FILE.br"
// before "FILE.gz" at the same q), else the file itself.
std::optional<HttpResponse> fileAnswer(const std::filesystem::path& file, const HttpRequest& request) {
    std::string coding;
    std::optional<std::string> bytes;
    HttpResponse::Headers headers{{"Cache-Control", cacheControlOf(file)}};
    if (compressible(file)) {
        headers.emplace_back("Vary", "Accept-Encoding");
        double best = 0;
        for (const auto& [name, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
            const double q = weightOf(request.acceptEncoding, name);
            if (q <= best) continue;
            const std::string sibling = file.string() + suffix;
            if (!freshSibling(file, sibling)) continue;
            if (auto encoded = engine::readTextFile(sibling)) {
                best = q;
                coding = name;
                bytes = std::move(encoded);
            }
        }
    }
    if (!bytes) {
        coding.clear();
        bytes = engine::readTextFile(file);
    }
    if (!bytes) return std::nullopt;
    if (!coding.empty()) headers.emplace_back("Content-Encoding", coding);
    const std::string etag = etagOf(file, *bytes, coding);
    headers.emplace_back("ETag", etag);
    if (holds(request.ifNoneMatch, etag)) return HttpResponse{304, contentTypeOf(file), "", std::move(headers)};
    return HttpResponse{200, contentTypeOf(file), std::move(*bytes), std::move(headers)};
}

}  // namespace

bool isPageOrigin(const std::string& origin) {
    for (const char* scheme : {"https://", "http://"}) {
        const std::string prefix = scheme;
        if (origin.rfind(prefix, 0) != 0) continue;
        const std::string host = origin.substr(prefix.size());
        // After the scheme, "localhost:8080" passes and "localhost:8080/" fails on its slash,
        // which would not match a browser's Origin in withWebAccess's exact comparison.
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
        if (!isApi && (request.method == "GET" || request.method == "HEAD") && !web.webRoot.empty()) {
            if (auto file = fileFor(web.webRoot, request.path)) {
                if (auto answer = fileAnswer(*file, request)) return *answer;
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
