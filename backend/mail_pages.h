#pragma once
// The pages that mailed links open, served by the game server itself: plain
// HTML forms that need no script, under a Content-Security-Policy that lets
// nothing in but their own style sheet, never cached, and sending no Referer
// (their address holds the token).
#include <optional>
#include <string>
#include <string_view>

#include "backend/http_server.h"

namespace backend {

// The value of `key` in a query or a form's body (application/x-www-form-urlencoded),
// decoded; nothing when it is absent or not validly encoded.
std::optional<std::string> formValue(std::string_view encoded, std::string_view key);

// The form that sets a new password, with `problem` (when not empty) above it.
HttpResponse resetForm(const std::string& token, const std::string& problem = {});
// A page that only tells `message` under `title`.
HttpResponse resultPage(int status, const std::string& title, const std::string& message);

}  // namespace backend
