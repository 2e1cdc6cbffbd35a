/*
 * Picks the text size from the stored choice, or from a device default held in memory while
 * nothing is stored, and hands it to engine::TextScale as a factor, so 120 becomes 1.2.
 */
#include "shell/text_size.h"

#include <algorithm>
#include <cmath>

#include "core/my_constant.h"
#include "engine/core/class_level_state.h"
#include "engine/ui/text_fit.h"

namespace {
int clampPercent(int p) { return std::clamp(p, TextSize::kSmallest, TextSize::kLargest); }
int deviceDefault = TextSize::kSmallest;
[[maybe_unused]] const bool kRegistered =
    engine::ClassLevelState::add("TextSize device default", [] { deviceDefault = TextSize::kSmallest; });
}  // namespace

int TextSize::percent() {
    auto* prefs = MyConstant::platform().preferences;
    const int stored = prefs ? prefs->getInt(KEY, -1) : -1;
    return clampPercent(stored < 0 ? deviceDefault : stored);
}

void TextSize::setDeviceDefault(int p) {
    // Going through the slider position snaps the wish to a step: 117 gives 0.34, then 1.7 steps,
    // rounded to 2, so 120.
    deviceDefault = percentAt(positionOf(p));
    apply();
}

void TextSize::set(int p) {
    p = clampPercent(p);
    if (auto* prefs = MyConstant::platform().preferences) prefs->setInt(KEY, p);
    engine::TextScale::set(static_cast<float>(p) / 100);
}

void TextSize::apply() { engine::TextScale::set(static_cast<float>(percent()) / 100); }

int TextSize::percentAt(float position) {
    const float steps = static_cast<float>(kLargest - kSmallest) / kStep;
    // A NaN would pass through clamp and give lround no meaningful result; it falls to the
    // smallest size, as both infinities do.
    const float at = std::isfinite(position) ? std::clamp(position, 0.0f, 1.0f) : 0.0f;
    return kSmallest + kStep * static_cast<int>(std::lround(at * steps));
}

float TextSize::positionOf(int p) {
    return static_cast<float>(clampPercent(p) - kSmallest) / static_cast<float>(kLargest - kSmallest);
}
