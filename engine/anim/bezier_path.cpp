/*
 * Builds closed Bézier loops and answers where a follower is, and which way it faces, after a
 * given distance. Both factories produce segments for the constructor, which measures them by
 * short chords into a table ordered by distance. A query wraps the distance, finds its table entry
 * by binary search, interpolates the curve parameter and evaluates that segment's point and
 * tangent.
 */
#include "engine/anim/bezier_path.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
Vec2 add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 mul(Vec2 a, float s) { return {a.x * s, a.y * s}; }
float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;
}  // namespace

Vec2 CubicSegment::point(float t) const {
    const float u = 1 - t;
    return add(add(mul(p0, u * u * u), mul(c0, 3 * u * u * t)), add(mul(c1, 3 * u * t * t), mul(p1, t * t * t)));
}

Vec2 CubicSegment::tangent(float t) const {
    const float u = 1 - t;
    // This is the curve's derivative, not a unit vector; poseAtDistance takes just its angle.
    return add(add(mul(sub(c0, p0), 3 * u * u), mul(sub(c1, c0), 6 * u * t)), mul(sub(p1, c1), 3 * t * t));
}

BezierPath::BezierPath(std::vector<CubicSegment> segments, int samplesPerSegment) : segments_(std::move(segments)) {
    const int n = std::max(2, samplesPerSegment);
    double total = 0;  // summed in double so a long loop keeps its precision
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        Vec2 prev = segments_[s].p0;
        // Samples cover t from 0 up to but not including 1, as the next segment's first sample
        // stands at the same distance. With n = 4 they are 0, 0.25, 0.5 and 0.75, and the chord to
        // p1 is added after the loop.
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            if (i > 0) {
                const Vec2 p = segments_[s].point(t);
                total += dist(prev, p);
                prev = p;
            }
            table_.push_back({static_cast<float>(total), static_cast<int>(s), t});
        }
        total += dist(prev, segments_[s].p1);
    }
    length_ = static_cast<float>(total);
}

BezierPath BezierPath::smoothLoop(const std::vector<Vec2>& a, int samplesPerSegment) {
    std::vector<CubicSegment> segs;
    const std::size_t n = a.size();
    if (n < 3) return BezierPath();
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n before subtracting keeps the unsigned index from underflowing: with 4 anchors,
        // i = 0 takes anchor 3 as prev.
        const Vec2 prev = a[(i + n - 1) % n], p0 = a[i], p1 = a[(i + 1) % n], next = a[(i + 2) % n];
        // Both handles at an anchor use a sixth of the vector between its two neighbours, in
        // opposite directions, so the loop has no kink there. Neighbours at (0, 0) and (12, 6)
        // give an offset of (2, 1).
        segs.push_back({p0, add(p0, mul(sub(p1, prev), 1.0f / 6)), sub(p1, mul(sub(next, p0), 1.0f / 6)), p1});
    }
    return BezierPath(std::move(segs), samplesPerSegment);
}

BezierPath BezierPath::roundedRectangle(Vec2 c, Vec2 half, float r, int samplesPerSegment) {
    // Half sizes must not be negative, or the clamp's bounds would cross. Halves of 3 and 2 cut a
    // radius of 5 down to 2.
    r = std::clamp(r, 0.0f, std::min(half.x, half.y));
    const float k = 0.5522847f * r;  // handle length of a quarter circle
    auto line = [](Vec2 a, Vec2 b) {
        // Handles at the thirds make the point move evenly with t along a straight side.
        return CubicSegment{a, add(a, mul(sub(b, a), 1.0f / 3)), add(a, mul(sub(b, a), 2.0f / 3)), b};
    };
    const float l = c.x - half.x, rt = c.x + half.x, b = c.y - half.y, t = c.y + half.y;
    std::vector<CubicSegment> segs = {
        line({c.x, b}, {rt - r, b}),    {{rt - r, b}, {rt - r + k, b}, {rt, b + r - k}, {rt, b + r}},
        line({rt, b + r}, {rt, t - r}), {{rt, t - r}, {rt, t - r + k}, {rt - r + k, t}, {rt - r, t}},
        line({rt - r, t}, {l + r, t}),  {{l + r, t}, {l + r - k, t}, {l, t - r + k}, {l, t - r}},
        line({l, t - r}, {l, b + r}),   {{l, b + r}, {l, b + r - k}, {l + r - k, b}, {l + r, b}},
        line({l + r, b}, {c.x, b}),
    };
    return BezierPath(std::move(segs), samplesPerSegment);
}

float BezierPath::wrap(float d) const {
    if (!(length_ > 0)) return 0;
    float w = std::fmod(d, length_);
    if (w < 0) w += length_;
    // A tiny negative distance plus the length can round to the length itself, which must become 0
    // to stay in range. On a loop of 10, -3 gives 7 and 23 gives 3.
    return w >= length_ ? 0 : w;
}

BezierPath::Sample BezierPath::locate(float distance) const {
    const float d = wrap(distance);
    // The last sample before d; the stretch to the next one is nearly straight.
    auto it =
        std::upper_bound(table_.begin(), table_.end(), d, [](float v, const Sample& s) { return v < s.distance; });
    // Stepping back is valid because the table starts at distance 0 and d is not negative; the
    // caller must rule out an empty table. Among samples at equal distance the last is taken,
    // which passes over segments of no length.
    const Sample& a = *(it - 1);
    const bool last = it == table_.end();
    const float endDistance = last ? length_ : it->distance;
    // A step that crosses into the next segment ends at t = 1 of this one.
    const float endT = (last || it->segment != a.segment) ? 1.0f : it->t;
    const float span = endDistance - a.distance;
    // Between samples at 2 and 4, a distance of 2.5 gives f = 0.25.
    const float f = span > 0 ? (d - a.distance) / span : 0;
    return {d, a.segment, a.t + (endT - a.t) * f};
}

Vec2 BezierPath::pointAtDistance(float distance) const { return poseAtDistance(distance).point; }

float BezierPath::rotationAtDistance(float distance) const { return poseAtDistance(distance).rotation; }

PathPose BezierPath::poseAtDistance(float distance) const {
    if (table_.empty()) return {};
    const Sample s = locate(distance);
    const CubicSegment& seg = segments_[static_cast<std::size_t>(s.segment)];
    const Vec2 d = seg.tangent(s.t);
    return {seg.point(s.t), std::atan2(d.y, d.x) * kRadToDeg};
}

}  // namespace engine
