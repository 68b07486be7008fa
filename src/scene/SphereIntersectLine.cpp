// Sphere's segment test against a scene Line lives with the scene model, so that the maths library does not
// depend on the scene library; every caller that has a Line links the scene library already.
#include "maths/Sphere.h"

#include "scene/Line.h"

namespace velk::maths {

bool Sphere::IntersectLine(const scene::Line& line, double& t) const
{
    Real3 point;
    return IntersectLine(line, t, point);
}

bool Sphere::IntersectLine(const scene::Line& line, double& t, Real3& point) const
{
    const Real3 start = line.GetStart();
    Real3 direction = line.GetEnd() - start;
    direction.Normalize();
    const double length = line.GetLength();
    if (!IntersectRay(start, direction, length, t))
        return false;
    point = start + direction * (t * length);
    return true;
}

} // namespace velk::maths
