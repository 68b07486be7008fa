/*
 * Fits a spline to strokes of known shape and checks the number of keys, their times and their
 * distance from the stroke. Each test hands a polyline to CurveEditImpl, asks for a fit with a
 * given sample count, then reads the fitted spline back. Strokes and results sit behind static
 * functions, so they outlive a single test and the fixture has to reset the strokes. Key times are
 * lengths along the stroke, which is why the expected times can be worked out by hand.
 */
#include "command/CurveEditImpl.h"
#include "maths/Real3.h"
#include "scene/Color.h"
#include "scene/Point.h"
#include "scene/Polyline.h"
#include "spline/TCBControlPoint.h"
#include "spline/TCBSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velk::command::strokefittest {

using maths::Real3;

// Gives the points one colour and no explicit time, so a test varies the positions alone.
scene::Polyline MakePolyline(const std::vector<Real3>& positions)
{
    scene::Polyline polyline;
    for (const Real3& position : positions) {
        polyline.AddPoint(scene::Point(position, scene::Color(0, 0, 1, 1)));
    }
    return polyline;
}

// Call this after a fit and with the same positions, since it evaluates whichever spline was
// fitted last. For (0,0,0), (3,0,0), (3,4,0) it evaluates at 0, 3 and 7. Deviations between the
// stroke's points go unmeasured, and an empty list gives 0.
double MaxDistanceToStroke(const std::vector<Real3>& positions)
{
    // The fit is measured at the stroke's own points, placed by their length along the stroke.
    const spline::TCBSpline& fit = CurveEditImpl::GetFittedSpline();
    double along = 0.0;
    double worst = 0.0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (i > 0) {
            along += (positions[i] - positions[i - 1]).Length();
        }
        worst = std::max(worst, (fit.Evaluate(along) - positions[i]).Length());
    }
    return worst;
}

class StrokeFitTest : public ::testing::Test {
protected:
    // A projected stroke takes precedence over the drawn one, so a leftover would replace the
    // stroke a test sets. An empty polyline lets the drawn stroke through.
    void SetUp() override { CurveEditImpl::SetProjectedStrokePolyline(scene::Polyline()); }
    void TearDown() override
    {
        CurveEditImpl::SetProjectedStrokePolyline(scene::Polyline());
        CurveEditImpl::SetStrokePolyline(scene::Polyline());
    }
};

TEST_F(StrokeFitTest, StraightStrokeFitsWithTwoKeysAtItsEnds)
{
    // The segments are 1, 1.5 and 1.5 long, which puts the last key at time 4. Six samples are
    // requested, yet two keys are enough for a straight line.
    const std::vector<Real3> line { { 0, 0, 0 }, { 1, 0, 0 }, { 2.5, 0, 0 }, { 4, 0, 0 } };
    CurveEditImpl::SetStrokePolyline(MakePolyline(line));
    ASSERT_EQ(CurveEditImpl::FitStrokeWithSampleCount(6), 0);
    const auto& keys = CurveEditImpl::GetFittedSpline().GetControlPoints();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_DOUBLE_EQ(keys[0]->GetTime(), 0.0);
    EXPECT_DOUBLE_EQ(keys[1]->GetTime(), 4.0);
    EXPECT_NEAR((keys[0]->GetValue() - Real3(0, 0, 0)).Length(), 0.0, 1e-3);
    EXPECT_NEAR((keys[1]->GetValue() - Real3(4, 0, 0)).Length(), 0.0, 1e-3);
    EXPECT_LT(MaxDistanceToStroke(line), 0.1);
}

TEST_F(StrokeFitTest, SampleCountTwoGivesTwoKeysOverTheStrokeLength)
{
    // The length along the bend is 3 + 4 = 7, while its ends are only 5 apart, so the last key
    // time tells the two measures apart.
    const std::vector<Real3> bend { { 0, 0, 0 }, { 3, 0, 0 }, { 3, 4, 0 } };
    CurveEditImpl::SetStrokePolyline(MakePolyline(bend));
    ASSERT_EQ(CurveEditImpl::FitStrokeWithSampleCount(2), 0);
    const auto& keys = CurveEditImpl::GetFittedSpline().GetControlPoints();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_DOUBLE_EQ(keys[0]->GetTime(), 0.0);
    EXPECT_DOUBLE_EQ(keys[1]->GetTime(), 7.0);
    EXPECT_NEAR((keys[0]->GetValue() - Real3(0, 0, 0)).Length(), 0.0, 1e-3);
    EXPECT_NEAR((keys[1]->GetValue() - Real3(3, 4, 0)).Length(), 0.0, 1e-3);
}

