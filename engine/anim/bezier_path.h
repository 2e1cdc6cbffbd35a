#pragma once
// A closed loop of cubic Bézier segments, walked by distance. An arc-length
// table turns a distance into a curve parameter, so a follower moving a fixed
// distance per second moves at a fixed speed, across the seam as well.
#include <vector>

#include "engine/core/object.h"

namespace engine {

struct CubicSegment {
    Vec2 p0, c0, c1, p1;  // start, its handle, the end's handle, end
    Vec2 point(float t) const;
    Vec2 tangent(float t) const;
};

struct PathPose {
    Vec2 point;
    float rotation = 0;  // direction of travel, degrees counter-clockwise from +x
};

class BezierPath {
public:
    BezierPath() = default;
    // Segments must join end to start; the last one returns to the first start.
    explicit BezierPath(std::vector<CubicSegment> segments, int samplesPerSegment = 64);
    // A smooth loop through the anchors (handles from the neighbours, as a
    // Catmull-Rom spline would place them). Needs three anchors or more.
    static BezierPath smoothLoop(const std::vector<Vec2>& anchors, int samplesPerSegment = 64);
    // An oblong with quarter-circle corners, driven anticlockwise from the
    // middle of its bottom side.
    static BezierPath roundedRectangle(Vec2 centre, Vec2 halfSize, float cornerRadius, int samplesPerSegment = 64);

    bool empty() const { return segments_.empty(); }
    float length() const { return length_; }
    const std::vector<CubicSegment>& segments() const { return segments_; }

    // Any distance, negative or past the end, wraps round the loop.
    Vec2 pointAtDistance(float distance) const;
    // Direction of travel at that distance, degrees counter-clockwise from +x.
    float rotationAtDistance(float distance) const;
    // Both with one lookup, for a follower that needs both every frame.
    PathPose poseAtDistance(float distance) const;
    // The distance folded into [0, length).
    float wrap(float distance) const;

private:
    struct Sample {
        float distance;  // along the loop to this sample
        int segment;
        float t;
    };
    Sample locate(float distance) const;

    std::vector<CubicSegment> segments_;
    std::vector<Sample> table_;
    float length_ = 0;
};

// The object that holds the road's path in a scene.
class BezierPathComponent : public Component {
public:
    BezierPath path;
};

}  // namespace engine
