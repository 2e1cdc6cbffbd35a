#pragma once
// The one rule for a DEder amount typed in the wallet, read the same by the
// game and the server: decimal digits, at most one point with digits on both
// sides ("60", "50.5"), 32 characters at most. No sign, no exponent, no
// trailing point: "+60", "1e2" and "60." are not amounts.
#include <optional>
#include <string_view>

std::optional<double> readDEderAmount(std::string_view text);
