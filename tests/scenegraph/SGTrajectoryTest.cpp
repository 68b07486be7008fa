/*
 * Exercises a trajectory that keeps translation and rotation in two splines, fed by way points
 * that each hold one control point for either spline. Connecting a way point puts its pair into
 * the splines, and attributes or sampling calls then read the curve. The tests follow that path
 * through defaults, blending, retiming, foreign or repeated connections, and destruction of a
 * connected way point.
 */
#include "SceneGraphFixture.h"
#include "support/NodeAccess.h"

#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/Color.h"
#include "scenegraph/SGDoubleKey.h"
#include "scenegraph/SGTKey.h"
#include "scenegraph/SGTrajectory.h"
#include "scenegraph/SGWayPoint.h"

#include <cmath>
#include <string>
#include <vector>

namespace velk::scenegraph::test {
namespace {

constexpr double kPi = 3.141592653589793;

class TrajectoryTest : public SceneGraphTest, protected velk::test::NodeAccess {
protected:
    SGTrajectory* Trajectory()
    {
        // Both splines carry the name "path", which the trajectory later reports as its own. They
        // start without control points, so keys come only from connected nodes.
        return Add(new SGTrajectory(new spline::TCBSpline("path"), new spline::QuatSpline("path")));
    }

    // The frame is the key's time and the angle is in radians. The position is set after the
    // rotation matrix is built, so that one ParentTransform carries both parts of the key.
    SGWayPoint* WayPoint(double frame, const maths::Real3& position, double angleAboutY)
    {
        auto* wayPoint = Add(new SGWayPoint("wp"));
        maths::Matrix4x4 transform = maths::Quaternion(maths::Real3(0, 1, 0), angleAboutY).ToMatrix4x4();
        transform.SetTranslation(position);
        Set(wayPoint, "KnotValue", frame);
        Set(wayPoint, "ParentTransform", transform);
        return wayPoint;
    }
};

TEST_F(TrajectoryTest, NewTrajectoryAndWayPointHoldTheirTables)
{
    SGTrajectory* trajectory = Trajectory();
    SGWayPoint* wayPoint = WayPoint(0.0, { 0, 0, 0 }, 0.0);
    EXPECT_EQ(trajectory->GetType(), 46);
    EXPECT_EQ(wayPoint->GetType(), 50);
    EXPECT_TRUE(trajectory->IsUndoTracked());
    EXPECT_TRUE(wayPoint->IsUndoTracked());
    EXPECT_EQ(Get<scene::Color>(trajectory, "Color"), scene::Color(0, 1, 1, 1));
    // There is no current rotation attribute to match CurrentT; orientation is read through
    // SampleRotations instead.
    EXPECT_EQ(trajectory->GetAttribute("CurrentR"), nullptr);
    EXPECT_EQ(Get<maths::Real3>(trajectory, "ParentT"), maths::Real3(0, 0, 0));
    EXPECT_EQ(Get<double>(wayPoint, "Continuity"), 0.0);
    // A way point's tangents are the rotation control point's.
    EXPECT_NE(dynamic_cast<SGAttribute<maths::Quaternion>*>(wayPoint->GetAttribute("InTangent")), nullptr);
    EXPECT_NE(dynamic_cast<SGAttribute<maths::Quaternion>*>(wayPoint->GetAttribute("OutTangent")), nullptr);
    EXPECT_EQ(trajectory->GetName(), "path");
    // The constructor's text ends up in the Name attribute, while GetName stays empty.
    EXPECT_EQ(wayPoint->GetName(), "");
    EXPECT_EQ(Get<std::string>(wayPoint, "Name"), "wp");
}

TEST_F(TrajectoryTest, WayPointsKeyPositionAndOrientationTogether)
{
    SGTrajectory* trajectory = Trajectory();
    SGWayPoint* start = WayPoint(0.0, { 0, 0, 0 }, 0.0);
    SGWayPoint* end = WayPoint(20.0, { 20, 0, 0 }, kPi / 2);
    ASSERT_TRUE(Connect(start, trajectory));
    ASSERT_TRUE(Connect(end, trajectory));

    EXPECT_EQ(Get<int>(trajectory, "NbKeys"), 2);
    EXPECT_EQ(trajectory->GetRotationSpline()->GetControlPoints().size(), 2u);
    Set(trajectory, "Frame", 20.0);
    EXPECT_EQ(Get<maths::Real3>(trajectory, "CurrentT"), maths::Real3(20, 0, 0));
    // At frame 20 the curve gives x = 20, and a weight of 0.5 turns that into 10.
    Set(trajectory, "BlendingType", motionedit::AnimLayer::Override);
    Set(trajectory, "Weight", 0.5);
    EXPECT_EQ(Get<maths::Real3>(trajectory, "CurrentT"), maths::Real3(10, 0, 0));
    Set(trajectory, "Frame", 10.0);
    const double middle = Get<maths::Real3>(trajectory, "CurrentT").x;
    // The weight is still 0.5, so a curve value between 0 and 20 must come out between 0 and 10.
    // Only bounds are checked, since the exact value depends on the spline's shape.
    EXPECT_GT(middle, 0.0);
    EXPECT_LT(middle, 10.0);

    // Both ends are included, so 0 to 20 yields 21 samples. Weight is still 0.5 here, yet the last
    // samples are the full quarter turn and the full x = 20: sampling reads the curve without
    // blending. A first frame after the last gives an empty result.
    const std::vector<maths::Real3> rotations = trajectory->SampleRotations(0, 20);
    ASSERT_EQ(rotations.size(), 21u);
    EXPECT_NEAR(rotations.front().Length(), 0.0, 1e-9);
    EXPECT_NEAR(rotations.back().y, kPi / 2, 1e-9);
    EXPECT_NEAR(rotations.back().x, 0.0, 1e-9);
    EXPECT_NEAR(rotations.back().z, 0.0, 1e-9);
    EXPECT_EQ(trajectory->SampleTranslations(0, 20).back(), maths::Real3(20, 0, 0));
    EXPECT_TRUE(trajectory->SampleTranslations(3, 2).empty());

    // Both control points of a way point move together in time.
    Set(end, "KnotValue", 40.0);
    EXPECT_TRUE(trajectory->IsDirty());
    // The result is dropped on purpose; the read makes the dirty trajectory evaluate before the
    // control point times are compared.
    Get<maths::Real3>(trajectory, "CurrentT");
    EXPECT_EQ(end->GetTranslationControlPoint()->GetTime(), 40.0);
    EXPECT_EQ(end->GetRotationControlPoint()->GetTime(), 40.0);
}

// Only way points key both splines; a translation key shapes the path alone and other nodes are not read.
TEST_F(TrajectoryTest, NodesOtherThanWayPointsAreNotReadAsWayPoints)
{
    SGTrajectory* trajectory = Trajectory();
    auto* tKey = Add(new SGTKey(new spline::TCBControlPoint("t")));
    Set(tKey, "KnotValue", 5.0);
    auto* doubleKey = Add(new SGDoubleKey(new spline::DoubleControlPoint("d")));
    // Connecting a foreign node succeeds even though it adds no key, so acceptance of a connection
    // says nothing about the splines.
    ASSERT_TRUE(Connect(doubleKey, trajectory));
    ASSERT_TRUE(Connect(AddNode("plain"), trajectory));
    EXPECT_EQ(Get<int>(trajectory, "NbKeys"), 0);
    EXPECT_TRUE(trajectory->GetRotationSpline()->GetControlPoints().empty());

    ASSERT_TRUE(Connect(tKey, trajectory));
    // NbKeys counts the translation key although the rotation spline is still empty, so the two
    // splines may differ in length.
    EXPECT_EQ(Get<int>(trajectory, "NbKeys"), 1);
    EXPECT_TRUE(trajectory->GetRotationSpline()->GetControlPoints().empty());

    SGWayPoint* wayPoint = WayPoint(0.0, { 1, 0, 0 }, 0.0);
    ASSERT_TRUE(Connect(wayPoint, trajectory));
    // Connecting the same way point twice reports success but must not insert it again: the total
    // is one translation key plus one way point, with a single rotation control point.
    ASSERT_TRUE(Connect(wayPoint, trajectory));
    EXPECT_EQ(Get<int>(trajectory, "NbKeys"), 2);
    EXPECT_EQ(trajectory->GetRotationSpline()->GetControlPoints().size(), 1u);
}

TEST_F(TrajectoryTest, DestroyingAWayPointTakesBothControlPointsOut)
{
    SGTrajectory* trajectory = Trajectory();
    SGWayPoint* wayPoint = WayPoint(0.0, { 1, 0, 0 }, 0.0);
    ASSERT_TRUE(Connect(wayPoint, trajectory));
    ASSERT_TRUE(Connect(WayPoint(4.0, { 2, 0, 0 }, 0.0), trajectory));
    // The node leaves the graph before it is deleted, and the test never disconnects it, so taking
    // the control points out is left to these two steps.
    m_Graph->UnregisterNode(wayPoint);
    delete wayPoint;
    // The splines are inspected before NbKeys is read, so neither adding the points nor removing
    // them may wait for that read. The one left in each belongs to the way point at frame 4.
    EXPECT_EQ(trajectory->GetTranslationSpline()->GetControlPoints().size(), 1u);
    EXPECT_EQ(trajectory->GetRotationSpline()->GetControlPoints().size(), 1u);
    EXPECT_EQ(Get<int>(trajectory, "NbKeys"), 1);
}

} // namespace
} // namespace velk::scenegraph::test
