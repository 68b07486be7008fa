/*
 * Implements a segment with geometry queries and stream input. The queries rest on Project, which
 * treats the segment as an infinite line and returns a parameter t, 0 at the start and 1 at the
 * end; DistanceToPoint and IntersectCircle use t to limit the answer to the segment.
 */
#include "scene/Line.h"

#include "scene/Circle.h"

#include <cmath>
#include <istream>
#include <utility>

namespace velk::scene {

using maths::Real3;

Line::Line()
    : Line(std::string("Line"))
{
}

Line::Line(const std::string& name)
    : BaseNode(name, NodeTypes::Line)
    , m_Start(Real3(0.0, 0.0, 0.0), Color::White)
    , m_End(Real3(0.0, 0.0, 0.0), Color::White)
{
}

Line::Line(const std::string& name, const Real3& startPosition, const Real3& endPosition, const Color& startColor,
    const Color& endColor, double startTime, double endTime, double width)
    : BaseNode(name, NodeTypes::Line)
    , m_Start("Point", startPosition, startTime, startColor)
    , m_End("Point", endPosition, endTime, endColor)
    , m_Width(width)
{
}

// Takes over position, time and colour only: the stored ends are named "Point" whatever the
// arguments are called, and the width stays at its default of 1.
Line::Line(const Point& start, const Point& end)
    : BaseNode("Line", NodeTypes::Line)
    , m_Start("Point", start.GetPosition(), start.GetTime(), start.GetColor())
    , m_End("Point", end.GetPosition(), end.GetTime(), end.GetColor())
{
}

Line::Line(const Real3& startPosition, const Real3& endPosition, const Color& color, double width)
    : BaseNode("Line", NodeTypes::Line)
    , m_Start(startPosition, color)
    , m_End(endPosition, color)
    , m_Width(width)
{
}

bool Line::operator!=(const Line& other) const
{
    return m_Start != other.m_Start || m_End != other.m_End || m_Width != other.m_Width;
}

double Line::GetLength() const
{
    return (GetEnd() - GetStart()).Length();
}

Real3 Line::PointAt(double t) const
{
    return GetStart() * (1.0 - t) + GetEnd() * t;
}

Real3 Line::Project(const Real3& p, double& t) const
{
    const Real3 start = GetStart();
    const Real3 direction = GetEnd() - start;
    const double squaredLength = direction.SquaredLength();
    // Guards the division below; a line without length projects every point onto its start.
    if (squaredLength == 0.0) {
        t = 0.0;
        return start;
    }
    // For a line from (0, 0, 0) to (10, 0, 0) and p = (3, 4, 0) this is 30 / 100 = 0.3, so the
    // foot is (3, 0, 0).
    t = (p - start).Dot(direction) / squaredLength;
    return start + direction * t;
}

Real3 Line::Project(const Real3& p) const
{
    double t = 0.0;
    return Project(p, t);
}

// Beyond either end the nearest point is that end: with the line from (0, 0, 0) to (10, 0, 0), p =
// (12, 5, 0) has t = 1.2 and a distance of √29, about 5.39. `closest` is written before p is read
// for the last time, so the two must be different objects.
double Line::DistanceToPoint(const Real3& p, Real3& closest) const
{
    double t = 0.0;
    const Real3 projection = Project(p, t);
    if (t < 0.0)
        closest = GetStart();
    else if (t > 1.0)
        closest = GetEnd();
    else
        closest = projection;
    return (p - closest).Length();
}

bool Line::IntersectCircle(const Circle& circle, Real3& hit) const
{
    if (m_Start == m_End)
        return false;
    const Real3 center = circle.GetCenter();
    const double radius = circle.GetRadius();
    const Real3 a = GetStart() - center;
    const Real3 b = GetEnd() - center;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double squaredDr = dx * dx + dy * dy;
    // Catches a segment parallel to z, which has no extent in XY and would make the divisions
    // below divide by zero.
    if (std::sqrt(squaredDr) <= 0.0)
        return false;
    const double determinant = a.x * b.y - b.x * a.y;
    // Negative when the infinite line misses the circle, zero when it touches it. From (-5, 0) to
    // (5, 0) with radius 2 at the origin it is 4 * 100 - 0 = 400, giving crossings at x = 2 and x
    // = -2; the first is nearer the end and becomes the hit.
    const double discriminant = radius * radius * squaredDr - determinant * determinant;
    if (discriminant < 0.0)
        return false;
    const double root = std::sqrt(discriminant);
    // A zero dy has to count as positive: a sign of 0 would cancel the dx term and fold both
    // crossings of a horizontal line into one point.
    const double sign = dy < 0.0 ? -1.0 : 1.0;

    const Real3 first = Real3((determinant * dy + sign * dx * root) / squaredDr,
                            (std::fabs(dy) * root - determinant * dx) / squaredDr, 0.0)
        + center;
    const Real3 second = Real3((determinant * dy - sign * dx * root) / squaredDr,
                             (-determinant * dx - std::fabs(dy) * root) / squaredDr, 0.0)
        + center;

    auto onSegment = [this](const Real3& candidate) {
        double t = 0.0;
        const Real3 projection = Project(candidate, t);
        // The candidates carry the circle's z, so the distance check rejects a segment that passes
        // over or under the circle at another height.
        return t >= 0.0 && t <= 1.0 && (projection - candidate).Length() <= 1e-4;
    };
    const bool firstOn = onSegment(first);
    const bool secondOn = onSegment(second);
    if (!firstOn && !secondOn)
        return false;
    if (firstOn && secondOn)
        hit = (first - GetEnd()).Length() < (second - GetEnd()).Length() ? first : second;
    else
        hit = firstOn ? first : second;
    return true;
}

void Line::SwapEnds()
{
    std::swap(m_Start, m_End);
}

// Scales about the world origin, not the segment's middle: ends at x = 1 and x = 2 move to 2 and 4
// for s = 2. The width stays as it is.
void Line::Scale(double s)
{
    m_Start.SetPosition(m_Start.GetPosition() * s);
    m_End.SetPosition(m_End.GetPosition() * s);
}

void Line::Translate(const Real3& offset)
{
    m_Start.SetPosition(m_Start.GetPosition() + offset);
    m_End.SetPosition(m_End.GetPosition() + offset);
}

std::istream& operator>>(std::istream& stream, Line& line)
{
    Point start;
    Point end;
    double width = 1.0;
    // Reads into temporaries first, so a failed read leaves the line unchanged.
    if (stream >> start >> end >> width) {
        line.m_Start = start;
        line.m_End = end;
        line.m_Width = width;
    }
    return stream;
}

} // namespace velk::scene
