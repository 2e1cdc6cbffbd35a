#include "engine/core/json_record.h"

#include "engine/core/number_text.h"

namespace engine::json {

void appendString(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (unsigned char c : s) {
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
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// JSON has no NaN or infinity; such a value is written as 0 rather than
// producing a text no reader accepts.
// A negative zero is written as 0: JSON readers take "-0" for the integer 0.
void appendFloat(std::string& out, float f) { out += shortestText(std::isfinite(f) && f != 0 ? f : 0.0f); }

void appendDouble(std::string& out, double d) { out += shortestText(std::isfinite(d) ? d : 0.0); }

nlohmann::json parse(std::string_view text) { return nlohmann::json::parse(text, nullptr, false); }

}  // namespace engine::json
