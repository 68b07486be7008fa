/*
 * Checks points, lines, planes, polylines and the sphere's line test with coordinates small enough
 * to work each expected value out by hand. The tests share no state: each builds its own objects,
 * and the polylines are mostly grown one sample at a time, which fills the cumulative lists of
 * length and time that the lookups read. Out-parameters are reused between calls inside a test, so
 * an expectation on one of them belongs to the call just before it. Tables of cases carry a label
 * that is printed when a row fails.
 */
#include "scene/Circle.h"
#include "scene/Line.h"
#include "scene/Plane.h"
#include "scene/Point.h"
#include "scene/Polyline.h"

#include "maths/Sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace velk::scene;
using velk::maths::Real3;
using velk::maths::Sphere;

namespace {

// Goes through AddPoint instead of the constructor that takes a point list, because that
// constructor leaves the cumulative lists empty and GetLengthAtTime would then answer -1. Samples
// that AddPoint skips are missing from the result.
Polyline MakePolyline(const std::vector<std::pair<Real3, double>>& samples)
{
    Polyline polyline;
    for (const auto& [position, time] : samples)
        polyline.AddPoint(Point(position, time));
    return polyline;
}

} // namespace

TEST(PointTest, EqualityComparesPositionColourAndExactTime)
{
    const Point base(Real3(1, 2, 3), 0.5);
    // Position is compared with a tolerance and time without one: 0.000009 off in x still counts
    // as equal and 0.00002 does not, while a time that differs by 0.0000001 is already unequal.
    EXPECT_TRUE(base == Point(Real3(1.000009, 2, 3), 0.5));
    EXPECT_FALSE(base == Point(Real3(1.00002, 2, 3), 0.5));
    EXPECT_FALSE(base == Point(Real3(1, 2, 3), 0.5000001));
    EXPECT_FALSE(base == Point("Point", Real3(1, 2, 3), 0.5, Color::Red));
    EXPECT_EQ(base.GetColor(), Color::White);
    EXPECT_EQ(base.GetType(), NodeTypes::Point);
}

TEST(PolylineTest, AddPointSkipsSamplesSameInPlaceAndTime)
{
    Polyline polyline;
    polyline.AddPoint(Point(Real3(0, 0, 0), 0.0));
    // A sample is dropped only when both place and time match the one before. The closeness test
    // here is looser than Point's equality: 0.00005 counts as the same place, though equality
    // already fails at 0.00002.
    polyline.AddPoint(Point(Real3(0.00005, 0, 0), 0.0));
    EXPECT_EQ(polyline.GetPointCount(), 1u);
    polyline.AddPoint(Point(Real3(0.00005, 0, 0), 0.5));
    ASSERT_EQ(polyline.GetPointCount(), 2u);
    // The tiny step still adds to the length once its time differs, so the sum is 0.00005 and not
    // zero.
    EXPECT_NEAR(polyline.GetLength(), 0.00005, 1e-15);
    EXPECT_EQ(polyline.GetCumulativeTimes(), (std::vector<double> { 0.0, 0.5 }));
    EXPECT_EQ(polyline.GetCumulativeLengths().size(), 2u);
}

