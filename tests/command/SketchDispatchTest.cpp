/*
 * Checks what becomes of a drawn stroke: which joints turn, which result or warning comes back,
 * and whether the history gains a version. Some tests draw through the public Sketch calls, start,
 * lines, end, as Draw does; others fill the stroke in the shared SketchImpl state and call
 * SketchIt inside a query to see its result code. Most compare joint rotations taken before and
 * after, and those about versions also compare the history's head. The pixel positions depend on
 * the camera that SetUp fixes.
 */
#include "command/CommandRunner.h"
#include "command/NodeAttributes.h"
#include "command/PostureImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/Sketch.h"
#include "command/SketchImpl.h"
#include "maths/MathsConstants.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace velk::command::sketchdispatchtest {

using Points = std::vector<maths::Real3>;

class SketchDispatchTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        ImportCharacter();
        // Close enough that the arms are long strokes on screen.
        CommandRunner::Query([] {
            const std::string camera = SceneImpl::GetDefaultCamera();
            attributes::Write<unsigned>(camera, "Width", 800U);
            attributes::Write<unsigned>(camera, "Height", 600U);
            attributes::Write<maths::Real3>(camera, "Position", maths::Real3(0.0, 1.4, 3.0));
            attributes::Write<maths::Real3>(camera, "LookAt", maths::Real3(0.0, 1.4, 0.0));
            // The orientation is an attribute of its own, so it is written as a half turn about Y
            // beside the position and the look-at point.
            return attributes::Write<maths::Quaternion>(
                camera, "Orientation", maths::Real3(0.0, maths::Pi, 0.0).EulerToQuaternion(maths::Real3::YXZ));
        });
        // Puts the camera changes into a version of their own, so that they are not still pending
        // when a test makes or undoes one.
        Scene::CreateVersion();
    }

    // Runs a query of its own. The tests fetch uuids with it first and capture them in the queries
    // that follow.
    std::string Joint(const std::string& name)
    {
        return CommandRunner::Query([&name] { return SceneImpl::GetJointByName(name); });
    }

    maths::Real3 Screen(const std::string& joint)
    {
        return CommandRunner::Query([&joint] { return PostureImpl::GetScreenPoint(joint).screenPosition; });
    }

    // The diff the history's head points to. Equal values before and after mean that the history
    // stands at the same place, either because no version was made or because it was undone.
    std::string Head()
    {
        return CommandRunner::Query(
            [this] { return attributes::Read<std::string>(m_Graph->GetHeadUuid(), "PointedDiff", std::string()); });
    }

    std::map<std::string, maths::Quaternion> Rotations()
    {
        return CommandRunner::Query([] {
            std::map<std::string, maths::Quaternion> rotations;
            for (const std::string& joint : SceneImpl::GetJoints()) {
                rotations[joint]
                    = attributes::Read<maths::QuatExpMap>(joint, "LocalRotation", maths::QuatExpMap()).GetQuaternion();
            }
            return rotations;
        });
    }

    // Every joint, or only the one named.
    bool Same(const std::map<std::string, maths::Quaternion>& a, const std::map<std::string, maths::Quaternion>& b,
        const std::string& only = std::string())
    {
        const std::string onlyJoint = only.empty() ? std::string() : Joint(only);
        for (const auto& [joint, q] : a) {
            if (!onlyJoint.empty() && joint != onlyJoint) {
                continue;
            }
            // at() throws if the joint is missing from the second map; a joint found only in the
            // second goes unnoticed.
            const maths::Quaternion& r = b.at(joint);
            // The components are compared as they are, so q and -q would count as different
            // although they turn a joint alike.
            if (std::fabs(q.x - r.x) > 1e-9 || std::fabs(q.y - r.y) > 1e-9 || std::fabs(q.z - r.z) > 1e-9
                || std::fabs(q.w - r.w) > 1e-9) {
                return false;
            }
        }
        return true;
    }

    // A recorded change left pending, so that a version made after it moves the history's head.
    void LeavePendingChange()
    {
        const std::string hips = Joint("Hips");
        CommandRunner::Query([&hips] {
            // A translation, so the rotation snapshots the tests compare are not affected by it.
            return attributes::Write<maths::Real3>(hips, "LocalTranslation", maths::Real3(0.0, 1.01, 0.0));
        });
    }

    // Needs at least one point, since front() and back() of an empty list are undefined. Fractions
    // of a pixel are cut off by the casts.
    static void Draw(const Points& points)
    {
        Sketch::StartSketch(static_cast<int>(points.front().x), static_cast<int>(points.front().y));
        // The first and last points belong to StartSketch and EndSketch. Writing i + 1 < size()
        // avoids subtracting from an unsigned size.
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            Sketch::AddLine(static_cast<int>(points[i].x), static_cast<int>(points[i].y));
        }
        Sketch::EndSketch(static_cast<int>(points.back().x), static_cast<int>(points.back().y));
    }
};

