#include "maths/Sphere.h"

#include <cmath>
#include <utility>
#include <vector>

namespace velk::maths {

namespace {

Sphere SphereFromSupport(const Real3* const* support, int count)
{
    switch (count) {
    case 1:
        return Sphere(*support[-1], 1e-6f);
    case 2:
        return Sphere(*support[-1], *support[-2]);
    case 3:
        return Sphere(*support[-1], *support[-2], *support[-3]);
    case 4:
        return Sphere(*support[-1], *support[-2], *support[-3], *support[-4]);
    default:
        return Sphere();
    }
}

// Move-to-front minimal ball: `points` holds `count` points to process and the `support` points lie just
// before it.
Sphere MinimalBall(const Real3** points, std::size_t count, int support)
{
    Sphere ball = SphereFromSupport(points, support);
    if (support == 4)
        return ball;
    for (std::size_t i = 0; i < count; ++i) {
        const Real3 offset = *points[i] - ball.GetCenter();
        if (offset.SquaredLength() - ball.radius * ball.radius > 0.0) {
            for (std::size_t j = i; j > 0; --j)
                std::swap(points[j], points[j - 1]);
            ball = MinimalBall(points + 1, i, support + 1);
        }
    }
    return ball;
}

} // namespace

Sphere::Sphere()
    : Real3(0.0, 0.0, 0.0)
    , radius(0.0)
{
}

Sphere::Sphere(const Real3& center, float radiusValue)
    : Real3(center)
    , radius(radiusValue)
{
}

Sphere::Sphere(const Real3& a, const Real3& b)
    : Real3(a + (b - a) * 0.5)
    , radius(((b - a) * 0.5).Length())
{
}

Sphere::Sphere(const Real3& a, const Real3& b, const Real3& c)
{
    const Real3 edgeA = b - a;
    const Real3 edgeB = c - a;
    const Real3 normal = edgeA.Cross(edgeB);
    const Real3 numerator = edgeB.Cross(normal) * edgeA.SquaredLength() + normal.Cross(edgeA) * edgeB.SquaredLength();
    const Real3 offset = numerator / (2.0 * normal.SquaredLength());
    Real3::operator=(a + offset);
    radius = offset.Length();
}

Sphere::Sphere(const Real3& a, const Real3& b, const Real3& c, const Real3& d)
{
    const Real3 edgeA = b - a;
    const Real3 edgeB = c - a;
    const Real3 edgeC = d - a;
    const double determinant = edgeA.x * (edgeB.y * edgeC.z - edgeB.z * edgeC.y)
        - edgeA.y * (edgeB.x * edgeC.z - edgeB.z * edgeC.x) + edgeA.z * (edgeB.x * edgeC.y - edgeB.y * edgeC.x);
    const Real3 numerator = edgeA.Cross(edgeB) * edgeC.SquaredLength() + edgeC.Cross(edgeA) * edgeB.SquaredLength()
        + edgeB.Cross(edgeC) * edgeA.SquaredLength();
    const Real3 offset = numerator / (2.0 * determinant);
    Real3::operator=(a + offset);
    radius = offset.Length();
}

Sphere Sphere::FromPoints(const Real3* points, std::size_t count)
{
    if (!points || count == 0)
        return Sphere();
    std::vector<const Real3*> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = &points[i];
    return MinimalBall(order.data(), count, 0);
}

bool Sphere::IntersectRay(const Real3& origin, const Real3& direction, double maxDistance, double& t) const
{
    const Real3 toCenter = GetCenter() - origin;
    const double along = direction.Dot(toCenter);
    if (along <= 0.0 || along - maxDistance > radius)
        return false;
    const double squaredDistance = toCenter.SquaredLength();
    const double squaredRadius = radius * radius;
    if (squaredDistance <= squaredRadius) {
        t = 0.0;
        return true;
    }
    const double discriminant = squaredRadius - (squaredDistance - along * along);
    if (discriminant < 0.0)
        return false;
    const double entry = along - std::sqrt(discriminant);
    if (entry > maxDistance)
        return false;
    t = entry / maxDistance;
    return true;
}

} // namespace velk::maths
