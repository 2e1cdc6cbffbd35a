#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "backend/http_server.h"
#include "backend/settings.h"
#include "backend/web_access.h"
#include "tests/support/temp_folder.h"

namespace {

// The server's HTTP layer on loopback with the page's folder and a stand-in
// for the API, as mergeroad-server sets them up with --web-root and pageOrigins.
struct WebServer {
    testsupport::TempFolder folder;
    std::unique_ptr<backend::HttpServer> server;
    int port = 0;

    explicit WebServer(std::vector<std::string> origins) {
        std::ofstream(folder / "mergeroad.wasm", std::ios::binary) << std::string("\0asm", 4);
        std::ofstream(folder / "mergeroad.html") << "<!doctype html>";
        std::ofstream(folder / "mergeroad.0123456789abcdef.js") << "var built;";
        std::ofstream(folder / "mergeroad.0123456789.js") << "var notHashed;";
        std::ofstream(folder / ".hidden") << "not for the page";
        auto api = [](const backend::HttpRequest& r) {
            if (r.path == "/api/savegame") return backend::HttpResponse{200, "application/json", R"({"success":true})"};
            return backend::HttpResponse{404, "text/plain", "not found"};
        };
        server = std::make_unique<backend::HttpServer>(
            backend::HttpLimits{}, backend::withWebAccess(api, {std::move(origins), folder.path()}));
        port = server->bind("127.0.0.1", 0).port;
        server->start();
    }
    httplib::Client client() const { return httplib::Client("127.0.0.1", port); }
};

TEST(WebAccess, PreflightsAndAnswersNameOnlyTheConfiguredOrigins) {
    WebServer web({"https://play.example.org", "http://127.0.0.1:9000"});
    auto http = web.client();
    struct Case {
        const char* origin;
        bool allowed;
    };
    for (auto c : {Case{"https://play.example.org", true}, Case{"http://127.0.0.1:9000", true},
                   Case{"https://evil.example.org", false}, Case{"https://play.example.org.evil.org", false},
                   Case{"http://play.example.org", false}, Case{"null", false}}) {
        auto pre = http.Options("/api/savegame", {{"Origin", c.origin},
                                                  {"Access-Control-Request-Method", "POST"},
                                                  {"Access-Control-Request-Headers", "authorization,content-type"}});
        ASSERT_TRUE(pre) << c.origin;
        EXPECT_EQ(pre->status, c.allowed ? 204 : 403) << c.origin;
        EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
        if (c.allowed) {
            EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Methods"), "GET, POST");
            const std::string headers = pre->get_header_value("Access-Control-Allow-Headers");
            for (const char* h : {"Content-Type", "Authorization", "Idempotency-Key"})
                EXPECT_NE(headers.find(h), std::string::npos) << h;
        }
        auto post = http.Post("/api/savegame", {{"Origin", c.origin}}, "{}", "application/json");
        ASSERT_TRUE(post) << c.origin;
        EXPECT_EQ(post->status, 200);  // the server answers; the browser decides whether the page may read it
        EXPECT_EQ(post->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
        EXPECT_EQ(post->get_header_value("Vary"), "Origin");
    }
    // A request that names no origin (no page on another origin) gets no permission.
    auto own = http.Post("/api/savegame", "{}", "application/json");
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->has_header("Access-Control-Allow-Origin"));
}

TEST(WebAccess, ServesThePageFolderWithTheWasmTypeAndNothingOutsideIt) {
    WebServer web({});
    auto http = web.client();
    auto wasm = http.Get("/mergeroad.wasm");
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->status, 200);
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");  // streaming compilation needs it
    EXPECT_EQ(wasm->body, std::string("\0asm", 4));
    auto page = http.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "<!doctype html>");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    for (const char* outside :
         {"/../settings.json", "/%2e%2e/etc/passwd", "/.hidden", "/sub/../mergeroad.html", "/missing.js"}) {
        auto r = http.Get(outside);
        ASSERT_TRUE(r) << outside;
        EXPECT_EQ(r->status, 404) << outside;
    }
    // Without origins there are no preflights to grant.
    auto pre = http.Options("/api/savegame", {{"Origin", "https://play.example.org"}});
    ASSERT_TRUE(pre);
    EXPECT_NE(pre->status, 204);
    EXPECT_FALSE(pre->has_header("Access-Control-Allow-Origin"));
}

TEST(WebAccess, FilesNamedByTheirContentAreKeptTheRestRevalidated) {
    WebServer web({});
    auto http = web.client();
    const struct {
        const char* path;
        const char* cacheControl;
    } cases[] = {
        {"/mergeroad.0123456789abcdef.js", "public, max-age=31536000, immutable"},
        {"/mergeroad.0123456789.js", "no-cache"},  // too short to be a content hash
        {"/mergeroad.wasm", "no-cache"},
        {"/", "no-cache"},  // the page names this build's files: always asked again
    };
    for (const auto& c : cases) {
        auto r = http.Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 200) << c.path;
        EXPECT_EQ(r->get_header_value("Cache-Control"), c.cacheControl) << c.path;
    }
}