TEST_F(SketchDispatchTest, StrokesUnderTwentyPixelsPoseNothing)
{
    struct Case {
        double length;
        int result;
    };
    // Far from the character: a long enough stroke then fails only for want of a start joint.
    for (const Case& c : { Case { 19.9, -1 }, Case { 20.0, -2 } }) {
        const int result = CommandRunner::Query([&c] {
            scene::Stroke& stroke = SketchImpl::GetState().stroke;
            // The stroke lives in the shared state, so points from the case before would lengthen
            // this one.
            stroke.Clear();
            stroke.AddPoint(maths::Real3(3.0, 3.0, 0.0));
            stroke.AddPoint(maths::Real3(3.0 + c.length, 3.0, 0.0));
            return SketchImpl::SketchIt();
        });
        EXPECT_EQ(result, c.result) << c.length;
    }
}

TEST_F(SketchDispatchTest, ClickWithoutDragMakesNoVersionAndARefusedStrokeDoes)
{
    // Without a pending change the head might stay put for want of anything to record, and the two
    // strokes below could not be told apart.
    LeavePendingChange();
    const std::string before = Head();
    Draw({ maths::Real3(5.0, 5.0, 0.0), maths::Real3(5.0, 5.0, 0.0) });
    EXPECT_EQ(Head(), before);

    // Seven pixels are too short to pose anything, yet the pointer moved, and that is enough for a
    // version.
    Draw({ maths::Real3(5.0, 5.0, 0.0), maths::Real3(12.0, 5.0, 0.0) });
    EXPECT_NE(Head(), before);
}

TEST_F(SketchDispatchTest, StrokeOverTwoArmsIsOneUndoStep)
{
    const std::string left = Joint("LeftWrist");
    const std::string right = Joint("RightWrist");
    Scene::SelectByUuids({ left, right }, true, false);
    const auto rotations = Rotations();
    LeavePendingChange();
    const std::string before = Head();
    const maths::Real3 a = Screen(left);
    const maths::Real3 b = Screen(right);
    Points stroke;
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        const double lift = 40.0 * std::sin(t * maths::Pi);
        // At i = 0 and i = 20 the lift is practically zero, so the stroke begins and ends on the
        // wrists; halfway, at i = 10, it is 40 pixels.
        stroke.push_back(a * (1.0 - t) + b * t + maths::Real3(0.0, lift, 0.0));
    }
    Draw(stroke);
    EXPECT_NE(Head(), before);
    const auto posed = Rotations();
    EXPECT_FALSE(Same(posed, rotations, "LeftShoulder"));
    EXPECT_FALSE(Same(posed, rotations, "RightShoulder"));

    // A single undo must bring back both arms; a version for each arm would leave one of them
    // posed.
    ASSERT_TRUE(Scene::Undo());
    EXPECT_EQ(Head(), before);
    EXPECT_TRUE(Same(Rotations(), rotations));
}

TEST_F(SketchDispatchTest, ThreeSelectedJointsWarnAndStillMakeAVersion)
{
    Scene::SelectByUuids({ Joint("LeftWrist"), Joint("RightWrist"), Joint("Spine") }, true, false);
    const auto rotations = Rotations();
    LeavePendingChange();
    const std::string before = Head();
    // Well over twenty pixels long, so it is the selection that stops the pose and not the length.
    Draw({ maths::Real3(5.0, 5.0, 0.0), maths::Real3(60.0, 40.0, 0.0), maths::Real3(120.0, 5.0, 0.0) });
    EXPECT_EQ(m_Bus->CountReports("More than two joints selected"), 1);
    EXPECT_TRUE(Same(Rotations(), rotations));
    EXPECT_NE(Head(), before);
}

