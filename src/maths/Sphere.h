#pragma once

#include "maths/Real3.h"

#include <cstddef>

namespace velk::scene {
class Line;
} // namespace velk::scene

namespace velk::maths {

// A bounding sphere: the Real3 part is its centre.
class Sphere : public Real3 {
public:
    Sphere();
    // The radius is kept at single precision, as the engine's bounds are.
    Sphere(const Real3& center, float radius);
    // The smallest sphere through both points.
    Sphere(const Real3& a, const Real3& b);
    // The circle through three points.
    Sphere(const Real3& a, const Real3& b, const Real3& c);
    // The sphere through four points.
    Sphere(const Real3& a, const Real3& b, const Real3& c, const Real3& d);
    Sphere(const Sphere&) = default;
    Sphere& operator=(const Sphere&) = default;

    // Minimal enclosing sphere of count points; no points give the empty sphere ().
    static Sphere FromPoints(const Real3* points, std::size_t count);

    Real3 GetCenter() const { return Real3(x, y, z); }
    double GetRadius() const { return radius; }

    // Segment test from origin along a unit direction up to maxDistance. On a hit, t is the hit's fraction of
    // the segment (0 when the origin lies inside).
    bool IntersectRay(const Real3& origin, const Real3& direction, double maxDistance, double& t) const;
    // The segment of the line; the second form also gives the hit point (the start when it lies inside).
    // Defined with the scene model (velk_scene), which every holder of a Line links.
    bool IntersectLine(const scene::Line& line, double& t) const;
    bool IntersectLine(const scene::Line& line, double& t, Real3& point) const;

    double radius;
};

} // namespace velk::maths
