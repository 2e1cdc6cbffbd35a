/*
 * Builds the pages for password resets and their results, and reads values out of submitted forms.
 * resetForm and resultPage write their own content and hand it to page(), which adds the title,
 * the style and a common set of headers. Their text arguments pass through escaped() on the way
 * into the HTML, while formValue undoes the form encoding of what comes in. The only lasting state
 * is the policy string, made on first use.
 */
#include "backend/mail_pages.h"

#include <sodium.h>

namespace backend {
namespace {

// The policy's hash covers these exact bytes, so page() must put them into the style element with
// nothing added, not even a line break, or the browser ignores the style. The text itself can
// change freely, as the hash is computed from it.
constexpr std::string_view kStyle =
    "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
    "background:#24466b;font:18px/1.45 system-ui,sans-serif;color:#1b2433}"
    "main{box-sizing:border-box;width:min(26rem,100% - 2rem);margin:1rem;padding:1.5rem 1.5rem 1.75rem;"
    "background:#fffdf7;border-radius:14px;box-shadow:0 6px 24px rgba(0,0,0,.3)}"
    "h1{margin:0 0 .75rem;font-size:1.45rem;color:#24466b}"
    "p{margin:.5rem 0}"
    "label{display:block;margin:1rem 0 .3rem;font-weight:600}"
    "input{box-sizing:border-box;width:100%;padding:.7rem;font:inherit;border:2px solid #8797ab;border-radius:8px}"
    "input:focus{outline:3px solid #f2a541;border-color:#24466b}"
    "button{margin-top:1.4rem;width:100%;padding:.8rem;font:inherit;font-weight:700;color:#1b2433;"
    "background:#f2a541;border:0;border-radius:8px;cursor:pointer}"
    "button:focus{outline:3px solid #24466b}"
    ".problem{padding:.6rem .8rem;background:#fde2e0;border-left:5px solid #b3261e;color:#6b1510}";

// The policy allows exactly the style above, by its hash, and forms sent back here.
const std::string& securityPolicy() {
    // Built on the first call; other threads that arrive meanwhile wait for it. The 32 digest
    // bytes give 44 base64 characters with padding, and the array has room for the closing zero as
    // well.
    static const std::string policy = [] {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(kStyle.data()), kStyle.size());
        char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
        return std::string("default-src 'none'; style-src 'sha256-") + base64 +
               "'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";
    }();
    return policy;
}

// Covers both quote characters, so the result fits element text and quoted attribute values alike.
// It reads the input once, so an ampersand it writes is not escaped again.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// `title` is escaped here but `content` goes in as HTML, so callers escape what they put into it.
// The reset form carries a token, hence no stored copy and no referrer.
HttpResponse page(int status, const std::string& title, const std::string& content) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Merge Road: " +
        escaped(title) + "</title><style>" + std::string(kStyle) + "</style></head>\n<body><main>" + "<h1>" +
        escaped(title) + "</h1>" + content + "</main></body></html>\n";
    return {status,
            "text/html; charset=utf-8",
            std::move(html),
            {{"Content-Security-Policy", securityPolicy()},
             {"Referrer-Policy", "no-referrer"},
             {"Cache-Control", "no-store"},
             {"X-Content-Type-Options", "nosniff"},
             {"X-Frame-Options", "DENY"}}};
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns "a%2Bb+c" into "a+b c": 2 * 16 + 11 = 43 is the plus sign. The result may hold any byte,
// zero included.
std::optional<std::string> decoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%') {
            // Two characters must follow the '%': "%4" fails, as 0 + 2 >= 2, while "%41" passes.
            if (i + 2 >= s.size()) return std::nullopt;
            const int high = hexValue(s[i + 1]), low = hexValue(s[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> formValue(std::string_view encoded, std::string_view key) {
    while (!encoded.empty()) {
        const auto amp = encoded.find('&');
        const auto pair = encoded.substr(0, amp);
        const auto eq = pair.find('=');
        // The first pair with this key decides, even when its value cannot be decoded. The key is
        // compared with the encoded name, so it must be one that encoding leaves unchanged.
        // "token=" gives an empty string, not nothing.
        if (eq != std::string_view::npos && pair.substr(0, eq) == key) return decoded(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        encoded.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

HttpResponse resetForm(const std::string& token, const std::string& problem) {
    std::string content;
    if (!problem.empty()) content += "<p class=\"problem\" role=\"alert\">" + escaped(problem) + "</p>";
    // The relative action resolves against the page's own address, so the form also works when
    // publicURL has a path. The hidden token goes back with the passwords. The length bounds act
    // in the browser only.
    content +=
        "<p>Type the new password for your Merge Road account twice.</p>"
        "<form method=\"post\" action=\"reset\">"
        "<input type=\"hidden\" name=\"token\" value=\"" +
        escaped(token) +
        "\">"
        "<label for=\"password\">New password</label>"
        "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"new-password\" minlength=\"6\" "
        "maxlength=\"1024\" required autofocus>"
        "<label for=\"c_password\">The new password again</label>"
        "<input id=\"c_password\" name=\"c_password\" type=\"password\" autocomplete=\"new-password\" minlength=\"6\" "
        "maxlength=\"1024\" required>"
        "<button id=\"btSetPassword\" type=\"submit\">Set the new password</button></form>";
    return page(problem.empty() ? 200 : 400, "New password", content);
}

HttpResponse resultPage(int status, const std::string& title, const std::string& message) {
    return page(status, title, "<p id=\"lblResult\">" + escaped(message) + "</p>");
}

}  // namespace backend