void write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(WebAccess, HeadAnswersAsGetWithoutTheBody) {
    WebServer web({});
    write(web.folder / "mergeroad.html.br", "page in br");
    auto http = web.client();
    http.set_decompress(false);
    for (const char* path : {"/", "/mergeroad.wasm", "/mergeroad.0123456789abcdef.js"}) {
        for (const char* accept : {"identity", "br"}) {
            const httplib::Headers asked{{"Accept-Encoding", accept}};
            auto get = http.Get(path, asked);
            auto head = http.Head(path, asked);
            ASSERT_TRUE(get && head) << path;
            EXPECT_EQ(head->status, 200) << path;
            EXPECT_EQ(head->body, "") << path;
            EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(get->body.size())) << path << accept;
            for (const char* field : {"Content-Type", "ETag", "Cache-Control", "Vary", "Content-Encoding"})
                EXPECT_EQ(head->get_header_value(field), get->get_header_value(field)) << path << field;
        }
    }
    // The connection stays usable after a HEAD: nothing of a body was left on it.
    auto after = http.Get("/mergeroad.wasm");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->body, std::string("\0asm", 4));
}

TEST(WebAccess, AFileTheBrowserHoldsIsNotSentAgain) {
    WebServer web({});
    auto http = web.client();
    http.set_decompress(false);
    const httplib::Headers identity{{"Accept-Encoding", "identity"}};
    for (const char* path : {"/", "/mergeroad.wasm", "/mergeroad.0123456789abcdef.js"}) {
        auto first = http.Get(path, identity);
        ASSERT_TRUE(first) << path;
        const std::string etag = first->get_header_value("ETag");
        ASSERT_GE(etag.size(), 3u) << path;
        EXPECT_EQ(etag.front(), '"') << etag;  // strong: byte for byte the same file
        EXPECT_EQ(etag.back(), '"') << etag;
        const struct {
            std::string ifNoneMatch;
            int status;
        } cases[] = {{etag, 304}, {"W/" + etag, 304}, {"\"other\", " + etag, 304},
                     {"*", 304},  {"\"other\"", 200}, {etag.substr(0, etag.size() - 2) + "\"", 200}};
        for (const auto& c : cases) {
            auto again = http.Get(path, {{"Accept-Encoding", "identity"}, {"If-None-Match", c.ifNoneMatch}});
            ASSERT_TRUE(again) << path << c.ifNoneMatch;
            EXPECT_EQ(again->status, c.status) << path << " " << c.ifNoneMatch;
            EXPECT_EQ(again->body, c.status == 304 ? "" : first->body) << path << c.ifNoneMatch;
            EXPECT_EQ(again->get_header_value("ETag"), etag) << path;
            EXPECT_EQ(again->get_header_value("Cache-Control"), first->get_header_value("Cache-Control")) << path;
        }
    }
    // A file named plainly gets a new tag when its content changes: the old one is sent in full.
    auto before = http.Get("/", identity);
    ASSERT_TRUE(before);
    write(web.folder / "mergeroad.html", "<!doctype html><p>new build");
    auto changed =
        http.Get("/", {{"Accept-Encoding", "identity"}, {"If-None-Match", before->get_header_value("ETag")}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, "<!doctype html><p>new build");
    EXPECT_NE(changed->get_header_value("ETag"), before->get_header_value("ETag"));
}

TEST(WebAccess, ACopyOlderThanItsFileIsNotServed) {
    // A file replaced without its compressed copies (a hand-edited worker, a half-done upload) is sent as it is now.
    WebServer web({});
    write(web.folder / "sw.js", "new worker");
    write(web.folder / "sw.js.br", "old worker in br");
    write(web.folder / "sw.js.gz", "worker in gzip");
    const auto now = std::filesystem::last_write_time(web.folder / "sw.js");
    std::filesystem::last_write_time(web.folder / "sw.js.br", now - std::chrono::seconds(10));
    write(web.folder / "lonely.js.br", "a copy without its file");
    auto http = web.client();
    http.set_decompress(false);
    auto r = http.Get("/sw.js", {{"Accept-Encoding", "br, gzip"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "worker in gzip");
    EXPECT_EQ(r->get_header_value("Content-Encoding"), "gzip");
    std::filesystem::last_write_time(web.folder / "sw.js.gz", now - std::chrono::seconds(10));
    r = http.Get("/sw.js", {{"Accept-Encoding", "br, gzip"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "new worker");
    EXPECT_EQ(r->get_header_value("Content-Encoding"), "");
    r = http.Get("/lonely.js", {{"Accept-Encoding", "br"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
}

TEST(WebAccess, PicksThePrecompressedSiblingTheBrowserReads) {
    WebServer web({});
    write(web.folder / "mergeroad.html.br", "page in br");
    write(web.folder / "mergeroad.html.gz", "page in gzip");
    write(web.folder / "mergeroad.wasm.gz", "wasm in gzip");  // no .br: that coding is not on offer
    write(web.folder / "icon.png", "png");
    write(web.folder / "icon.png.gz", "png in gzip");  // pictures are served as they are
    auto http = web.client();
    http.set_decompress(false);
    const std::string page = "<!doctype html>", wasm("\0asm", 4);
    const struct {
        const char* path;
        const char* accept;
        std::string body;
        const char* coding;
    } cases[] = {
        {"/", "br, gzip", "page in br", "br"},
        {"/", "gzip, deflate, br", "page in br", "br"},  // br is smaller at the same weight
        {"/", "BR", "page in br", "br"},
        {"/", "*", "page in br", "br"},
        {"/", "gzip;q=1, br;q=0.5", "page in gzip", "gzip"},
        {"/", "br;q=0, gzip", "page in gzip", "gzip"},
        {"/", "*, br;q=0", "page in gzip", "gzip"},
        {"/", "br;q=0, gzip;q=0", page, ""},
        {"/", "identity", page, ""},
        {"/", "", page, ""},
        {"/mergeroad.wasm", "br, gzip", "wasm in gzip", "gzip"},
        {"/mergeroad.wasm", "br", wasm, ""},
        {"/icon.png", "br, gzip", "png", ""},
    };
    std::set<std::string> pageTags;
    for (const auto& c : cases) {
        auto r = http.Get(c.path, {{"Accept-Encoding", c.accept}});
        ASSERT_TRUE(r) << c.path << c.accept;
        EXPECT_EQ(r->status, 200) << c.path << " " << c.accept;
        EXPECT_EQ(r->body, c.body) << c.path << " " << c.accept;
        EXPECT_EQ(r->get_header_value("Content-Encoding"), c.coding) << c.path << " " << c.accept;
        const bool picture = std::string(c.path) == "/icon.png";
        EXPECT_EQ(r->get_header_value("Vary"), picture ? "" : "Accept-Encoding") << c.path << " " << c.accept;
        EXPECT_EQ(r->get_header_value("Content-Type"), picture     ? "image/png"
                                                       : c.path[1] ? "application/wasm"
                                                                   : "text/html; charset=utf-8")
            << c.path;
        if (std::string(c.path) == "/") pageTags.insert(r->get_header_value("ETag"));
    }
    EXPECT_EQ(pageTags.size(), 3u);  // each coding is other bytes: a cache must not mix them

    // The tag of one coding does not stand for another.
    auto br = http.Get("/", {{"Accept-Encoding", "br"}});
    ASSERT_TRUE(br);
    auto gz = http.Get("/", {{"Accept-Encoding", "gzip"}, {"If-None-Match", br->get_header_value("ETag")}});
    ASSERT_TRUE(gz);
    EXPECT_EQ(gz->status, 200);
    EXPECT_EQ(gz->body, "page in gzip");
    auto held = http.Get("/", {{"Accept-Encoding", "br"}, {"If-None-Match", br->get_header_value("ETag")}});
    ASSERT_TRUE(held);
    EXPECT_EQ(held->status, 304);
    EXPECT_EQ(held->get_header_value("Vary"), "Accept-Encoding");
    EXPECT_EQ(held->get_header_value("Content-Encoding"), "br");

    // Siblings open no way out of the folder.
    write(web.folder / ".hidden.gz", "hidden in gzip");
    for (const char* outside : {"/../settings.json", "/.hidden", "/sub/../mergeroad.html"}) {
        auto get = http.Get(outside, {{"Accept-Encoding", "br, gzip"}});
        auto head = http.Head(outside, {{"Accept-Encoding", "br, gzip"}});
        ASSERT_TRUE(get && head) << outside;
        EXPECT_EQ(get->status, 404) << outside;
        EXPECT_EQ(head->status, 404) << outside;
    }
}

TEST(WebAccess, PageOriginsMustBeBareOrigins) {
    for (const char* good : {"https://play.example.org", "http://127.0.0.1:9000", "https://[::1]:8443"})
        EXPECT_TRUE(backend::isPageOrigin(good)) << good;
    for (const char* bad : {"", "*", "play.example.org", "https://", "https://play.example.org/",
                            "https://play.example.org/game", "ftp://play.example.org", "https://user@play.example.org"})
        EXPECT_FALSE(backend::isPageOrigin(bad)) << bad;

    backend::BackendSettings settings;
    settings.pageOrigins = {"https://play.example.org"};
    EXPECT_EQ(settings.problem(), "");
    settings.pageOrigins.push_back("*");
    EXPECT_NE(settings.problem().find("pageOrigins"), std::string::npos) << settings.problem();
}

}  // namespace