TEST_F(StrokeFitTest, CurvedStrokeTakesMoreKeysToMeetTheTolerance)
{
    // Half a circle of radius 5, drawn as 40 chords. Their total length falls slightly short of 5
    // times pi, so the key times are compared with the sample parameters below and not with the
    // exact arc length.
    std::vector<Real3> arc;
    for (int i = 0; i <= 40; ++i) {
        const double a = 3.14159265358979323846 * i / 40.0;
        arc.emplace_back(5.0 * std::cos(a), 5.0 * std::sin(a), 0.0);
    }
    CurveEditImpl::SetStrokePolyline(MakePolyline(arc));
    ASSERT_EQ(CurveEditImpl::FitStrokeWithSampleCount(30), 0);
    const auto& keys = CurveEditImpl::GetFittedSpline().GetControlPoints();
    EXPECT_GT(keys.size(), 2u);
    EXPECT_LT(keys.size(), 30u);
    EXPECT_LT(MaxDistanceToStroke(arc), 0.1);
    const std::vector<double>& parameters = CurveEditImpl::GetSampleParameters();
    // The size is asserted first because front and back on an empty vector are undefined.
    ASSERT_EQ(parameters.size(), 30u);
    EXPECT_DOUBLE_EQ(keys.front()->GetTime(), parameters.front());
    EXPECT_DOUBLE_EQ(keys.back()->GetTime(), parameters.back());
}

TEST_F(StrokeFitTest, ShortStrokeIsHeldToTheFinerTolerance)
{
    // Under one world unit long the fit must come within 0.01, which a two-key fit of this bend misses.
    const std::vector<Real3> bend { { 0, 0, 0 }, { 0.3, 0, 0 }, { 0.3, 0.3, 0 } };
    // This bend is 0.3 + 0.3 = 0.6 long, which puts it under the one-unit limit.
    CurveEditImpl::SetStrokePolyline(MakePolyline(bend));
    ASSERT_EQ(CurveEditImpl::FitStrokeWithSampleCount(12), 0);
    EXPECT_GT(CurveEditImpl::GetFittedSpline().GetControlPoints().size(), 2u);
}

TEST_F(StrokeFitTest, UnreachableToleranceKeepsOneKeyPerSample)
{
    const std::vector<Real3> zigzag { { 0, 0, 0 }, { 1, 10, 0 }, { 2, -10, 0 }, { 3, 10, 0 }, { 4, -10, 0 },
        { 5, 10, 0 }, { 6, -10, 0 } };
    CurveEditImpl::SetStrokePolyline(MakePolyline(zigzag));
    // The sample count caps the keys: three samples cannot follow seven alternating points, yet
    // the fit still returns 0 and keeps all three.
    ASSERT_EQ(CurveEditImpl::FitStrokeWithSampleCount(3), 0);
    EXPECT_EQ(CurveEditImpl::GetFittedSpline().GetControlPoints().size(), 3u);
}

TEST_F(StrokeFitTest, ProjectedStrokeReplacesTheDrawnOne)
{
    // The drawn stroke is 9 long and the projected one 2, so the last key time shows which was
    // fitted. After the fit the stroke getter returns the projected polyline too.
    CurveEditImpl::SetStrokePolyline(MakePolyline({ { 0, 0, 0 }, { 0, 9, 0 } }));
    const scene::Polyline projected = MakePolyline({ { 1, 1, 1 }, { 3, 1, 1 } });
    CurveEditImpl::SetProjectedStrokePolyline(projected);
    ASSERT_EQ(CurveEditImpl::FitStrokeWithSampleCount(4), 0);
    EXPECT_EQ(CurveEditImpl::GetStrokePolyline(), projected);
    const auto& keys = CurveEditImpl::GetFittedSpline().GetControlPoints();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_DOUBLE_EQ(keys[1]->GetTime(), 2.0);
    EXPECT_NEAR((keys[1]->GetValue() - Real3(3, 1, 1)).Length(), 0.0, 1e-3);
}

TEST_F(StrokeFitTest, FewerThanTwoDistinctPointsAreRefused)
{
    const std::vector<std::vector<Real3>> cases { {}, { { 1, 2, 3 } } };
    for (const auto& points : cases) {
        CurveEditImpl::SetStrokePolyline(MakePolyline(points));
        EXPECT_EQ(CurveEditImpl::FitStrokeWithSampleCount(5), 2) << points.size() << " points";
        // A refusal must leave no control points, so that the keys of an earlier fit cannot pass
        // for this result.
        EXPECT_TRUE(CurveEditImpl::GetFittedSpline().GetControlPoints().empty());
    }
    // Points at one place but apart in time survive the polyline's own filter.
    scene::Polyline still;
    still.AddPoint(scene::Point(Real3(1, 2, 3), 0.0));
    still.AddPoint(scene::Point(Real3(1, 2, 3), 1.0));
    CurveEditImpl::SetStrokePolyline(still);
    // Two points are present, but the stroke has zero length, so it is refused with the same code
    // as an empty one.
    EXPECT_EQ(CurveEditImpl::FitStrokeWithSampleCount(5), 2);
}

} // namespace velk::command::strokefittest
