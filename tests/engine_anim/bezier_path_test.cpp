/*
 * Checks that a path is addressed by distance travelled, not by curve parameter. Circles give
 * lengths, points and headings that are known exactly, while an uneven loop and a rounded
 * rectangle are walked in small equal steps whose chords must match the step. The paths are
 * closed, so distances outside 0 to length() wrap, and several tests use that to cross the seam
 * where the loop begins.
 */
#include "engine/anim/bezier_path.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::BezierPath;
using engine::CubicSegment;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265358979f;

// Four quarter arcs of radius r, starting at (r, 0) and running anticlockwise.
BezierPath circle(float r) {
    // 4/3 · (√2 − 1) times the radius is the handle length at which a cubic follows a quarter arc
    // to within about 0.03 %, well inside the tolerances used below.
    const float k = 0.5522847f * r;
    return BezierPath({{{r, 0}, {r, k}, {k, r}, {0, r}},
                       {{0, r}, {-k, r}, {-r, k}, {-r, 0}},
                       {{-r, 0}, {-r, -k}, {-k, -r}, {0, -r}},
                       {{0, -r}, {k, -r}, {r, -k}, {r, 0}}});
}

float gap(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
// Difference of two headings, in (-180, 180].
float turn(float a, float b) { return std::remainder(a - b, 360.0f); }

}  // namespace

TEST(BezierPath, LengthAndPointsFollowTheCurve) {
    const BezierPath path = circle(3);
    EXPECT_NEAR(path.length(), 2 * kPi * 3, 0.01f);
    for (float d = 0; d < path.length(); d += 0.37f) {
        const Vec2 p = path.pointAtDistance(d);
        EXPECT_NEAR(std::hypot(p.x, p.y), 3, 0.01f) << "at " << d;
    }
    // A quarter of the way round is the top of the circle.
    const Vec2 top = path.pointAtDistance(path.length() / 4);
    EXPECT_NEAR(top.x, 0, 0.02f);
    EXPECT_NEAR(top.y, 3, 0.02f);
}

TEST(BezierPath, DistancesPastEitherEndWrapRoundTheLoop) {
    const BezierPath path = circle(2);
    const float len = path.length();
    for (float d : {0.0f, 1.3f, 5.0f}) {
        for (float laps : {1.0f, 3.0f, -1.0f}) {
            const Vec2 a = path.pointAtDistance(d), b = path.pointAtDistance(d + laps * len);
            EXPECT_LT(gap(a, b), 1e-3f) << d << " + " << laps << " laps";
        }
    }
    // The wrapped range includes 0 but not the length itself, so exactly one lap gives 0.
    EXPECT_NEAR(path.wrap(-0.5f), len - 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(path.wrap(len), 0);
}

TEST(BezierPath, EqualStepsCoverEqualLengthsAcrossTheSeamAndUnevenSegments) {
    // Anchors far apart next to anchors close together: the parameter speed
    // differs a lot between segments, the distance speed must not.
    const BezierPath path = BezierPath::smoothLoop({{-4, -1}, {-3, -1.4f}, {3.5f, -1.2f}, {4.3f, 0.8f}, {-4.2f, 1.5f}});
    const float step = 0.05f;
    // Starting 2 before the seam and ending 2 after it takes the walk over the join of the last
    // and first segments. A chord is a little shorter than its arc, hence the 3 % allowance.
    Vec2 prev = path.pointAtDistance(path.length() - 2);
    for (float d = path.length() - 2 + step; d < path.length() + 2; d += step) {
        const Vec2 p = path.pointAtDistance(d);
        EXPECT_NEAR(gap(prev, p), step, step * 0.03f) << "at " << d;
        prev = p;
    }
}

TEST(BezierPath, RotationIsTheDirectionOfTravel) {
    const BezierPath path = circle(3);
    EXPECT_NEAR(turn(path.rotationAtDistance(0), 90), 0, 0.5f);                   // going up at (3, 0)
    EXPECT_NEAR(turn(path.rotationAtDistance(path.length() / 4), 180), 0, 0.5f);  // going left at the top
    // One and a quarter laps is the same place as a quarter lap, so headings wrap as points do.
    EXPECT_NEAR(turn(path.rotationAtDistance(path.length() * 1.25f), 180), 0, 0.5f);
}

TEST(BezierPath, AnEmptyPathAnswersWithoutFailing) {
    const BezierPath none;
    EXPECT_TRUE(none.empty());
    EXPECT_FLOAT_EQ(none.pointAtDistance(5).x, 0);
    // Two points do not make a loop, and the result is an empty path.
    EXPECT_TRUE(BezierPath::smoothLoop({{0, 0}, {1, 1}}).empty());
}

TEST(BezierPath, ARoundedRectangleHasStraightSidesAndRoundCorners) {
    // Centre (1, 2), half extents 4 and 3, corner radius 1. The straight sides are 8 − 2 = 6 and 6
    // − 2 = 4 long, and the four corners add up to one circle of 2π.
    const BezierPath path = BezierPath::roundedRectangle({1, 2}, {4, 3}, 1);
    EXPECT_NEAR(path.length(), 2 * 6 + 2 * 4 + 2 * kPi, 0.01f);
    const Vec2 start = path.pointAtDistance(0);
    // The path starts in the middle of the bottom side, at y = 2 − 3 = −1.
    EXPECT_NEAR(start.x, 1, 1e-4f);
    EXPECT_NEAR(start.y, -1, 1e-4f);
    EXPECT_NEAR(turn(path.rotationAtDistance(0), 0), 0, 0.01f);  // heading right along the bottom
    // The negative distance wraps to the end of the path, so the first gap measured spans the
    // seam.
    Vec2 prev = path.pointAtDistance(-0.1f);
    for (float d = 0; d < path.length(); d += 0.1f) {
        const Vec2 p = path.pointAtDistance(d);
        EXPECT_NEAR(gap(prev, p), 0.1f, 0.003f) << "at " << d;
        EXPECT_LE(std::fabs(p.x - 1), 4.0001f);
        EXPECT_LE(std::fabs(p.y - 2), 3.0001f);
        prev = p;
    }
}
