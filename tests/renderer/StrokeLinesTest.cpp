/*
 * Checks how a scene polyline is copied into an ovra wide line by UpdateStrokeLine and
 * FillPolylineLine. A PolylineClass carries the line's id and point count from one call to the
 * next, so each test calls the functions in sequence on one object and then reads the line back
 * from the ovra library by that id.
 */
#include "ovra/Library.h"
#include "ovra/engine/Polyline.h"
#include "ovra/ovra.h"
#include "renderer/RendererPolylines.h"
#include "scene/Polyline.h"
#include "support/GlTestContext.h"

#include <gtest/gtest.h>

namespace {

using namespace velk;
using renderer::PolylineClass;

// Point i lies at (i, 2i, 0), so a point read back tells its own index: the last of 5 is (4, 8,
// 0). A count of 0 gives a polyline with no points.
scene::Polyline Stroke(int count, double width = 3.0)
{
    std::vector<scene::Point> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(maths::Real3(i, 2.0 * i, 0.0), scene::Color(0.5, 0.25, 1.0, 1.0));
    return scene::Polyline("Stroke", points, width);
}

class StrokeLines : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_Session.ok()) << test::GlTestContext::error(); }
    void TearDown() override { ovra::polyline_killall(); }

    // Gives null when the polyline under this id is not a WideLine.
    static const ovra::engine::WideLine* Line(int id)
    {
        return dynamic_cast<const ovra::engine::WideLine*>(ovra::library().polylines.find(id));
    }

    // As a member it outlives TearDown, so polyline_killall still runs within the session.
    test::OvraSession m_Session;
};

TEST_F(StrokeLines, AGrowingStrokeAddsOnlyItsNewPointsAndAShorterOneStartsAgain)
{
    PolylineClass sketch("SketchPolyline");
    sketch.m_WideLineId = ovra::polyline_wideline_create(renderer::kPolylinePointsMax, 1.0f);
    struct Step {
        int stroke;
        std::size_t points;
    };
    // The same object goes through all steps: 3 to 5 grows, 5 again changes nothing, 2 is shorter
    // than what the line holds, and 0 empties it.
    for (const Step& step : { Step { 3, 3 }, Step { 5, 5 }, Step { 5, 5 }, Step { 2, 2 }, Step { 0, 0 } }) {
        renderer::UpdateStrokeLine(sketch, Stroke(step.stroke));
        const ovra::engine::WideLine* line = Line(sketch.m_WideLineId);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->num_points(), step.points) << step.stroke;
        EXPECT_EQ(sketch.m_PointCount, step.points) << step.stroke;
        // With no points, step.points - 1 would wrap round, as it is unsigned.
        if (step.points > 0) {
            // The last point is the stroke's last point, with w = 1 and its colour.
            const float* last = line->point(step.points - 1);
            const float expected[8]
                = { float(step.points - 1), float(2 * (step.points - 1)), 0.0f, 1.0f, 0.5f, 0.25f, 1.0f, 1.0f };
            for (int i = 0; i < 8; ++i)
                EXPECT_FLOAT_EQ(last[i], expected[i]) << step.stroke << " " << i;
            EXPECT_FLOAT_EQ(line->width(), 3.0f);
        }
    }
}

TEST_F(StrokeLines, TheFirstCurveEditStrokeOnlyMakesItsLine)
{
    PolylineClass curveEdit("CurveEditPolyline");
    // An empty stroke creates no line, so the id stays 0. The first stroke with points creates the
    // line at full capacity but leaves it empty; only the next call fills in the 4 points.
    renderer::UpdateStrokeLine(curveEdit, Stroke(0));
    EXPECT_EQ(curveEdit.m_WideLineId, 0);
    renderer::UpdateStrokeLine(curveEdit, Stroke(4));
    ASSERT_NE(Line(curveEdit.m_WideLineId), nullptr);
    EXPECT_EQ(Line(curveEdit.m_WideLineId)->num_points(), 0u);
    EXPECT_EQ(Line(curveEdit.m_WideLineId)->capacity(), renderer::kPolylinePointsMax);
    renderer::UpdateStrokeLine(curveEdit, Stroke(4));
    EXPECT_EQ(Line(curveEdit.m_WideLineId)->num_points(), 4u);
}

TEST_F(StrokeLines, LinesOverThePointLimitStayEmptyAndSaySoEveryTime)
{
    PolylineClass node("PolylineNode");
    node.m_WideLineId = ovra::polyline_wideline_create(renderer::kPolylinePointsMax, 1.0f);
    // The width passed here, 2.0, wins over the stroke's own 3.0.
    ASSERT_TRUE(renderer::FillPolylineLine(node, Stroke(3), 2.0, false));
    EXPECT_EQ(Line(node.m_WideLineId)->num_points(), 3u);
    EXPECT_FALSE(node.m_Visible);
    EXPECT_FLOAT_EQ(Line(node.m_WideLineId)->width(), 2.0f);

    // One point over the limit of 10000. The second pass shows that the message is repeated for a
    // line already refused.
    const scene::Polyline tooLong = Stroke(10001);
    for (int frame = 0; frame < 2; ++frame) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(renderer::FillPolylineLine(node, tooLong, 2.0, true));
        EXPECT_NE(testing::internal::GetCapturedStdout().find(
                      "Number of vertices in polyline is exceeding the limit authorized: 10001/10000"),
            std::string::npos);
        EXPECT_EQ(Line(node.m_WideLineId)->num_points(), 0u);
        // The count is set to the maximum although the line itself holds no points.
        EXPECT_EQ(node.m_PointCount, renderer::kPolylinePointsMax);
    }

    PolylineClass sketch("SketchPolyline");
    sketch.m_WideLineId = ovra::polyline_wideline_create(renderer::kPolylinePointsMax, 1.0f);
    renderer::UpdateStrokeLine(sketch, Stroke(2));
    testing::internal::CaptureStdout();
    renderer::UpdateStrokeLine(sketch, tooLong);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("exceeding the limit authorized"), std::string::npos);
    // Unlike FillPolylineLine, a refused stroke update keeps the 2 points already drawn.
    EXPECT_EQ(Line(sketch.m_WideLineId)->num_points(), 2u);
}

} // namespace
