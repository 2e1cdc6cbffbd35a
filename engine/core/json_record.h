#pragma once
// One writer and one reader for every plain record. A record lists its fields
// once, in order:
//
//   struct Point {
//       int x = 0; float y = 0;
//       static constexpr auto jsonFields() {
//           return std::make_tuple(engine::json::field("x", &Point::x), engine::json::field("y", &Point::y));
//       }
//   };
//
// The writer is compact, keeps declaration order and writes a 32-bit float in
// the shortest text that reads back to the same float. The reader ignores
// unknown keys; an absent key or a value of the wrong type keeps the field's
// initial value.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::json {

template <class C, class T>
struct Field {
    const char* name;
    T C::*member;
};

template <class C, class T>
constexpr Field<C, T> field(const char* name, T C::*member) {
    return {name, member};
}

template <class T>
concept Record = requires {
    T::jsonFields();
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

void appendString(std::string& out, std::string_view s);
void appendFloat(std::string& out, float f);
void appendDouble(std::string& out, double d);

// ---- writing ----

template <class T>
void appendValue(std::string& out, const T& v);

template <Record R>
void appendRecord(std::string& out, const R& r) {
    out += '{';
    bool first = true;
    std::apply(
        [&](const auto&... f) {
            ((out += first ? "" : ",", first = false, appendString(out, f.name), out += ':',
              appendValue(out, r.*(f.member))),
             ...);
        },
        R::jsonFields());
    out += '}';
}

template <class T>
void appendValue(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
    } else if constexpr (std::is_same_v<T, float>) {
        appendFloat(out, v);
    } else if constexpr (std::is_same_v<T, double>) {
        appendDouble(out, v);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        appendString(out, v);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        out += v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else if constexpr (IsOptional<T>::value) {
        if (v)
            appendValue(out, *v);
        else
            out += "null";
    } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ',';
            first = false;
            appendValue(out, e);
        }
        out += ']';
    } else if constexpr (Record<T>) {
        appendRecord(out, v);
    } else {
        static_assert(sizeof(T) == 0, "type has no JSON form");
    }
}

template <class T>
std::string write(const T& v) {
    std::string out;
    appendValue(out, v);
    return out;
}

// ---- reading ----

// Fills `out` from `j`; returns false (leaving `out` as it was) on a type mismatch.
template <class T>
bool readValue(const nlohmann::json& j, T& out);

template <Record R>
void readRecord(const nlohmann::json& j, R& r) {
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    auto it = j.find(f.name);
                    if (it != j.end()) readValue(*it, r.*(f.member));
                }(),
                ...);
        },
        R::jsonFields());
}

template <class T>
bool readValue(const nlohmann::json& j, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) return false;
        out = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (j.is_number_unsigned()) {
            auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
            out = static_cast<T>(u);
        } else if (j.is_number_integer()) {
            auto i = j.get<std::int64_t>();
            if constexpr (std::is_signed_v<T>) {
                if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max()) return false;
            } else {
                if (i < 0 || static_cast<std::uint64_t>(i) > std::numeric_limits<T>::max()) return false;
            }
            out = static_cast<T>(i);
        } else {
            return false;
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) return false;
        // Out of range is refused as for integers: it would read as an infinity the writer cannot write.
        const double d = j.get<double>();
        if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max()))) return false;
        out = static_cast<T>(d);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) return false;
        out = j.get<std::string>();
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        out = j;
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        typename T::value_type v{};
        if (!readValue(j, v)) return false;
        out = std::move(v);
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) return false;
        T result;
        result.reserve(j.size());
        for (const auto& e : j) {
            typename T::value_type v{};
            readValue(e, v);
            result.push_back(std::move(v));
        }
        out = std::move(result);
    } else if constexpr (IsArray<T>::value) {
        if (!j.is_array()) return false;
        for (std::size_t i = 0; i < out.size() && i < j.size(); ++i) readValue(j[i], out[i]);
    } else if constexpr (Record<T>) {
        if (!j.is_object()) return false;
        readRecord(j, out);
    } else {
        static_assert(sizeof(T) == 0, "type has no JSON form");
    }
    return true;
}

// Parses text into a value tree; a text that is not JSON gives a discarded value.
nlohmann::json parse(std::string_view text);

// Reads a record from JSON text. Returns false when the text is not a JSON
// object; the record then keeps its values.
template <Record R>
bool read(std::string_view text, R& out) {
    auto j = parse(text);
    if (!j.is_object()) return false;
    readRecord(j, out);
    return true;
}

}  // namespace engine::json
