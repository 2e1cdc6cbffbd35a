#pragma once
// UTF-8 text to code points and back.
#include <string>
#include <string_view>

namespace engine {

// Code points of UTF-8 text; a byte that starts no valid sequence gives U+FFFD.
std::u32string decodeUtf8(std::string_view bytes);
std::string encodeUtf8(const std::u32string& text);

}  // namespace engine
