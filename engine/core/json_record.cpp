#include "engine/core/json_record.h"

#include <cstdlib>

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

namespace {

// A reader for the JSON this game and its server write: ASCII text, the short escapes,
// integers that fit 64 bits. It builds the value nlohmann's parser would, several times
// faster; whatever else it meets (UTF-8, \u escapes, deep nesting, any error) it leaves
// to that parser, which then decides alone.
class QuickReader {
public:
    explicit QuickReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool read(nlohmann::json& out) {
        space();
        if (!value(out, 0)) return false;
        space();
        return p_ == end_;
    }

private:
    static constexpr int kMaxDepth = 64;

    static bool digit(char c) { return c >= '0' && c <= '9'; }
    bool at(char c) const { return p_ != end_ && *p_ == c; }
    void space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool word(std::string_view w) {
        if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
        p_ += w.size();
        return true;
    }

    bool value(nlohmann::json& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
                return object(out, depth + 1);
            case '[':
                return array(out, depth + 1);
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't':
                out = true;
                return word("true");
            case 'f':
                out = false;
                return word("false");
            case 'n':
                out = nullptr;
                return word("null");
            default:
                return number(out);
        }
    }

    // The items of an object or an array, up to its closing bracket: `item` reads one.
    template <class Item>
    bool items(char close, Item item) {
        ++p_;
        space();
        if (at(close)) return ++p_, true;
        while (true) {
            space();
            if (!item()) return false;
            space();
            if (!at(',')) break;
            ++p_;
        }
        if (!at(close)) return false;
        return ++p_, true;
    }

    bool object(nlohmann::json& out, int depth) {
        if (depth > kMaxDepth) return false;
        out = nlohmann::json::object();
        return items('}', [&] {
            std::string key;
            if (!at('"') || !string(key)) return false;
            space();
            if (!at(':')) return false;
            ++p_;
            space();
            // A key named again replaces its first value, as with the parser.
            return value(out[std::move(key)], depth);
        });
    }

    bool array(nlohmann::json& out, int depth) {
        if (depth > kMaxDepth) return false;
        out = nlohmann::json::array();
        auto& list = out.get_ref<nlohmann::json::array_t&>();
        return items(']', [&] { return value(list.emplace_back(), depth); });
    }

    bool string(std::string& out) {
        const char* plain = ++p_;
        for (; p_ != end_; ++p_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(plain, p_);
                ++p_;
                return true;
            }
            if (c < 0x20 || c >= 0x80) return false;
            if (c != '\\') continue;
            out.append(plain, p_);
            if (++p_ == end_) return false;
            switch (*p_) {
                case '"':
                case '\\':
                case '/':
                    out += *p_;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                default:
                    return false;
            }
            plain = p_ + 1;
        }
        return false;
    }

    bool number(nlohmann::json& out) {
        const char* start = p_;
        const bool negative = at('-');
        if (negative) ++p_;
        if (!at('0') && !(p_ != end_ && digit(*p_))) return false;
        if (at('0'))
            ++p_;
        else
            while (p_ != end_ && digit(*p_)) ++p_;
        bool integer = true;
        auto digits = [&] {
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_)) ++p_;
            return true;
        };
        if (at('.')) {
            integer = false;
            ++p_;
            if (!digits()) return false;
        }
        if (at('e') || at('E')) {
            integer = false;
            ++p_;
            if (at('+') || at('-')) ++p_;
            if (!digits()) return false;
        }
        if (integer) {
            // Up to 18 digits fit either kind; longer ones are the parser's to weigh.
            if (p_ - start - (negative ? 1 : 0) > 18) return false;
            std::uint64_t v = 0;
            for (const char* d = start + (negative ? 1 : 0); d != p_; ++d)
                v = v * 10 + static_cast<std::uint64_t>(*d - '0');
            if (negative)
                out = -static_cast<std::int64_t>(v);
            else
                out = v;
            return true;
        }
        // The parser's own conversion; it refuses what overflows, and so does this.
        const std::string token(start, p_);
        char* used = nullptr;
        const double d = std::strtod(token.c_str(), &used);
        if (used != token.c_str() + token.size() || !std::isfinite(d)) return false;
        out = d;
        return true;
    }

    const char* p_;
    const char* end_;
};

}  // namespace

nlohmann::json parse(std::string_view text) {
    nlohmann::json quick;
    if (QuickReader(text).read(quick)) return quick;
    return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace engine::json
