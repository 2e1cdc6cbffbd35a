#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <memory>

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
        port = server->bind("127.0.0.1", 0);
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
