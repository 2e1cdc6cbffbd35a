#pragma once
// Number text that both of our standard libraries produce alike: the shortest
// decimal form that reads back to the same value (fixed or exponent form,
// whichever is shorter, fixed on a tie), and strict number readers.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

std::string shortestText(float value);
std::string shortestText(double value);

// A decimal number with a point, whatever the device's number format; the
// whole text must be the number (blanks around it aside) and finite.
bool parseFloat(std::string_view text, float& out);
// A decimal integer (one leading "+" allowed) that fits the type; the whole
// text must be the number, blanks around it aside.
bool parseInteger(std::string_view text, std::int32_t& out);
bool parseInteger(std::string_view text, std::int64_t& out);

}  // namespace engine