TEST(PolylineTest, LengthTimeAndSpeedLookups)
{
    // The cumulative lengths are 0, 1, 3 at times 0, 1, 2. Time 1.5 is halfway through the second
    // step, so the length is 1 + 0.5 * 2 = 2, and length 2 maps back to 1.5. Arguments outside the
    // range are clamped to the nearer end, and the average speed is 3 / 2 = 1.5.
    const Polyline polyline = MakePolyline({ { { 0, 0, 0 }, 0 }, { { 1, 0, 0 }, 1 }, { { 3, 0, 0 }, 2 } });
    struct Case {
        const char* what;
        double actual;
        double expected;
    };
    const Case cases[] = {
        { "length at 1.5", polyline.GetLengthAtTime(1.5), 2.0 },
        { "length after the end", polyline.GetLengthAtTime(7.0), 3.0 },
        { "length before the start", polyline.GetLengthAtTime(-1.0), 0.0 },
        { "time at 2", polyline.GetTimeAtLength(2.0), 1.5 },
        { "time past the end", polyline.GetTimeAtLength(5.0), 2.0 },
        { "time before the start", polyline.GetTimeAtLength(-1.0), 0.0 },
        { "average speed", polyline.GetAverageSpeed(), 1.5 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.actual, c.expected) << c.what;

    // With one sample both lookups give 0, even though the sample's own time is 3, and the speed
    // is -1 because no time passes.
    const Polyline single = MakePolyline({ { { 4, 0, 0 }, 3 } });
    EXPECT_EQ(single.GetLengthAtTime(5.0), 0.0);
    EXPECT_EQ(single.GetTimeAtLength(5.0), 0.0);
    EXPECT_EQ(single.GetAverageSpeed(), -1.0);

    // Without samples the lookups give -1, which keeps "nothing to look up" apart from the valid
    // answer 0 above.
    const Polyline empty;
    EXPECT_EQ(empty.GetLengthAtTime(0.0), -1.0);
    EXPECT_EQ(empty.GetTimeAtLength(0.0), -1.0);
    EXPECT_EQ(empty.GetAverageSpeed(), -1.0);
}

TEST(PolylineTest, StartAndEndTimesBoundTheMotion)
{
    // The position rests until time 1, moves until 2 and rests again, so the motion is bounded by
    // the last sample before it and the first sample after it.
    const Polyline polyline
        = MakePolyline({ { { 0, 0, 0 }, 0 }, { { 0, 0, 0 }, 1 }, { { 1, 0, 0 }, 2 }, { { 1, 0, 0 }, 3 } });
    EXPECT_EQ(polyline.GetStartTime(), 1.0);
    EXPECT_EQ(polyline.GetEndTime(), 2.0);
    // If nothing moves, the start runs on to the last time and the end falls back to the first. A
    // start later than the end therefore means no motion.
    const Polyline still = MakePolyline({ { { 0, 0, 0 }, 0 }, { { 0, 0, 0 }, 1 } });
    EXPECT_EQ(still.GetStartTime(), 1.0);
    EXPECT_EQ(still.GetEndTime(), 0.0);
}

TEST(PolylineTest, PointAtParameterInterpolatesEverything)
{
    Polyline polyline;
    polyline.AddPoint(Point("a", Real3(0, 0, 0), 10.0, Color(0, 0, 0, 0)));
    polyline.AddPoint(Point("b", Real3(2, 0, 0), 12.0, Color(1, 1, 1, 1)));

    // Time 11 is halfway between 10 and 12, so position, colour and time are all averaged. The
    // name cannot be blended, and the new point gets "Point" instead of "a" or "b".
    const Point middle = polyline.PointAtTime(11.0);
    EXPECT_EQ(middle.GetPosition(), Real3(1, 0, 0));
    EXPECT_EQ(middle.GetColor(), Color(0.5, 0.5, 0.5, 0.5));
    EXPECT_DOUBLE_EQ(middle.GetTime(), 11.0);
    EXPECT_EQ(middle.GetName(), "Point");

    // A parameter outside the list yields the first or last point itself, which is why its name
    // survives.
    EXPECT_EQ(polyline.PointAtParameter(-1.0, polyline.GetCumulativeLengths()).GetName(), "a");
    EXPECT_EQ(polyline.PointAtParameter(9.0, polyline.GetCumulativeLengths()).GetName(), "b");
    // With an empty list there is no interval to search, so the result is a black point at the
    // origin. Black differs from the white that a Point has when no colour is given.
    const Point none = polyline.PointAtParameter(1.0, {});
    EXPECT_EQ(none.GetColor(), Color::Black);
    EXPECT_EQ(none.GetPosition(), Real3(0, 0, 0));

    // Lists longer than the points never reach past them.
    EXPECT_EQ(polyline.PointAtParameter(2.5, { 0.0, 1.0, 2.0, 3.0 }).GetName(), "b");
    EXPECT_EQ(Polyline().PointAtTime(1.0).GetColor(), Color::Black);
}

TEST(PolylineTest, EqualityAndPointsWithoutCumulativeLists)
{
    const std::vector<std::pair<Real3, double>> samples { { { 0, 0, 0 }, 0 }, { { 1, 1, 0 }, 1 } };
    EXPECT_EQ(MakePolyline(samples), MakePolyline(samples));
    Polyline wider = MakePolyline(samples);
    // Width takes part in equality, so two polylines with the same points can still differ.
    wider.SetWidth(2.0);
    EXPECT_NE(MakePolyline(samples), wider);

    // This constructor stores the points but builds no cumulative lists, so the length lookup
    // answers -1 despite two valid points. An index past the end gives a null pointer, which
    // callers have to check.
    const Polyline raw("trail", MakePolyline(samples).GetPoints(), 1.0);
    EXPECT_EQ(raw.GetPointCount(), 2u);
    EXPECT_TRUE(raw.GetCumulativeLengths().empty());
    EXPECT_EQ(raw.GetLengthAtTime(0.5), -1.0);
    EXPECT_EQ(raw.GetPoint(5), nullptr);
}

TEST(LineTest, ProjectionAndDistance)
{
    const Line line(Real3(0, 0, 0), Real3(1, 0, 0));
    Real3 closest;
    // The nearest point is clamped to the segment: (2, 1, 0) projects to x = 2, beyond the end, so
    // closest is the end (1, 0, 0) and the distance is sqrt(1 + 1).
    EXPECT_DOUBLE_EQ(line.DistanceToPoint(Real3(2, 1, 0), closest), std::sqrt(2.0));
    EXPECT_EQ(closest, Real3(1, 0, 0));
    EXPECT_DOUBLE_EQ(line.DistanceToPoint(Real3(0.5, 3, 0), closest), 3.0);
    EXPECT_EQ(closest, Real3(0.5, 0, 0));

    double t = 0.0;
    // Project treats the line as endless, unlike DistanceToPoint. A t of -2 lies two line lengths
    // before the start.
    EXPECT_EQ(line.Project(Real3(-2, 5, 0), t), Real3(-2, 0, 0));
    EXPECT_DOUBLE_EQ(t, -2.0);

    // Both ends coincide, so there is no direction to project on. The start point and t = 0 are
    // returned instead of a division by the zero length.
    const Line dot(Real3(1, 1, 1), Real3(1, 1, 1));
    EXPECT_EQ(dot.Project(Real3(5, 5, 5), t), Real3(1, 1, 1));
    EXPECT_EQ(t, 0.0);
    EXPECT_DOUBLE_EQ(dot.DistanceToPoint(Real3(1, 1, 3), closest), 2.0);
}

TEST(LineTest, IntersectCircleCases)
{
    const Circle unit(Real3(0, 0, 0), 1.0);
    struct Case {
        const char* what;
        Real3 start;
        Real3 end;
        bool hit;
        Real3 expected;
    };
    // When both crossings lie on the segment, the one nearer its end is returned, so reversing the
    // line moves the hit from x = 1 to x = -1. A segment wholly inside the circle reports no hit,
    // because the crossings at x = -1 and x = 1 lie beyond its ends.
    const Case cases[] = {
        { "through, nearer the end", { -2, 0, 0 }, { 2, 0, 0 }, true, { 1, 0, 0 } },
        { "through, reversed", { 2, 0, 0 }, { -2, 0, 0 }, true, { -1, 0, 0 } },
        { "vertical", { 0, -3, 0 }, { 0, 3, 0 }, true, { 0, 1, 0 } },
        { "one crossing", { 0, 0, 0 }, { 0, -2, 0 }, true, { 0, -1, 0 } },
        { "inside only", { -0.5, 0, 0 }, { 0.5, 0, 0 }, false, {} },
        { "miss", { -2, 2, 0 }, { 2, 2, 0 }, false, {} },
        { "degenerate", { 3, 0, 0 }, { 3, 0, 0 }, false, {} },
    };
    for (const Case& c : cases) {
        // The point is compared only for rows that hit; on a miss the test expects nothing of its
        // value.
        Real3 hit(9, 9, 9);
        EXPECT_EQ(Line(c.start, c.end).IntersectCircle(unit, hit), c.hit) << c.what;
        if (c.hit) {
            EXPECT_EQ(hit, c.expected) << c.what;
        }
    }
    Real3 hit;
    // Away from the origin, the crossings are at x = 4.5 and x = 5.5, and the latter is nearer the
    // end.
    ASSERT_TRUE(Line(Real3(4, 5, 2), Real3(6, 5, 2)).IntersectCircle(Circle(Real3(5, 5, 2), 0.5), hit));
    EXPECT_EQ(hit, Real3(5.5, 5, 2));
}

TEST(LineTest, EndsMoveAndSwap)
{
    Line line("segment", Real3(1, 0, 0), Real3(2, 0, 0), Color::Red, Color::Blue, 1.0, 2.0, 3.0);
    // Colours and times travel with their ends: the former end becomes a blue start, and the
    // former start time 1 becomes the end time.
    line.SwapEnds();
    EXPECT_EQ(line.GetStart(), Real3(2, 0, 0));
    EXPECT_EQ(line.GetStartColor(), Color::Blue);
    EXPECT_EQ(line.GetEndTime(), 1.0);
    // Scaling is about the origin, so x = 2 and x = 1 become 4 and 2. Translating afterwards
    // leaves y at 1; the other order would double it. Width is not scaled and stays 3.
    line.Scale(2.0);
    line.Translate(Real3(0, 1, 0));
    EXPECT_EQ(line.GetStart(), Real3(4, 1, 0));
    EXPECT_EQ(line.GetEnd(), Real3(2, 1, 0));
    EXPECT_DOUBLE_EQ(line.GetLength(), 2.0);
    EXPECT_EQ(line.PointAt(0.25), Real3(3.5, 1, 0));
    EXPECT_EQ(line.GetWidth(), 3.0);
}

TEST(LineTest, StreamInputReadsSeventeenNumbers)
{
    // Each end takes eight numbers, namely position, colour and time, and the width comes last: 8
    // + 8 + 1 = 17.
    std::istringstream in("1 2 3  1 0 0 1  0.5   4 5 6  0 1 0 1  1.5   2.0");
    Line line;
    ASSERT_TRUE(in >> line);
    EXPECT_EQ(line, Line("Line", Real3(1, 2, 3), Real3(4, 5, 6), Color::Red, Color::Green, 0.5, 1.5, 2.0));

    // The input ends inside the second position. A failed read must leave the line as it was, not
    // half filled.
    std::istringstream cut("1 2 3 1 0 0 1 0.5 4 5");
    Line untouched;
    EXPECT_FALSE(cut >> untouched);
    EXPECT_EQ(untouched, Line());
}

TEST(PlaneTest, SetNormalisesAndReflects)
{
    Plane plane;
    // Set returns 0 on success. The normal of length 2 is scaled to unit length, and D is minus
    // the dot product of normal and point, here -1. Reflecting z = 3, two above the plane at z =
    // 1, lands two below it at z = -1.
    EXPECT_EQ(plane.Set(Real3(0, 0, 1), Real3(0, 0, 2)), 0);
    EXPECT_EQ(plane.GetNormal(), Real3(0, 0, 1));
    EXPECT_DOUBLE_EQ(plane.GetD(), -1.0);
    EXPECT_EQ(plane.Reflect(Real3(0, 0, 3)), Real3(0, 0, -1));

    // A zero normal has no direction, so Set returns -1 and the plane keeps its former point and
    // D.
    EXPECT_EQ(plane.Set(Real3(5, 5, 5), Real3(0, 0, 0)), -1);
    EXPECT_EQ(plane.GetPoint(), Real3(0, 0, 1));
    EXPECT_DOUBLE_EQ(plane.GetD(), -1.0);
}

TEST(PlaneTest, IntersectLine)
{
    const Plane plane(Real3(0, 0, 1), Real3(0, 0, 1));
    Real3 hit;
    double t = -7.0;
    // z climbs from 0 to 4 and meets the plane z = 1 after a quarter of the way, where x is 0.25 *
    // 2 = 0.5.
    plane.Intersect(Line(Real3(0, 0, 0), Real3(2, 0, 4)), hit, &t);
    EXPECT_EQ(hit, Real3(0.5, 0, 1));
    EXPECT_DOUBLE_EQ(t, 0.25);

    // The next line runs parallel to the plane. The hit is then set to the origin and t is not
    // written, so the marker value -7 must survive.
    t = -7.0;
    plane.Intersect(Line(Real3(0, 0, 0), Real3(1, 0, 0)), hit, &t);
    EXPECT_EQ(hit, Real3(0, 0, 0));
    EXPECT_EQ(t, -7.0);
    // The segment stops at z = 3, short of the plane at z = 1, yet a point is returned: the
    // intersection is with the endless line.
    EXPECT_EQ(plane.Intersect(Line(Real3(1, 1, 5), Real3(1, 1, 3))), Real3(1, 1, 1));
}

TEST(PlaneTest, BasisSpansThePlaneForEveryNormal)
{
    // A basis built by crossing the normal with a fixed axis breaks down when the two are almost
    // parallel, so the list holds coordinate axes, both directions of x and a normal just off -x.
    const Real3 normals[] = { { 0, 0, 1 }, { 1, 0, 0 }, { -1, 0, 0 }, { 0.6, -0.8, 0 }, { -0.999999, 0.001, 0 } };
    for (Real3 normal : normals) {
        normal.Normalize();
        Plane plane;
        plane.Set(Real3(0, 0, 0), normal);
        Real3 u;
        Real3 v;
        plane.GetBasis(u, v);
        EXPECT_NEAR(u.Length(), 1.0, 1e-9) << normal;
        EXPECT_NEAR(v.Length(), 1.0, 1e-9) << normal;
        EXPECT_NEAR(u.Dot(v), 0.0, 1e-9) << normal;
        EXPECT_NEAR(u.Dot(normal), 0.0, 1e-9) << normal;
        EXPECT_NEAR(v.Dot(normal), 0.0, 1e-9) << normal;
    }
}

TEST(SphereLineTest, IntersectLineGivesFractionAndPoint)
{
    // The sphere spans x from 4 to 6, so the line from 0 to 10 enters it at 4, which is t = 0.4.
    // The line that ends at x = 3 misses, since this test is limited to the segment.
    const Sphere sphere(Real3(5, 0, 0), 1.0f);
    double t = 0.0;
    Real3 point;
    ASSERT_TRUE(sphere.IntersectLine(Line(Real3(0, 0, 0), Real3(10, 0, 0)), t, point));
    EXPECT_DOUBLE_EQ(t, 0.4);
    EXPECT_EQ(point, Real3(4, 0, 0));
    EXPECT_FALSE(sphere.IntersectLine(Line(Real3(0, 0, 0), Real3(3, 0, 0)), t));
    // A start inside the sphere counts as a hit at once, with t = 0 and the start itself, not the
    // exit at x = 4.
    ASSERT_TRUE(sphere.IntersectLine(Line(Real3(5.5, 0, 0), Real3(0, 0, 0)), t, point));
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(point, Real3(5.5, 0, 0));
}
