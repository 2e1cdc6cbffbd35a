/*
 * Keeps curve keys in time order and blends between the two keys around a given time. An empty
 * curve returns its input unchanged.
 */
#include "engine/ui/curve.h"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::initializer_list<CurveKey> keys) {
    for (const auto& k : keys) addKey(k);
}

AnimationCurve AnimationCurve::linear() { return {{0, 0, 1, 1}, {1, 1, 1, 1}}; }

AnimationCurve AnimationCurve::overshoot() { return {{0, 0, 0, 1}, {0.7f, 1.2f, 1, 1}, {1, 1, 1, 0}}; }

void AnimationCurve::addKey(CurveKey key) {
    // A key whose time is already present goes after the earlier one.
    auto at =
        std::upper_bound(keys_.begin(), keys_.end(), key.time, [](float t, const CurveKey& k) { return t < k.time; });
    keys_.insert(at, key);
}

float AnimationCurve::evaluate(float t) const {
    if (keys_.empty()) return t;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // The end checks above guarantee a key on both sides of t.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const CurveKey& k) { return x < k.time; });
    const CurveKey& a = *(hi - 1);
    const CurveKey& b = *hi;
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    const float s = (t - a.time) / span;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per unit of time, so they are scaled by the span. The linear curve at
    // 0.5 gives 0 + 0.125 + 0.5 - 0.125 = 0.5.
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace engine
