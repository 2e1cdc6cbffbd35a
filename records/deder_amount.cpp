/*
 * Checks the text character by character before converting it, so strtod never meets a sign, an
 * exponent or a space.
 */
#include "records/deder_amount.h"

#include <cmath>
#include <cstdlib>
#include <string>

std::optional<double> readDEderAmount(std::string_view text) {
    if (text.empty() || text.size() > 32) return std::nullopt;
    bool dot = false, digits = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !dot && digits && i + 1 < text.size()) {
            dot = true;
        } else {
            return std::nullopt;
        }
    }
    // Copied into a string because strtod needs a terminating null, which a string_view does not
    // promise.
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}
