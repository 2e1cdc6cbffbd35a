/*
 * Turns weights into a draw by running sum, after an optional text has replaced some of them. With
 * weights 5, 3, 2 a draw of 5 passes the first sum, 5, and lands on index 1 at sum 8.
 */
#include "records/spin_draw.h"

#include "engine/core/number_text.h"

namespace spindraw {

std::size_t pickWeighted(std::span<const std::int32_t> weights, std::int64_t r) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        sum += weights[i];
        if (sum > r) return i;
    }
    return weights.empty() ? 0 : weights.size() - 1;
}

std::array<std::int32_t, 13> withSpinPercent(std::array<std::int32_t, 13> weights, std::string_view text) {
    std::size_t index = 0;
    for (std::size_t start = 0; index < weights.size(); ++index) {
        const auto comma = text.find(',', start);
        std::int32_t value = 0;
        // After the last comma the length is npos minus start, which substr cuts to the rest of
        // the text.
        if (engine::parseInteger(text.substr(start, comma - start), value)) weights[index] = value;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return weights;
}

}  // namespace spindraw
