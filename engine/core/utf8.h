#pragma once
// UTF-8 text to code points and back, and a comparison of text without case.
#include <string>
#include <string_view>

namespace engine {

// Code points of UTF-8 text; a byte that starts no valid sequence gives U+FFFD.
std::u32string decodeUtf8(std::string_view bytes);
std::string encodeUtf8(const std::u32string& text);
// Equal when A-Z and a-z are taken as the same (e-mail addresses, hex IDs).
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace engine
