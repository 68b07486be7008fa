#pragma once

#include "scene/BaseNode.h"

#include "maths/Real3.h"

namespace velk::scene {

class Line;

// A plane normal · p + d = 0 through a stored point. A plane made without a point is z = 0.
class Plane : public BaseNode {
public:
    Plane();
    explicit Plane(const std::string& name);
    Plane(const maths::Real3& point, const maths::Real3& normal);

    // -1, changing nothing, for a zero normal; otherwise stores both with the normal made unit length, 0.
    int Set(const maths::Real3& point, const maths::Real3& normal);
    // Store one value alone: d is not recomputed and the normal not normalised.
    void SetPoint(const maths::Real3& point) { m_Point = point; }
    void SetNormal(const maths::Real3& normal) { m_Normal = normal; }
    maths::Real3 GetPoint() const { return m_Point; }
    maths::Real3 GetNormal() const { return m_Normal; }
    double GetD() const { return m_D; }

    // The crossing with the infinite line through the segment; (0, 0, 0) and t untouched when parallel.
    void Intersect(const Line& line, maths::Real3& hit, double* t) const;
    maths::Real3 Intersect(const Line& line) const;
    maths::Real3 Reflect(const maths::Real3& p) const;
    // Two vectors spanning the plane, orthogonal to the normal and to each other.
    void GetBasis(maths::Real3& u, maths::Real3& v) const;

private:
    maths::Real3 m_Point;
    maths::Real3 m_Normal;
    double m_D = 0.0;
};

} // namespace velk::scene
