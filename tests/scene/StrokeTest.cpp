/*
 * Exercises strokes, which are chains of line segments grown point by point, from drawing through
 * preparation to queries and edits. Prepare builds the spline and the curvature samples keyed by
 * length, and the spline and curvature queries are tried after it; segment lookup, distances and
 * cutting need only the segments and their cumulative lengths. Moving or reversing a stroke undoes
 * the preparation, so Prepare has to be called again before the curvature is used. Two shapes
 * recur: a straight stroke of length 10 and an L whose corner lies at length 10 of 20.
 */
#include "scene/sketch/Stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace velk::scene;
using velk::maths::Real3;

namespace {

// The first point only starts the stroke, and each later one adds a segment from the previous
// point. AddPoint drops repeats, so there can be fewer segments than points minus one.
Stroke MakeStroke(const std::vector<Real3>& points)
{
    Stroke stroke;
    for (const Real3& p : points)
        stroke.AddPoint(p);
    return stroke;
}

// Along x from 0 to 10 in unit steps.
Stroke StraightStroke()
{
    std::vector<Real3> points;
    // The bound is inclusive: 11 points make 10 segments, and the counts expected of the spline
    // and the curvature samples rest on this.
    for (int i = 0; i <= 10; ++i)
        points.emplace_back(i, 0, 0);
    return MakeStroke(points);
}

// Two legs of length 10, so lengths 0 to 10 lie on the x axis and 10 to 20 run up at x = 10.
Stroke LShapedStroke()
{
    return MakeStroke({ { 0, 0, 0 }, { 10, 0, 0 }, { 10, 10, 0 } });
}

// Neighbouring segments share a point, so the start plus the end of each segment gives every point
// once. A stroke with a single point has no segments and yields an empty list.
std::vector<Real3> PointsOf(const Stroke& stroke)
{
    std::vector<Real3> points;
    if (stroke.IsEmpty())
        return points;
    points.push_back(stroke.GetStartPoint());
    for (const Line& line : stroke.GetLines())
        points.push_back(line.GetEnd());
    return points;
}

} // namespace

TEST(StrokeTest, AddPointSkipsRepeatsAndKeepsLengths)
{
    // The second point is only 0.000001 from the first and is skipped. The one segment left is a
    // 3-4-5 triangle's long side, hence the lengths 0 and 5.
    const Stroke stroke = MakeStroke({ { 0, 0, 0 }, { 0, 0, 0.000001 }, { 3, 4, 0 } });
    EXPECT_EQ(stroke.GetLineCount(), 1u);
    EXPECT_EQ(stroke.GetCumulativeLengths(), (std::vector<double> { 0.0, 5.0 }));
    EXPECT_EQ(stroke.GetLength(), 5.0);
    EXPECT_EQ(stroke.GetType(), 16);
    EXPECT_EQ(stroke.GetName(), "Stroke");

    Stroke single;
    single.AddPoint(Real3(1, 1, 1));
    EXPECT_TRUE(single.IsStarted());
    // Started and empty are separate states: one point starts a stroke, but it stays empty until
    // there is a segment. Its end point then reads as the origin, not (1, 1, 1), and distances
    // give -1.
    EXPECT_TRUE(single.IsEmpty());
    EXPECT_EQ(single.GetEndPoint(), Real3(0, 0, 0));
    EXPECT_EQ(single.DistanceToPoint(Real3(0, 0, 0)), -1.0);
}

TEST(StrokeTest, PrepareSamplesCurvatureAtUnitSteps)
{
    Stroke stroke = StraightStroke();
    stroke.Prepare();
    ASSERT_TRUE(stroke.IsPrepared());
    EXPECT_EQ(stroke.GetSpline().GetControlPoints().size(), 11u);
    const auto& curvature = stroke.GetCurvature();
    // Samples sit at lengths 1 to 9; both ends of the stroke are left out.
    ASSERT_EQ(curvature.size(), 9u);
    EXPECT_EQ(curvature.begin()->first, 1.0);
    EXPECT_EQ(curvature.rbegin()->first, 9.0);
    for (const auto& [length, value] : curvature)
        EXPECT_NEAR(value, 0.0, 1e-12) << length;
    EXPECT_EQ(stroke.SplinePointAt(4.5), Real3(4.5, 0, 0));

    // A length of 1.5 is too short for a sample, even though length 1 lies within it.
    Stroke shortStroke = MakeStroke({ { 0, 0, 0 }, { 1.5, 0, 0 } });
    shortStroke.Prepare();
    EXPECT_TRUE(shortStroke.GetCurvature().empty());
}

