/*
 * Implements a plane as a unit normal and an offset d, and answers crossing, mirroring and basis
 * queries from them. Set is the step that brings point, normal and d into agreement, and the
 * queries rely on that agreement; they read the normal and d, not the stored point.
 */
#include "scene/Plane.h"

#include "scene/Line.h"

namespace velk::scene {

using maths::Real3;

Plane::Plane()
    : Plane(std::string("Plane"))
{
}

Plane::Plane(const std::string& name)
    : BaseNode(name, NodeTypes::Plane)
    , m_Point(0.0, 0.0, 0.0)
    , m_Normal(0.0, 0.0, 1.0)
{
}

Plane::Plane(const Real3& point, const Real3& normal)
    : Plane(std::string("Plane"))
{
    // The delegated constructor has already made the plane z = 0, so a zero normal, which Set
    // refuses, leaves that plane in place.
    Set(point, normal);
}

int Plane::Set(const Real3& point, const Real3& normal)
{
    const double length = normal.Length();
    if (length == 0.0)
        return -1;
    m_Point = point;
    // Dividing by the length matches d to the unit normal: point (0, 0, 5) with normal (0, 0, 2)
    // gives -10 / 2 = -5 and normal (0, 0, 1).
    m_D = -normal.Dot(point) / length;
    m_Normal = normal * (1.0 / length);
    return 0;
}

void Plane::Intersect(const Line& line, Real3& hit, double* t) const
{
    const Real3 start = line.GetStart();
    const Real3 end = line.GetEnd();
    const double denominator = m_Normal.Dot(start - end);
    if (denominator == 0.0) {
        hit = Real3(0.0, 0.0, 0.0);
        return;
    }
    // Solves normal · (start + t (end - start)) + d = 0 for t. For the plane z = 5 and a line from
    // z = 10 to z = 0 this is (10 - 5) / 10 = 0.5. A t outside 0 to 1 means the crossing lies
    // beyond the segment's ends.
    const double parameter = (m_Normal.Dot(start) + m_D) / denominator;
    hit = start * (1.0 - parameter) + end * parameter;
    if (t)
        *t = parameter;
}

Real3 Plane::Intersect(const Line& line) const
{
    Real3 hit;
    // The origin returned for a parallel line looks like a real crossing there; the overload with
    // t can tell them apart if t is preset to a marker value.
    Intersect(line, hit, nullptr);
    return hit;
}

Real3 Plane::Reflect(const Real3& p) const
{
    Real3 unit = m_Normal;
    unit.Normalize();
    // Steps back twice the signed distance: for the plane z = 5, a point at z = 7 is 2 away and
    // lands at z = 3.
    return p - m_Normal * (2.0 * (unit.Dot(p) + m_D));
}

void Plane::GetBasis(Real3& u, Real3& v) const
{
    // Rows 1 and 2 of the Householder reflection that takes the x axis to the normal's opposite.
    const Real3 w = m_Normal + Real3(1.0, 0.0, 0.0);
    const double squaredLength = w.Dot(w);
    if (squaredLength < 1e-12) {
        // The normal is -x: the reflection degenerates, and the y and z axes already span the plane.
        u = Real3(0.0, 1.0, 0.0);
        v = Real3(0.0, 0.0, 1.0);
        return;
    }
    // The normal must have unit length for the rows to lie in the plane. For (0, 0, 1), w is (1,
    // 0, 1) and f is 1, giving u = (0, 1, 0) and v = (-1, 0, 0).
    const double f = 2.0 / squaredLength;
    u = Real3(-f * w.y * w.x, 1.0 - f * w.y * w.y, -f * w.y * w.z);
    v = Real3(-f * w.z * w.x, -f * w.z * w.y, 1.0 - f * w.z * w.z);
}

} // namespace velk::scene
