#pragma once
// An easing curve: keys of (time, value, in-tangent, out-tangent) joined by
// cubic Hermite segments. Outside the keys the curve holds the end values.
#include <vector>

namespace engine {

struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<CurveKey> keys);

    static AnimationCurve linear();  // (0,0) to (1,1), slope 1
    // The dialogs' curve: rises past 1 to 1.2 at 70 % and settles at 1.
    static AnimationCurve overshoot();

    void addKey(CurveKey key);  // kept sorted by time
    const std::vector<CurveKey>& keys() const { return keys_; }
    float evaluate(float t) const;

private:
    std::vector<CurveKey> keys_;
};

}  // namespace engine