// A stroke of any length costs at most the limit's worth of samples, spread over its whole length, and one that
// reaches infinity none; a stroke within the limit keeps its unit steps.
TEST(StrokeTest, CurvatureSamplesStayWithinTheLimitWhateverTheLength)
{
    constexpr double kLimit = static_cast<double>(Stroke::kMaxCurvatureSamples);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double end;
        std::size_t samples;
        double firstLength;
    };
    // Up to limit + 1 units the step is 1. Beyond that the step is the length divided by limit +
    // 1, so the first sample lies one such step in and the last stays short of the end. At 1e17
    // neighbouring doubles are 16 apart, so a loop that added 1 would never advance.
    const Case cases[] = {
        { "longest stroke sampled at unit steps", kLimit + 1, Stroke::kMaxCurvatureSamples, 1.0 },
        { "a million units", 1e6, Stroke::kMaxCurvatureSamples, 1e6 / (kLimit + 1) },
        { "past the doubles' integers", 1e17, Stroke::kMaxCurvatureSamples, 1e17 / (kLimit + 1) },
        { "the largest float", 3e38, Stroke::kMaxCurvatureSamples, 3e38 / (kLimit + 1) },
        { "an infinite end", inf, 0, 0.0 },
    };
    for (const Case& c : cases) {
        Stroke stroke = MakeStroke({ { 0, 0, 0 }, { c.end, 0, 0 } });
        stroke.Prepare();
        const auto& curvature = stroke.GetCurvature();
        ASSERT_EQ(curvature.size(), c.samples) << c.what;
        // The infinite stroke has no samples, and the first and last entry of an empty map must
        // not be read.
        if (c.samples > 0) {
            EXPECT_DOUBLE_EQ(curvature.begin()->first, c.firstLength) << c.what;
            EXPECT_LE(curvature.rbegin()->first, c.end) << c.what;
        }
    }
    // The corner of a long L is still where the curvature peaks.
    Stroke corner = MakeStroke({ { 0, 0, 0 }, { 1e6, 0, 0 }, { 1e6, 1e6, 0 } });
    corner.Prepare();
    // The samples are 2e6 / (limit + 1) apart on this stroke of length 2e6, so the peak found may
    // miss the corner by up to one step.
    EXPECT_NEAR(corner.GetHighCurvature(1e6, 1e5), 1e6, 2e6 / (kLimit + 1));
}