TEST_F(SketchDispatchTest, ShapeTrackingOverABranchWithAutoBranchWarns)
{
    const std::string chest = Joint("Chest");
    const auto rotations = Rotations();
    CommandRunner::Query([&chest] {
        SketchImpl::State& state = SketchImpl::GetState();
        // The settings are set directly in the shared state. The chest carries two arms, which
        // makes it the branch this combination warns about.
        state.settings.trackingMode = 1;
        state.settings.autoBranch = true;
        scene::Stroke stroke;
        stroke.AddPoint(maths::Real3(10.0, 10.0, 0.0));
        stroke.AddPoint(maths::Real3(80.0, 10.0, 0.0));
        const int result = SketchImpl::ForwardPosing(stroke, chest);
        // Reads the settings again, so that the values forced above do not stay in the shared
        // state.
        SketchImpl::ReadSettings();
        return result;
    });
    EXPECT_EQ(m_Bus->CountReports("Shape Tracking with non-single branch in Forward Posing"), 1);
    EXPECT_TRUE(Same(Rotations(), rotations));
}

// One selected joint and no joint under the stroke's start: the chain runs down from the top of the joint's
// recruited up influence; with the joint alone recruited the chain is too short and nothing is posed.
TEST_F(SketchDispatchTest, OneSelectedJointPosesFromTheTopOfItsInfluence)
{
    const std::string wrist = Joint("LeftWrist");
    // With 2 the elbow and shoulder above the wrist are recruited and the shoulder turns; with 0
    // only the wrist is left.
    for (int upInfluence : { 2, 0 }) {
        CommandRunner::Query(
            [&wrist, upInfluence] { return attributes::Write<int>(wrist, "UpInfluence", upInfluence); });
        Scene::SelectByUuid(wrist, true, false);
        // Taken anew in each pass, because the pose from the first pass is not undone.
        const auto rotations = Rotations();
        const maths::Real3 shoulder = Screen(Joint("LeftShoulder"));
        const int result = CommandRunner::Query([&shoulder] {
            scene::Stroke& stroke = SketchImpl::GetState().stroke;
            stroke.Clear();
            // Beside the shoulder, not on it: no start joint.
            const maths::Real3 start = shoulder + maths::Real3(0.0, 40.0, 0.0);
            for (int i = 0; i <= 10; ++i) {
                stroke.AddPoint(start + maths::Real3(12.0 * i, 3.0 * i * i, 0.0));
            }
            return SketchImpl::SketchIt();
        });
        // Both passes return 0, so the result does not show whether anything was posed; the
        // shoulder's rotation does.
        EXPECT_EQ(result, 0) << upInfluence;
        const auto after = Rotations();
        EXPECT_EQ(Same(after, rotations, "LeftShoulder"), upInfluence == 0) << upInfluence;
        EXPECT_TRUE(Same(after, rotations, "Chest")) << upInfluence;
        Scene::DeselectAll();
    }
}

TEST(FitRotationAngle2DTest, Cases)
{
    const maths::Real3 o(0.0, 0.0, 0.0);
    const maths::Real3 x(1.0, 0.0, 0.0);
    const maths::Real3 y(0.0, 1.0, 0.0);
    EXPECT_EQ(SketchImpl::FitRotationAngle2D({ o }, { o, x }), -1.0);
    EXPECT_EQ(SketchImpl::FitRotationAngle2D({}, {}), 0.0);
    // Parallel segments give 0 wherever they lie and however long they are.
    EXPECT_NEAR(SketchImpl::SegmentAngle2D(o, x, y, y + x * 3.0), 0.0, 1e-12);
    // A half turn may come out as plus or minus pi, hence the absolute value.
    EXPECT_NEAR(std::fabs(SketchImpl::SegmentAngle2D(o, x, x, o)), maths::Pi, 1e-12);
    // The angle is signed: from +x to +y it is positive.
    EXPECT_NEAR(SketchImpl::SegmentAngle2D(o, x, o, y), maths::Pi / 2.0, 1e-12);
}

} // namespace velk::command::sketchdispatchtest
