#pragma once
// The game in a browser talks to this server from a page: either a page on
// another origin that the settings allow (CORS), or the page served from
// this server's own origin (--web-root).
#include <filesystem>
#include <string>
#include <vector>

#include "backend/http_server.h"

namespace backend {

struct WebAccess {
    std::vector<std::string> pageOrigins;  // exact origins whose pages may call the API
    std::filesystem::path webRoot;         // the web build's folder served at "/"; empty: none
};

// "http(s)://host[:port]" and nothing more: the form browsers send in Origin.
bool isPageOrigin(const std::string& origin);

// The API's handler with the browser's side around it: preflights of "/api/"
// answered for the allowed origins only (403 for others), their answers
// marked readable by those pages, and the files of the web root for other
// GET and HEAD paths ("/" is the game's page): each with an ETag (304 when the
// browser holds it), and the html, js, wasm and data files as their "FILE.br"
// or "FILE.gz" sibling when the browser reads that coding and it exists.
HttpServer::Handler withWebAccess(HttpServer::Handler api, WebAccess access);

}  // namespace backend