TEST(StrokeTest, HighCurvatureWindowRules)
{
    Stroke straight = StraightStroke();
    straight.Prepare();
    Stroke corner = LShapedStroke();
    corner.Prepare();
    struct Case {
        const char* what;
        // A reference, so that each row queries the prepared stroke itself; the strokes must
        // outlive the table.
        const Stroke& stroke;
        double T;
        double range;
        double expected;
    };
    // The window is T plus and minus range, and the result is the length of the strongest sample
    // in it. T = 5 with range 2 covers 3 to 7 on a straight stroke, where all are equal, so the
    // lowest, 3, wins. T = 0 starts at the first sample, 1. A window of 11 to 13 lies past the end
    // and gives the stroke's length, 10, which is not a sample at all.
    const Case cases[] = {
        { "first of equal maxima", straight, 5, 2, 3 },
        { "window past the end", straight, 12, 1, 10 },
        { "zero range", straight, 5, 0, 5 },
        { "zero T", straight, 0, 3, 1 },
        { "window clipped by the end", straight, 9.5, 1, 9 },
        { "the corner", corner, 10, 3, 10 },
        // Before the corner the fitted curve bends more the nearer it gets.
        { "rising towards the corner", corner, 4, 2, 6 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.stroke.GetHighCurvature(c.T, c.range), c.expected) << c.what;
}

TEST(StrokeTest, HighCurvatureRejectsBadInputWithItsMessages)
{
    Stroke unprepared = StraightStroke();
    Stroke prepared = StraightStroke();
    prepared.Prepare();
    struct Case {
        const Stroke& stroke;
        double T;
        double range;
        const char* message;
    };
    // The last two rows break several rules at once and so fix the order of the checks: missing
    // curvature is reported first, then the range, then T.
    const Case cases[] = {
        { unprepared, 5, 1, "GetHighCurvature: curvature empty\n" },
        { prepared, 5, -1, "GetHighCurvature: range must be > 0.\n" },
        { prepared, -1, 1, "GetHighCurvature: T must be > 0.\n" },
        { unprepared, -1, -1, "GetHighCurvature: curvature empty\n" },
        { prepared, -1, -1, "GetHighCurvature: range must be > 0.\n" },
    };
    for (const Case& c : cases) {
        // Only one capture of standard output may be active, so each row starts its own and ends
        // it before the next. The whole output is compared, so printing a second message would
        // fail too.
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.stroke.GetHighCurvature(c.T, c.range), -1.0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    }
}

TEST(StrokeTest, SegmentLookupAndPoints)
{
    const Stroke stroke = LShapedStroke();
    struct Case {
        double length;
        int segment;
        Real3 linear;
    };
    // A length on a shared point belongs to the earlier segment, so 10 is in segment 0. Just past
    // the end, 20.00000001 still counts as the end, while 21 and -1 give index -2 and the origin.
    // The origin is also this stroke's real start, so only the index tells the two apart.
    const Case cases[] = {
        { 0, 0, { 0, 0, 0 } },
        { 5, 0, { 5, 0, 0 } },
        { 10, 0, { 10, 0, 0 } },
        { 15, 1, { 10, 5, 0 } },
        { 20, 1, { 10, 10, 0 } },
        { 20.00000001, 1, { 10, 10, 0 } },
        { 21, -2, { 0, 0, 0 } },
        { -1, -2, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stroke.GetSegmentIndex(c.length), c.segment) << c.length;
        EXPECT_EQ(stroke.LinearPointAt(c.length), c.linear) << c.length;
    }
    // The length must lie within the named segment: segment 1 covers 10 to 20, so 5 is refused.
    // Segments 7 and -1 do not exist. All three give the origin.
    EXPECT_EQ(stroke.PointAtLength(1, 5), Real3(0, 0, 0));
    EXPECT_EQ(stroke.PointAtLength(7, 5), Real3(0, 0, 0));
    EXPECT_EQ(stroke.PointAtLength(-1, 5), Real3(0, 0, 0));
    // An empty stroke answers -1, distinct from the -2 for a length out of range.
    EXPECT_EQ(Stroke().GetSegmentIndex(0), -1);
}

TEST(StrokeTest, DistanceAndClosestLength)
{
    const Stroke stroke = StraightStroke();
    EXPECT_DOUBLE_EQ(stroke.DistanceToPoint(Real3(5, 2, 0)), 2.0);
    Real3 closest;
    double length = 0.0;
    EXPECT_DOUBLE_EQ(stroke.DistanceToPoint(Real3(5, 2, 0), 0, 10, closest, length), 2.0);
    EXPECT_DOUBLE_EQ(length, 5.0);
    EXPECT_EQ(closest, Real3(5, 0, 0));

    // Within a window the nearest point is the window's end, though closest stays on the segment's line.
    EXPECT_DOUBLE_EQ(stroke.DistanceToPoint(Real3(8, 0, 0), 2.5, 4.5, closest, length), 3.5);
    EXPECT_DOUBLE_EQ(length, 4.5);
    EXPECT_EQ(closest, Real3(8, 0, 0));

    // Equally near both legs of the corner: the later segment wins, and closest lies on its line.
    const Stroke bend = LShapedStroke();
    // The nearest point is the corner (10, 0, 0), two away in both x and y, hence sqrt(4 + 4).
    EXPECT_DOUBLE_EQ(bend.DistanceToPoint(Real3(12, -2, 0), 0, 20, closest, length), std::sqrt(8.0));
    EXPECT_EQ(closest, Real3(10, -2, 0));
    EXPECT_DOUBLE_EQ(length, 10.0);

    // A window that clips the winning segment still gives the length of the nearest point itself.
    const Stroke corner = LShapedStroke();
    // The window is 14 plus and minus 3, or 11 to 17. The point projects to (10, 4, 0), which is
    // 10 + 4 = 14 along the stroke.
    EXPECT_DOUBLE_EQ(corner.GetClosestLengthNear(Real3(12, 4, 0), 14, 3), 14.0);
    EXPECT_DOUBLE_EQ(corner.GetClosestLengthNear(Real3(12, 4, 0), 10, 20), 14.0);
    EXPECT_DOUBLE_EQ(corner.DistanceToPointNear(Real3(3, 1, 0), 10, 20), 3.0);
    EXPECT_EQ(Stroke().GetClosestLengthNear(Real3(0, 0, 0), 1, 1), -1.0);
}

TEST(StrokeTest, SubStrokeCutsAtLengths)
{
    const Stroke stroke = StraightStroke();
    // The cut ends become new points, and the stroke's own points strictly between them are kept.
    // A cut inside one segment leaves a single segment, a start below 0 is clamped to the stroke's
    // start, and an equal or reversed pair of lengths gives an empty stroke.
    EXPECT_EQ(PointsOf(stroke.SubStroke(2.5, 4.5)),
        (std::vector<Real3> { { 2.5, 0, 0 }, { 3, 0, 0 }, { 4, 0, 0 }, { 4.5, 0, 0 } }));
    EXPECT_EQ(PointsOf(stroke.SubStroke(3.2, 3.7)), (std::vector<Real3> { { 3.2, 0, 0 }, { 3.7, 0, 0 } }));
    EXPECT_EQ(PointsOf(stroke.SubStroke(-5, 1.5)), (std::vector<Real3> { { 0, 0, 0 }, { 1, 0, 0 }, { 1.5, 0, 0 } }));
    EXPECT_TRUE(stroke.SubStroke(4, 4).IsEmpty());
    EXPECT_TRUE(stroke.SubStroke(5, 1).IsEmpty());
    EXPECT_FALSE(stroke.SubStroke(2.5, 4.5).IsPrepared());
}

TEST(StrokeTest, ReverseRunsBackwards)
{
    Stroke stroke = LShapedStroke();
    stroke.Prepare();
    stroke.Reverse();
    // Curvature samples are keyed by length from the start, which is now the other end, so spline
    // and samples are dropped instead of being kept with wrong keys.
    EXPECT_FALSE(stroke.IsPrepared());
    EXPECT_TRUE(stroke.GetCurvature().empty());
    EXPECT_TRUE(stroke.GetSpline().GetControlPoints().empty());
    EXPECT_EQ(stroke.GetStartPoint(), Real3(10, 10, 0));
    EXPECT_EQ(PointsOf(stroke), (std::vector<Real3> { { 10, 10, 0 }, { 10, 0, 0 }, { 0, 0, 0 } }));
    EXPECT_EQ(stroke.GetCumulativeLengths(), (std::vector<double> { 0, 10, 20 }));
    // Points drawn afterwards continue from the new end.
    stroke.AddPoint(Real3(0, 5, 0));
    // The end is now (0, 0, 0), so the new point adds 5 to 20. Continuing from the old end would
    // add more.
    EXPECT_EQ(stroke.GetLength(), 25.0);
}

TEST(StrokeTest, MovesUnprepareAndKeepLengthsConsistent)
{
    Stroke stroke = MakeStroke({ { 1, 1, 0 }, { 4, 5, 0 } });
    stroke.Prepare();
    stroke.AddPoint(Real3(4, 8, 0));
    // Unlike the moves below, adding a point leaves the stroke marked as prepared.
    EXPECT_TRUE(stroke.IsPrepared());

    stroke.Translate(Real3(1, 0, 0));
    EXPECT_FALSE(stroke.IsPrepared());
    EXPECT_EQ(stroke.GetStartPoint(), Real3(2, 1, 0));
    EXPECT_EQ(stroke.GetLength(), 8.0);

    // Offsets from the start (2, 1, 0) are doubled: (5, 5, 0) is (3, 4) away and goes to (6, 8)
    // away, which is (8, 9, 0). The cumulative lengths must double as well, or the point added
    // next would not bring the total to 16 + 1 = 17.
    stroke.ScaleAboutStart(2.0);
    EXPECT_EQ(PointsOf(stroke), (std::vector<Real3> { { 2, 1, 0 }, { 8, 9, 0 }, { 8, 15, 0 } }));
    EXPECT_EQ(stroke.GetCumulativeLengths(), (std::vector<double> { 0, 10, 16 }));
    stroke.AddPoint(Real3(8, 16, 0));
    EXPECT_EQ(stroke.GetLength(), 17.0);

    stroke.Prepare();
    stroke.Clear();
    EXPECT_FALSE(stroke.IsStarted());
    EXPECT_EQ(stroke.GetLength(), 0.0);
    EXPECT_TRUE(stroke.GetSpline().GetControlPoints().empty());
}

TEST(StrokeTest, CopiesEvaluateLikeTheSourceAndOwnTheirKeys)
{
    auto source = std::make_unique<Stroke>(LShapedStroke());
    source->Prepare();
    const Stroke copy(*source);
    // The target is prepared with 11 points first, so the assignment has to replace existing
    // spline data, not just fill an empty stroke.
    Stroke assigned = StraightStroke();
    assigned.Prepare();
    assigned = *source;
    const Real3 expected = source->SplinePointAt(12.5);
    // The source is destroyed before the copies are evaluated. A copy that still pointed at the
    // source's keys would read freed memory here.
    source.reset();

    // The cast gives both list entries the same pointer type, which the deduction of the braced
    // list requires.
    for (const Stroke* stroke : { &copy, static_cast<const Stroke*>(&assigned) }) {
        EXPECT_TRUE(stroke->IsPrepared());
        EXPECT_EQ(stroke->SplinePointAt(12.5), expected);
        EXPECT_DOUBLE_EQ(stroke->GetHighCurvature(10, 3), 10.0);
        EXPECT_EQ(stroke->GetSpline().GetControlPoints().size(), 3u);
    }
}

TEST(StrokeTest, EqualityComparesSegmentsOnly)
{
    Stroke a = LShapedStroke();
    const Stroke b = LShapedStroke();
    // Preparing one side only shows that spline and curvature play no part in equality.
    a.Prepare();
    EXPECT_TRUE(a == b);
    Stroke longer = LShapedStroke();
    longer.AddPoint(Real3(0, 10, 0));
    // Compared both ways round, because a comparison that walked only the left side's segments
    // would accept the shorter stroke on the left.
    EXPECT_FALSE(a == longer);
    EXPECT_FALSE(longer == a);
}

TEST(StrokeTest, SetLinesAndStreamInput)
{
    Stroke stroke;
    stroke.SetLines({ Line(Real3(0, 0, 0), Real3(1, 0, 0)), Line(Real3(1, 0, 0), Real3(1, 2, 0)) });
    EXPECT_EQ(PointsOf(stroke), (std::vector<Real3> { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 2, 0 } }));
    // A second call replaces the earlier segments and does not append to them.
    stroke.SetLines({ Line(Real3(5, 5, 5), Real3(6, 5, 5)) });
    EXPECT_EQ(PointsOf(stroke), (std::vector<Real3> { { 5, 5, 5 }, { 6, 5, 5 } }));

    // A name is followed by segments of 17 numbers each: position, colour and time for both ends,
    // then the width. The trailing "9 9" is too short for a segment, so reading stops there and
    // the two complete ones are kept.
    std::istringstream in("left 0 0 0 1 1 1 1 0  1 0 0 1 1 1 1 0  1"
                          "  1 0 0 1 1 1 1 0  1 3 0 1 1 1 1 0  1"
                          "  9 9");
    std::pair<std::string, Stroke> named;
    in >> named;
    EXPECT_EQ(named.first, "left");
    EXPECT_EQ(PointsOf(named.second), (std::vector<Real3> { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 3, 0 } }));
}
