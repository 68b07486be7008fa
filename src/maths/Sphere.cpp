/*
 * Builds the smallest sphere around a set of points and tests a segment against a sphere.
 * FromPoints hands an array of pointers to MinimalBall, which calls itself with one more support
 * point whenever a point lies outside, and SphereFromSupport turns the support points into a
 * sphere through the constructors. Those for three and four points divide by a value that is zero
 * for collinear or coplanar input, so Collinear and Coplanar are asked first.
 */
#include "maths/Sphere.h"

#include <cmath>
#include <utility>
#include <vector>

namespace velk::maths {

namespace {

bool Encloses(const Sphere& sphere, const Real3* const* points, int count)
{
    // Points that define a candidate lie on its surface only up to rounding; without the slack its
    // own points could rule it out.
    const double slack = 1e-9 * (1.0 + sphere.radius);
    for (int i = 0; i < count; ++i) {
        if ((*points[i] - sphere.GetCenter()).Length() > sphere.radius + slack)
            return false;
    }
    return true;
}

bool Collinear(const Real3& a, const Real3& b, const Real3& c)
{
    // The squared cross product is the product of both squared lengths and the squared sine
    // between the edges, so the limit is a sine of 1e-6 at any scale. Coincident points give 0 <=
    // 0 and count as collinear.
    const Real3 edgeA = b - a;
    const Real3 edgeB = c - a;
    return edgeA.Cross(edgeB).SquaredLength() <= 1e-12 * edgeA.SquaredLength() * edgeB.SquaredLength();
}

bool Coplanar(const Real3& a, const Real3& b, const Real3& c, const Real3& d)
{
    const Real3 edgeA = b - a;
    const Real3 edgeB = c - a;
    const Real3 edgeC = d - a;
    // Divided by the three edge lengths this has no unit, so the limit below holds at any scale; a
    // zero edge counts as coplanar.
    const double volume = std::fabs(edgeA.Cross(edgeB).Dot(edgeC));
    return volume <= 1e-9 * edgeA.Length() * edgeB.Length() * edgeC.Length();
}

// The smallest sphere through two or three of the points that holds them all. Support points that are
// collinear or coplanar have no sphere through all of them; the one through a subset bounds them instead.
Sphere SmallestThroughSubset(const Real3* const* points, int count)
{
    Sphere best;
    // Needed beside best, whose initial radius of 0 no candidate could beat.
    bool found = false;
    auto consider = [&](const Sphere& candidate) {
        if ((!found || candidate.radius < best.radius) && Encloses(candidate, points, count)) {
            best = candidate;
            found = true;
        }
    };
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            consider(Sphere(*points[i], *points[j]));
            for (int k = j + 1; k < count; ++k) {
                if (!Collinear(*points[i], *points[j], *points[k]))
                    consider(Sphere(*points[i], *points[j], *points[k]));
            }
        }
    }
    return best;
}

Sphere SphereFromSupport(const Real3* const* support, int count)
{
    // Support points are read backwards from just before the pointer; with none, the ball is the
    // empty one at the origin.
    switch (count) {
    case 1:
        return Sphere(*support[-1], 1e-6f);
    case 2:
        return Sphere(*support[-1], *support[-2]);
    case 3:
        if (Collinear(*support[-1], *support[-2], *support[-3]))
            return SmallestThroughSubset(support - 3, 3);
        return Sphere(*support[-1], *support[-2], *support[-3]);
    case 4:
        if (Coplanar(*support[-1], *support[-2], *support[-3], *support[-4]))
            return SmallestThroughSubset(support - 4, 4);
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
            // Brings the outside point to the front, so that it lies just before the range passed
            // on. With i = 2, p0 p1 p2 becomes p2 p0 p1, and the call handles p0 and p1 with p2 as
            // a support point.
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
    // For a at the origin, b = (2, 0, 0) and c = (0, 2, 0), the numerator is (32, 32, 0) and the
    // divisor 32, so the centre is (1, 1, 0).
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
    // Only these pointers are reordered; the caller's points stay in place.
    std::vector<const Real3*> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = &points[i];
    Sphere ball = MinimalBall(order.data(), count, 0);
    // Four support points on one circle do not fix a sphere, and the move-to-front step stops there; points it
    // left outside are taken in by growing the sphere just enough, so the result always bounds every point.
    for (std::size_t i = 0; i < count; ++i) {
        const Real3 offset = points[i] - ball.GetCenter();
        const double distance = offset.Length();
        if (distance > ball.radius) {
            // Moving the centre by half the gap keeps the old sphere inside: radius 1 and a point
            // at distance 3 give growth 1, so the new sphere has radius 2 and reaches from -1 to 3
            // on that line.
            const double growth = (distance - ball.radius) * 0.5;
            const Real3 center = ball.GetCenter() + offset * (growth / distance);
            ball.x = center.x;
            ball.y = center.y;
            ball.z = center.z;
            ball.radius += growth;
        }
    }
    return ball;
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
    // By Pythagoras the bracket is the squared distance from the centre to the line, which needs
    // direction to be of unit length.
    const double discriminant = squaredRadius - (squaredDistance - along * along);
    if (discriminant < 0.0)
        return false;
    const double entry = along - std::sqrt(discriminant);
    if (entry > maxDistance)
        return false;
    // A centre 5 ahead with radius 3 is entered at 2; with maxDistance 4 that gives t = 0.5.
    t = entry / maxDistance;
    return true;
}

} // namespace velk::maths
