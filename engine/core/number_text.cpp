#include "engine/core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

// The C library's printf and strtod are correctly rounded on every platform we
// build for, and the game never changes the C locale, so they give the digits.
namespace engine {
namespace {

std::string_view withoutBlanks(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

template <class Int>
bool readInteger(std::string_view text, Int& out) {
    text = withoutBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    Int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

float readBack(const char* s, float) { return std::strtof(s, nullptr); }
double readBack(const char* s, double) { return std::strtod(s, nullptr); }

struct Digits {
    std::string digits;  // no trailing zeros, at least one digit
    int exponent = 0;    // of the first digit
};

// The fewest significant digits that read back to `a` (> 0). At each length the
// correctly rounded digits are tried first; next to a power of two the gap
// below is half the gap above, so the neighbour one unit away may read back
// where the nearest does not.
template <class T>
Digits shortestDigits(T a) {
    constexpr int kMaxDigits = std::numeric_limits<T>::max_digits10;
    Digits d;
    char buf[48];
    for (int p = 1; p <= kMaxDigits; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(a));
        const char* e = std::strchr(buf, 'e');
        d.exponent = std::atoi(e + 1);
        d.digits.clear();
        for (const char* c = buf; c < e; ++c)
            if (*c != '.') d.digits += *c;
        if (readBack(buf, a) == a || p == kMaxDigits) break;
        const unsigned long long n = std::stoull(d.digits);
        bool found = false;
        for (unsigned long long candidate : {n + 1, n - 1}) {
            char text[48];
            std::snprintf(text, sizeof text, "%llue%d", candidate, d.exponent - p + 1);
            if (readBack(text, a) == a) {
                d.digits = std::to_string(candidate);
                d.exponent = d.exponent - p + static_cast<int>(d.digits.size());
                found = true;
                break;
            }
        }
        if (found) break;
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

template <class T>
std::string shortest(T value) {
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    const std::string sign = std::signbit(value) ? "-" : "";
    const T a = std::fabs(value);
    const Digits d = shortestDigits(a);
    const int n = static_cast<int>(d.digits.size());

    std::string exponentForm = d.digits.substr(0, 1);
    if (n > 1) {  // appended piece by piece: "." + a string trips a false -Wrestrict in GCC 12
        exponentForm += '.';
        exponentForm += d.digits.substr(1);
    }
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    exponentForm += e;

    std::string fixed;
    if (d.exponent >= n - 1) {
        // A whole number is written with all its digits, as the exact value.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(a));
        fixed = whole;
    } else if (d.exponent >= 0) {
        fixed = d.digits.substr(0, d.exponent + 1) + "." + d.digits.substr(d.exponent + 1);
    } else {
        fixed = "0." + std::string(-d.exponent - 1, '0') + d.digits;
    }
    return sign + (fixed.size() <= exponentForm.size() ? fixed : exponentForm);
}

}  // namespace

std::string shortestText(float value) { return shortest(value); }
std::string shortestText(double value) { return shortest(value); }

namespace {

// Sign, digits with at most one point, an optional exponent: nothing else
// (standard libraries differ on hexadecimal, "inf" and "nan").
bool isDecimal(std::string_view t) {
    std::size_t i = 0, digits = 0;
    auto digit = [&] { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    for (; digit(); ++i) ++digits;
    if (i < t.size() && t[i] == '.')
        for (++i; digit(); ++i) ++digits;
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digit()) return false;
        while (digit()) ++i;
    }
    return i == t.size();
}

}  // namespace

bool parseFloat(std::string_view text, float& out) {
    text = withoutBlanks(text);
    if (!isDecimal(text)) return false;
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    float value = 0;
    if (!(in >> value) || !(in >> std::ws).eof() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool parseInteger(std::string_view text, std::int32_t& out) { return readInteger(text, out); }
bool parseInteger(std::string_view text, std::int64_t& out) { return readInteger(text, out); }

}  // namespace engine
