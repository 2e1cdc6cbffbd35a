#pragma once
// How the lucky spin's weights are read and drawn from: one rule for the game
// (when it plays without a server) and the server that draws for it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace spindraw {

// The 0-based entry that a draw r in 0 … sum − 1 lands on: the first whose
// running sum is greater than r, so each entry has exactly its weight's
// chances. The last entry for an r past the sum.
std::size_t pickWeighted(std::span<const std::int32_t> weights, std::int64_t r);

// The weights with the decimal integers of a comma-separated text (a user
// record's "spin_percent") in place of the first ones; a piece that is not
// one keeps its weight. Pieces beyond the 13th are not read.
std::array<std::int32_t, 13> withSpinPercent(std::array<std::int32_t, 13> weights, std::string_view text);

// The wheel's segments: 1 … 10 VIP cars of levels 31 … 40, then these.
constexpr std::int32_t kGoldSegment = 11;
constexpr std::int32_t kDEderSegment = 12;
constexpr std::int32_t kOneMoreSpinSegment = 13;

}  // namespace spindraw
