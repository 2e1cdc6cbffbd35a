#include "engine/core/json_record.h"

#include "engine/core/number_text.h"

namespace engine::json {

void appendString(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    // Runs of characters that need no escape are copied whole: a saved game is mostly such runs.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
        }
    }
    out.append(s.data() + plain, s.size() - plain);
    out += '"';
}

// JSON has no NaN or infinity; such a value is written as 0 rather than
// producing a text no reader accepts.
// A negative zero is written as 0: JSON readers take "-0" for the integer 0.
void appendFloat(std::string& out, float f) { out += shortestText(std::isfinite(f) && f != 0 ? f : 0.0f); }

void appendDouble(std::string& out, double d) { out += shortestText(std::isfinite(d) ? d : 0.0); }

nlohmann::json parse(std::string_view text) { return nlohmann::json::parse(text, nullptr, false); }

}  // namespace engine::json
