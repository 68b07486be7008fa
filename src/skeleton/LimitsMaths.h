#pragma once

#include "maths/Quaternion.h"

#include <map>
#include <vector>

namespace velk::skeleton {

// One sample of a swing-dependent twist bound.
struct TwistSample {
    double swingX;
    double swingY;
    double twist;
};

// Moves `angle` into [lower, upper] onto the nearer bound, measuring also one turn up; false when it was inside.
bool ClampToNearestBound(double& angle, double lower, double upper);

// The point of the ellipse x²/A² + y²/B² = 1 closest to (x, y).
void ClosestEllipsePoint(double semiAxisX, double semiAxisY, double x, double y, double& outX, double& outY);

// Turns `rotation` by the shortest arc that brings the direction of the swing (x, y) onto that of (toX, toY).
maths::Quaternion TurnSwing(const maths::Quaternion& rotation, double x, double y, double toX, double toY);

// Inverse-distance interpolation of a twist table at the swing (x, y), among the nearest samples.
double InterpolateTwistTable(const std::vector<TwistSample>& table, double x, double y);

// A flexion-dependent twist bound: the value at `flexion`, linear between the table's entries.
double EvaluateTwistBound(const std::map<double, double>& bounds, double flexion, double whenEmpty);

// The quaternion negated when its w is negative.
maths::Quaternion SignFixed(const maths::Quaternion& q);

} // namespace velk::skeleton
