/*
 * Checks how a stroke drawn on screen becomes joint rotations, and how the stroke, its display
 * line, its settings and its log behave from start to clear, with each case run in both
 * projections. Most posing tests follow one path: pixels are gathered into a prepared stroke,
 * SetJoints or SetJoint poses the arm, and the new pose is read back as world and screen
 * positions. The expected values are worked out separately from the circle a bone's end can travel
 * on. The fixture's helpers that reach the scene lock its mutex themselves, so test bodies call
 * them, and the Sketch functions, before taking a lock of their own.
 */
#include "command/Sketch.h"
#include "command/CheckedMutex.h"
#include "command/JointImpl.h"
#include "command/NodeImpl.h"
#include "command/PostureImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Vec2.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scene/sketch/Stroke.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velk::command {
namespace sketchtest {

using maths::Real3;
using List = std::vector<std::string>;
constexpr double kDegree = M_PI / 180.0;

// The tolerance applies to each axis on its own, not to the distance between the points, so a
// failure shows which coordinate is off.
void ExpectNear(const Real3& actual, const Real3& expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Takes its argument by value, so normalizing changes a copy and the caller's vector keeps its
// length.
Real3 Unit(Real3 v)
{
    v.Normalize();
    return v;
}

// The small character under the default camera, which looks down -z from (0, 0, 10) onto a view of 400 by 400
// pixels, in either projection. Every sketch setting starts off except CameraNormal.
class SketchTest : public test::CommandHarness, public ::testing::WithParamInterface<scene::Projection> {
protected:
    // The base set-up and the import run before the lock is taken. The camera is then fixed in
    // size and place, because the tests compare pixels and use its position and view direction as
    // plain numbers.
    void SetUp() override
    {
        CommandHarness::SetUp();
        ImportCharacter();
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Camera = SceneImpl::GetDefaultCamera();
        m_Graph->SetAttributeValue(m_Camera, "Width", 400U);
        m_Graph->SetAttributeValue(m_Camera, "Height", 400U);
        m_Graph->SetAttributeValue(m_Camera, "Position", Real3(0.0, 0.0, 10.0));
        m_Graph->SetAttributeValue(m_Camera, "LookAt", Real3(0.0, 0.0, 0.0));
        m_Graph->SetAttributeValue(m_Camera, "Projection", GetParam());
        m_Graph->SetAttributeValue(m_Camera, "OrthoWidth", 200.0);
        m_Settings = SceneImpl::GetDefaultSketchSettings();
        for (const char* flag : { "Renormalize", "Window", "Twist", "Visual", "Verbose", "AutoBranch" }) {
            m_Graph->SetAttributeValue(m_Settings, flag, false);
        }
        // Attributes written to the settings node do not reach the sketch code until they are read
        // again. Without this call the flags cleared above would not yet apply.
        SketchImpl::ReadSettings();
    }

    // Writes the attribute and reads the settings back under one lock, so the value is in force
    // for the next SetJoint or SetJoints call. A test that needs the value to stay unread writes
    // the attribute directly instead.
    template <typename V> void SetSetting(const char* attribute, const V& value)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->SetAttributeValue(m_Settings, attribute, value);
        SketchImpl::ReadSettings();
    }

    // Goes through Scene rather than SceneImpl, so it belongs in code that does not hold the scene
    // mutex. Tests therefore collect their joint ids first and lock afterwards.
    std::string J(const std::string& name) { return Scene::GetJointByName(name); }

    Real3 World(const std::string& joint)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return NodeImpl::GetWorldPosition(joint);
    }

    Real3 Screen(const std::string& joint)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return PostureImpl::GetScreenPoint(joint).screenPosition;
    }

    // Turns a world position into a pixel with z set to 0, so the length of a difference between
    // two results is a distance on screen alone.
    Real3 ScreenOf(const Real3& world)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const maths::Vec2 pixel = SceneImpl::NDCToScreen(world);
        return Real3(pixel.x, pixel.y, 0.0);
    }

    maths::Quaternion Local(const std::string& joint)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return JointImpl::GetLocalRotation(joint).GetQuaternion();
    }

    // SetJoints refuses a stroke that was not prepared, with -3, so the posing tests build theirs
    // here. It touches no scene state and can be called with or without the lock.
    static scene::Stroke Prepared(const std::vector<Real3>& points)
    {
        scene::Stroke stroke;
        for (const Real3& point : points) {
            stroke.AddPoint(point);
        }
        stroke.Prepare();
        return stroke;
    }

    // Poses a whole chain along the stroke. The colour passed here is the one each fitted piece is
    // drawn in, and the straight stroke test compares against it, so the two must stay equal.
    int SetJoints(const scene::Stroke& stroke, const List& chain)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return SketchImpl::SetJoints(stroke, chain, scene::Color(0.0, 1.0, 1.0, 1.0));
    }

    // Fits a single bone to the screen piece from a to b, starting from where the joint and child
    // are now. The resulting rotation is dropped because tests read the pose from the scene;
    // distance comes back as the angle turned, or pi when the fit fails.
    int SetJoint(
        const std::string& joint, const std::string& child, const Real3& a, const Real3& b, int mode, double& distance)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        maths::Quaternion rotation;
        return SketchImpl::SetJoint(joint, child, NodeImpl::GetWorldPosition(joint), NodeImpl::GetWorldPosition(child),
            a, b, mode, rotation, distance);
    }

    // Where a pixel falls on the plane through the joint facing the camera.
    Real3 OnJointPlane(const Real3& pixel, const std::string& joint)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return SketchImpl::ScreenToJointPlane(pixel, joint);
    }

    // The upper arm turned towards the camera; the shoulder, a ball joint, turns freely.
    void TiltUpperArm()
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        PostureImpl::RotateInWorld(
            JointNamed("LeftShoulder"), maths::Quaternion(Real3(0.0, 1.0, 0.0), -40.0 * kDegree));
    }

    // The lookup for code that already holds the scene mutex.
    std::string JointNamed(const std::string& name) { return SceneImpl::GetJointByName(name); }

    // Reads the colour of each debug polyline's first point, in the order the polylines were made.
    // An empty result means that nothing was drawn.
    std::vector<scene::Color> PieceColours()
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        std::vector<scene::Color> colours;
        for (const std::string& uuid : SketchImpl::GetState().debugPolylines) {
            scene::Polyline polyline;
            m_Graph->GetAttributeValue(uuid, "Polyline", polyline);
            colours.push_back(polyline.GetFirstPoint().GetColor());
        }
        return colours;
    }

    // The screen positions of the position crosses of one colour, in the order they were made.
    std::vector<Real3> CrossesOnScreen(const scene::Color& color)
    {
        std::vector<Real3> centres;
        std::vector<std::string> crosses;
        {
            // The lock lives in its own block because ScreenOf, called for each centre below,
            // takes the same mutex again.
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            for (const std::string& uuid : SketchImpl::GetState().debugPolylines) {
                scene::Polyline polyline;
                m_Graph->GetAttributeValue(uuid, "Polyline", polyline);
                // The colour picks the kind of cross, and the limit on points keeps longer
                // polylines out even when they share that colour.
                if (polyline.GetPointCount() < 51 && polyline.GetFirstPoint().GetColor() == color) {
                    // The first point of a cross lies 0.02 to the right of its centre in world
                    // units, so that offset is taken off before the centre is projected.
                    centres.push_back(polyline.GetFirstPoint().GetPosition() - Real3(0.02, 0.0, 0.0));
                }
            }
        }
        for (Real3& centre : centres) {
            centre = ScreenOf(centre);
        }
        return centres;
    }

    std::string m_Camera;
    std::string m_Settings;
};

// Runs each test once per projection. The lambda supplies the suffix of the test's name, so a
// failure says which projection it came from.
INSTANTIATE_TEST_SUITE_P(Projections, SketchTest,
    ::testing::Values(scene::Projection::Orthographic, scene::Projection::Perspective),
    [](const ::testing::TestParamInfo<scene::Projection>& info) {
        return info.param == scene::Projection::Orthographic ? std::string("Orthographic") : std::string("Perspective");
    });

TEST_P(SketchTest, StraightStrokeLaysTheArmAlongItBoneByBone)
{
    const std::string shoulder = J("LeftShoulder");
    const std::string elbow = J("LeftElbow");
    const std::string wrist = J("LeftWrist");
    // The start and both bone lengths are measured in pixels before posing, because the stroke is
    // used up by screen length while the bones keep their world lengths of 0.3 and 0.25.
    const Real3 start = Screen(shoulder);
    const double upper = (start - Screen(elbow)).Length();
    const double lower = (Screen(elbow) - Screen(wrist)).Length();
    const Real3 shoulderWorld = World(shoulder);
    // Straight up on screen, longer than the arm.
    const scene::Stroke stroke = Prepared({ start, start + Real3(0.0, 2.0 * (upper + lower), 0.0) });

    ASSERT_EQ(SetJoints(stroke, { shoulder, elbow, wrist }), 0);

    const Real3 elbowWorld = World(elbow);
    // The end of the bone is not simply the pixel's point on the plane: that point only gives the
    // direction, and the bone's world length of 0.3 then fixes how far along it the elbow lies.
    const Real3 expectedElbow
        = shoulderWorld + Unit(OnJointPlane(start + Real3(0.0, upper, 0.0), shoulder) - shoulderWorld) * 0.3;
    ExpectNear(elbowWorld, expectedElbow, 1e-9, "elbow");
    EXPECT_NEAR(Screen(elbow).x, start.x, 1e-6);
    // The plane now runs through the elbow, so this has to be worked out after posing, from the
    // elbow's new place rather than the old one.
    const Real3 expectedWrist
        = elbowWorld + Unit(OnJointPlane(start + Real3(0.0, upper + lower, 0.0), elbow) - elbowWorld) * 0.25;
    ExpectNear(World(wrist), expectedWrist, 1e-9, "wrist");
    EXPECT_NEAR(Screen(wrist).x, start.x, 1e-6);
    // Both pieces fitted: each drawn in the dispatch's colour.
    EXPECT_EQ(PieceColours(), std::vector<scene::Color>(2, scene::Color(0.0, 1.0, 1.0, 1.0)));
}

TEST_P(SketchTest, LShapedStrokeTurnsTheSecondBoneAtTheCorner)
{
    const std::string shoulder = J("LeftShoulder");
    const std::string elbow = J("LeftElbow");
    const std::string wrist = J("LeftWrist");
    const Real3 start = Screen(shoulder);
    const double upper = (start - Screen(elbow)).Length();
    const double lower = (Screen(elbow) - Screen(wrist)).Length();
    // The corner sits exactly one upper arm along the stroke, so the first bone uses up the first
    // leg and the forearm begins on the second. That leg is three forearms long, which leaves
    // stroke to spare.
    const Real3 corner = start + Real3(0.0, upper, 0.0);
    const scene::Stroke stroke = Prepared({ start, corner, corner + Real3(-3.0 * lower, 0.0, 0.0) });

    ASSERT_EQ(SetJoints(stroke, { shoulder, elbow, wrist }), 0);

    const Real3 elbowWorld = World(elbow);
    EXPECT_NEAR((elbowWorld - World(shoulder)).Length(), 0.3, 1e-9);
    ExpectNear(Screen(elbow), corner, 1e-6, "elbow at the corner");
    // The wrist is expected one forearm to the left of the corner. A forearm fitted to the first
    // leg would point up instead and miss this by far.
    const Real3 expectedWrist
        = elbowWorld + Unit(OnJointPlane(corner + Real3(-lower, 0.0, 0.0), elbow) - elbowWorld) * 0.25;
    ExpectNear(World(wrist), expectedWrist, 1e-9, "wrist along the stroke's second leg");
    EXPECT_NEAR(Screen(wrist).y, corner.y, 1e-6);
}

// Half an upper arm of stroke is enough to aim the first bone but leaves nothing for the second.
// The walk must then stop with success, not with an error code.
TEST_P(SketchTest, ShortStrokePosesTheTopBoneAndLeavesTheRest)
{
    const std::string shoulder = J("LeftShoulder");
    const std::string elbow = J("LeftElbow");
    const std::string wrist = J("LeftWrist");
    const Real3 start = Screen(shoulder);
    const double upper = (start - Screen(elbow)).Length();
    const Real3 forearmBefore = World(wrist) - World(elbow);
    SetSetting("Verbose", true);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // Clears what earlier calls logged, so the searches below see the text of this sketch
        // alone.
        SketchImpl::GetState().sketchLog.clear();
    }
    const scene::Stroke stroke = Prepared({ start, start + Real3(0.0, 0.5 * upper, 0.0) });

    ASSERT_EQ(SetJoints(stroke, { shoulder, elbow, wrist }), 0);

    // The elbow still lies straight above the shoulder although the stroke ends halfway: a short
    // piece gives the bone its direction, not its length.
    EXPECT_NEAR(Screen(elbow).x, start.x, 1e-6);
    // The forearm was only turned back to its world direction from before the sketch.
    ExpectNear(World(wrist) - World(elbow), forearmBefore, 1e-9, "forearm");
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    const std::string& log = SketchImpl::GetState().sketchLog;
    EXPECT_NE(log.find("SetJoints: Exhausted stroke - break\n"), std::string::npos) << log;
    // The first and the last match are at the same place, so the pair of joints is logged no more
    // than once and the forearm is not fitted a second time.
    EXPECT_EQ(log.find("LeftElbow LeftWrist"), log.rfind("LeftElbow LeftWrist"));
}

// Joint names come from imported files: one holding a line break stays on its line of the sketch log, escaped.
TEST_P(SketchTest, AJointNameWithALineBreakStaysOnItsLineOfTheSketchLog)
{
    const std::string shoulder = J("LeftShoulder");
    const std::string elbow = J("LeftElbow");
    const std::string forged = "Mon Jan 1 00:00:00 2024 SetJoints: FORGED";
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        CommandStatus status = 0;
        // The elbow's id was fetched before the rename, because a lookup by its old name would no
        // longer find it. The new name puts a real line break in front of text shaped like a log
        // line.
        NodeImpl::SetName(elbow, "Elbow\n" + forged, status);
        SketchImpl::GetState().sketchLog.clear();
    }
    SetSetting("Verbose", true);
    const Real3 start = Screen(shoulder);
    SetJoints(Prepared({ start, start + Real3(0.0, 40.0, 0.0) }), { shoulder, elbow, J("LeftWrist") });
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    const std::string& log = SketchImpl::GetState().sketchLog;
    // The doubled backslash searches for the two characters backslash and n, the escaped form. The
    // next check looks for a real line break before the same text, which would mean that the name
    // had started a line of its own.
    EXPECT_NE(log.find("Elbow\\n" + forged), std::string::npos) << log;
    EXPECT_EQ(log.find("\n" + forged), std::string::npos) << log;
}

// Each kind of unusable input has its own code: -1 for an empty stroke, -2 for a chain with fewer
// than two joints, and -3 for a stroke that was not prepared. A refusal must leave the pose and
// the debug drawing untouched.
TEST_P(SketchTest, SetJointsRefusesWhatItCannotWalk)
{
    const List chain = { J("LeftShoulder"), J("LeftElbow") };
    const Real3 start = Screen(chain[0]);
    scene::Stroke unprepared;
    unprepared.AddPoint(start);
    unprepared.AddPoint(start + Real3(0.0, 50.0, 0.0));
    // Taken before the refused calls and compared exactly afterwards, since a refused sketch
    // should not write the rotation at all, not even a nearly equal one.
    const maths::Quaternion before = Local(chain[0]);

    EXPECT_EQ(SetJoints(scene::Stroke(), chain), -1);
    EXPECT_EQ(SetJoints(Prepared({ start, start + Real3(0.0, 50.0, 0.0) }), { chain[0] }), -2);
    EXPECT_EQ(SetJoints(unprepared, chain), -3);
    EXPECT_TRUE(Local(chain[0]) == before);
    EXPECT_TRUE(PieceColours().empty());
}

TEST_P(SketchTest, BoneAlongTheViewAxisIsRefused)
{
    // A child straight in front of its joint along the view direction: the circle has no radius.
    const std::string ankle = J("LeftAnkle");
    const std::string ball = J("LeftBall");
    const maths::Quaternion before = Local(ankle);
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    maths::Quaternion rotation;
    double distance = 0.0;
    const Real3 joint(0.25, 0.5, 0.0);
    // The positions are made up instead of read from the scene: the child lies 0.125 from the
    // joint purely along z, which is the view direction. Turning about that axis cannot move it on
    // screen, so no piece can be matched.
    EXPECT_EQ(SketchImpl::SetJoint(ankle, ball, joint, joint + Real3(0.0, 0.0, 0.125), Real3(1.0, 1.0, 0.0),
                  Real3(30.0, 1.0, 0.0), 0, rotation, distance),
        -1);
    // A refused fit reports the largest possible turn, so it cannot look better than a fit that
    // worked.
    EXPECT_DOUBLE_EQ(distance, M_PI);
    EXPECT_TRUE(JointImpl::GetLocalRotation(ankle).GetQuaternion() == before);
}

TEST_P(SketchTest, TurnOf350DegreesIsReportedAsTen)
{
    const std::string shoulder = J("LeftShoulder");
    const std::string elbow = J("LeftElbow");
    const Real3 axis(0.0, 0.0, 1.0);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // At rest the upper arm points along +x, so this turn leaves it at -175 degrees about the
        // view axis.
        PostureImpl::RotateInWorld(shoulder, maths::Quaternion(axis, -175.0 * kDegree));
    }
    const Real3 shoulderWorld = World(shoulder);
    // The target is at +175 degrees. Going there from -175 is a turn of 350 degrees one way or 10
    // the other, and the distance must be the shorter: 360 - 350 = 10.
    const Real3 target = shoulderWorld + Real3(std::cos(175.0 * kDegree), std::sin(175.0 * kDegree), 0.0) * 0.3;
    double distance = 0.0;

    ASSERT_EQ(SetJoint(shoulder, elbow, Screen(shoulder), ScreenOf(target), 0, distance), 0);

    EXPECT_NEAR(distance, 10.0 * kDegree, 1e-9);
    ExpectNear(World(elbow), target, 1e-9, "elbow at 175 degrees");
}

TEST_P(SketchTest, TrackingModesAimFromTheStrokeTheJointOrTheCircleCentre)
{
    // A bone with depth, so that its circle's centre is not the joint.
    const std::string ankle = J("LeftShoulder");
    const std::string ball = J("LeftElbow");
    TiltUpperArm();
    const Real3 ankleWorld = World(ankle);
    const Real3 ballWorld = World(ball);
    const Real3 normal(0.0, 0.0, 1.0);
    // The circle's centre is the joint moved along the normal by the bone's depth. With the arm
    // tilted by 40 degrees the depth is about 0.3 * sin 40 = 0.193 and the radius about 0.3 * cos
    // 40 = 0.230.
    const Real3 centre = ankleWorld + normal * (ballWorld - ankleWorld).Dot(normal);
    const double radius = (ballWorld - centre).Length();
    // A piece above and to the side of the circle, drawn leftwards, in units of the circle's radius on screen.
    const double r = (Screen(ball) - ScreenOf(centre)).Length();
    // Seen from the centre, the piece runs from (1.5r, 0.4r) to (0.3r, 0.4r). The level line
    // through it meets the circle at x = 0.917r on either side, since the root of 1 - 0.16 is
    // 0.917, so mode 0 has a hit at a height that the centre line does not share.
    const Real3 a = ScreenOf(centre) + Real3(1.5 * r, 0.4 * r, 0.0);
    const Real3 b = a + Real3(-1.2 * r, 0.0, 0.0);
    // Indexed by mode: the target line starts at the stroke piece for 0, at the joint for 1 and at
    // the circle's centre for 2.
    const Real3 lineStarts[] = { a, Screen(ankle), ScreenOf(centre) };
    const maths::Quaternion before = Local(ankle);

    std::vector<Real3> ends;
    for (int mode = 0; mode < 3; ++mode) {
        {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            // A successful fit changes the joint, so each mode is started again from the tilted
            // pose saved above. Otherwise a later mode would be measured from the result of the
            // one before.
            JointImpl::SetLocalRotation(ankle, maths::QuatExpMap(before));
        }
        double distance = 0.0;
        ASSERT_EQ(SetJoint(ankle, ball, a, b, mode, distance), 0) << mode;
        const Real3 end = World(ball);
        ends.push_back(end);
        // On the circle, and on screen on the target line of the mode: through its start, parallel to b - a.
        EXPECT_NEAR((end - centre).Length(), radius, 1e-9) << mode;
        EXPECT_NEAR((end - centre).Dot(normal), 0.0, 1e-9) << mode;
        // The piece is level on screen, so lying on the mode's line means having the same y as
        // that line's start; x is left free.
        const Real3 offset = ScreenOf(end) - lineStarts[mode];
        EXPECT_NEAR(offset.y, 0.0, 1e-6) << mode;
    }
    EXPECT_GT((ends[0] - ends[1]).Length(), 1e-3);
    // The joint and the centre differ only along the view direction. In orthographic projection
    // they share a pixel and modes 1 and 2 agree, so the two can be told apart in perspective
    // alone.
    if (GetParam() == scene::Projection::Perspective) {
        EXPECT_GT((ends[1] - ends[2]).Length(), 1e-4);
    }
}

// Tells a piece that is merely too short from one that cannot be matched. The first is lengthened
// until it meets the circle; the second gives -2, a distance of pi and an unchanged joint.
TEST_P(SketchTest, MissedCircleIsRetriedThenReportedAndTheJointKept)
{
    const std::string shoulder = J("LeftShoulder");
    const std::string elbow = J("LeftElbow");
    const Real3 s = Screen(shoulder);
    const double bone = (s - Screen(elbow)).Length();
    const maths::Quaternion before = Local(shoulder);
    double distance = 0.0;

    // Vertical pieces a tenth of the bone long, starting `above` bones over the joint and drawn towards it:
    // lengthened to the diameter, then retried at twice and three times that length.
    const struct {
        double above;
        // The top of the circle is one bone above the joint, so the four starts lie 0.5, 2.5, 3.5
        // and 4.5 bones away from it. The first three are within reach of a lengthened piece and
        // the last is not.
        int result;
    } cases[] = { { 1.5, 0 }, { 3.5, 0 }, { 4.5, 0 }, { 5.5, -2 } };
    for (const auto& c : cases) {
        {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            // The hits above leave the arm pointing up, so each case goes back to the saved pose.
            // The failing case also needs this for its comparison with the saved rotation.
            JointImpl::SetLocalRotation(shoulder, maths::QuatExpMap(before));
        }
        const Real3 a = s + Real3(0.0, c.above * bone, 0.0);
        EXPECT_EQ(SetJoint(shoulder, elbow, a, a - Real3(0.0, 0.1 * bone, 0.0), 0, distance), c.result) << c.above;
        if (c.result == 0) {
            // The hit nearer the piece's end: the top of the circle.
            ExpectNear(Screen(elbow), s + Real3(0.0, bone, 0.0), 1e-6, "elbow above the shoulder");
        } else {
            EXPECT_DOUBLE_EQ(distance, M_PI);
            EXPECT_TRUE(Local(shoulder) == before);
        }
    }
    // One report for the whole loop: the cases that hit in the end report nothing, and the one
    // that fails does so once, not once per retry.
    EXPECT_EQ(m_Bus->CountReports("No Circle-Line Intersection, probably because rotation normal to close to camera "
                                  "normal"),
        1);
    EXPECT_EQ(m_Bus->CountReports("Consider using a different view"), 1);
}

TEST_P(SketchTest, VisualFeedbackShowsEachFitsConstruction)
{
    SetSetting("Visual", true);
    const std::string shoulder = J("LeftShoulder");
    const std::string elbow = J("LeftElbow");
    const Real3 s = Screen(shoulder);
    const double bone = (s - Screen(elbow)).Length();
    double distance = 0.0;
    // Counts line nodes first and polyline nodes second. It takes the mutex on each call, so it
    // must not be called with the lock held.
    auto counts = [&] {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return std::make_pair(m_Graph->GetNodesOfType(scene::NodeTypes::Line).size(),
            m_Graph->GetNodesOfType(scene::NodeTypes::Polyline).size());
    };
    // A fit: its circle and three lines.
    ASSERT_EQ(SetJoint(shoulder, elbow, s, s + Real3(0.0, 0.5 * bone, 0.0), 0, distance), 0);
    EXPECT_EQ(counts(), std::make_pair(std::size_t(3), std::size_t(1)));
    // A miss: its circle, two lines and two crosses.
    const Real3 far = s + Real3(0.0, 6.0 * bone, 0.0);
    ASSERT_EQ(SetJoint(shoulder, elbow, far, far + Real3(1.0, 0.0, 0.0), 0, distance), -2);
    // The counts add up because the earlier drawing is still there: 3 + 2 = 5 lines, and 1 + 1
    // circle + 2 crosses = 4 polylines.
    EXPECT_EQ(counts(), std::make_pair(std::size_t(5), std::size_t(4)));
    Sketch::ClearSketch();
    EXPECT_EQ(counts(), std::make_pair(std::size_t(0), std::size_t(0)));
}

// ComputeRotation tries a bone against the stroke to rate it as a candidate, so it has to put the
// joint back whatever it found. The rotation is compared exactly, since a remainder would build up
// over many candidates.
TEST_P(SketchTest, ComputeRotationPutsTheJointBack)
{
    const std::string shoulder = J("LeftShoulder");
    const std::string elbow = J("LeftElbow");
    const Real3 start = Screen(shoulder);
    const maths::Quaternion before = Local(shoulder);
    const scene::Stroke stroke = Prepared({ start, start + Real3(0.0, 80.0, 0.0) });
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    const SketchImpl::Candidate candidate = SketchImpl::ComputeRotation(
        PostureImpl::GetScreenPoint(shoulder), PostureImpl::GetScreenPoint(elbow), stroke, 0.0);
    EXPECT_EQ(candidate.code, 0);
    // The arm rests along +x and the stroke goes straight up, hence a quarter turn.
    EXPECT_NEAR(candidate.distance, 90.0 * kDegree, 1e-6);
    EXPECT_TRUE(JointImpl::GetLocalRotation(shoulder).GetQuaternion() == before);
}

// Planar mode does not keep the bone's depth as turning about the view axis does. The child ends
// at the joint's own depth, with the whole bone length lying across the view.
TEST_P(SketchTest, PlanarModeLaysTheBoneInTheCameraPlane)
{
    SetSetting("SketchingMode", scene::SketchingMode::Planar);
    // The upper arm turned to have depth; planar mode ends it flat in the plane through the shoulder.
    const std::string ankle = J("LeftShoulder");
    const std::string ball = J("LeftElbow");
    TiltUpperArm();
    const Real3 ankleWorld = World(ankle);
    const double length = (World(ball) - ankleWorld).Length();
    const Real3 a = Screen(ankle);
    double distance = 0.0;
    ASSERT_EQ(SetJoint(ankle, ball, a, a + Real3(20.0, 0.0, 0.0), 0, distance), 0);
    const Real3 end = World(ball);
    EXPECT_NEAR(end.z, ankleWorld.z, 1e-9);
    EXPECT_NEAR((end - ankleWorld).Length(), length, 1e-9);
    EXPECT_NEAR(Screen(ball).y, a.y, 1e-6);
    // The level check on y would also pass for a bone pointing left, so this settles that it
    // follows the direction of the stroke.
    EXPECT_GT(Screen(ball).x, a.x);
}

TEST_P(SketchTest, PlanarBoneForeshortenedOnScreenTakesItsFullLengthOfStroke)
{
    const std::string shoulder = J("LeftShoulder");
    const std::string elbow = J("LeftElbow");
    const Real3 start = Screen(shoulder);
    // The upper arm's screen length while it lies in the plane facing the camera.
    const double flat = (start - Screen(elbow)).Length();
    TiltUpperArm();
    // Makes sure the tilt really shortened the arm on screen, to about cos 40 = 0.77 of its
    // length. Without a clear difference the checks below could not tell the full length from the
    // shortened one.
    ASSERT_LT((start - Screen(elbow)).Length(), 0.9 * flat);
    SetSetting("SketchingMode", scene::SketchingMode::Planar);
    SetSetting("Visual", true);
    ASSERT_EQ(SetJoints(Prepared({ start, start + Real3(0.0, 4.0 * flat, 0.0) }), { shoulder, elbow }), 0);
    // This colour marks where each bone ends on the stroke. One bone in the chain gives one cross,
    // which should sit a full flat length up.
    const std::vector<Real3> ends = CrossesOnScreen(scene::Color(0.96, 0.54, 0.25, 0.8));
    ASSERT_EQ(ends.size(), 1U);
    ExpectNear(ends[0], start + Real3(0.0, flat, 0.0), 1e-6, "bone end on the stroke");
    ExpectNear(Screen(elbow), start + Real3(0.0, flat, 0.0), 1e-6, "elbow");
}

TEST_P(SketchTest, TwistIsKeptWhenAsked)
{
    SetSetting("Twist", true);
    const std::string shoulder = J("LeftShoulder");
    const std::string elbow = J("LeftElbow");
    double twistBefore = 0.0;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // A twist about the bone before the sketch.
        PostureImpl::RotateInWorld(shoulder, maths::Quaternion(Real3(1.0, 0.0, 0.0), 0.4));
        twistBefore = PostureImpl::GetTwist(shoulder, elbow);
        // The references must be stored after the twist is applied and before the sketch, because
        // they hold the twist that the fit is to bring back.
        SketchImpl::StoreTwistReferences({ shoulder, elbow });
    }
    const Real3 a = Screen(shoulder);
    double distance = 0.0;
    ASSERT_EQ(SetJoint(shoulder, elbow, a, a + Real3(0.0, 30.0, 0.0), 0, distance), 0);
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // The size alone is checked here, as the sign depends on how the twist is measured. The next
    // check compares the signed values before and after.
    EXPECT_NEAR(std::fabs(twistBefore), 0.4, 1e-9);
    EXPECT_NEAR(PostureImpl::GetTwist(shoulder, elbow), twistBefore, 1e-9);
}

TEST_P(SketchTest, RenormalizeStartsEachBoneWhereItsJointMetTheStroke)
{
    // A stroke beside the shoulder: the elbow lands on it short of the bone's nominal end.
    const std::string shoulder = J("LeftShoulder");
    const std::string elbow = J("LeftElbow");
    const Real3 start = Screen(shoulder);
    const double upper = (start - Screen(elbow)).Length();
    // The stroke begins half a bone above the shoulder and runs left, so it does not pass through
    // the joint. That makes the place where the elbow meets it differ from one bone length along
    // it.
    const Real3 first = start + Real3(0.0, 0.5 * upper, 0.0);
    const scene::Stroke stroke = Prepared({ first, first + Real3(-4.0 * upper, 0.0, 0.0) });
    const scene::Color strokePosition(0.93, 0.2, 0.0, 0.8);
    SetSetting("Visual", true);
    // The line lies 0.5 bones above the centre of a circle with a radius of one bone, so it meets
    // the circle at the root of 1 - 0.25, about 0.866 bones, to the left.
    const double landing = std::sqrt(0.75) * upper;
    for (const bool renormalize : { false, true }) {
        SetSetting("Renormalize", renormalize);
        // Removes the crosses of the previous pass, so that the count below is that of one pass.
        // The identity rotation that follows gives both passes the same starting pose.
        Sketch::ClearSketch();
        {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            JointImpl::SetLocalRotation(shoulder, maths::QuatExpMap(maths::Quaternion()));
        }
        ASSERT_EQ(SetJoints(stroke, { shoulder, elbow, J("LeftWrist") }), 0);
        ExpectNear(Screen(elbow), first + Real3(-landing, 0.0, 0.0), 1e-6, "elbow on the stroke");
        const std::vector<Real3> crosses = CrossesOnScreen(strokePosition);
        // Three joints make two bones, and each bone marks where on the stroke its joint starts.
        ASSERT_EQ(crosses.size(), 2U);
        // The first joint starts at the stroke's start either way.
        ExpectNear(crosses[0], first, 1e-6, "first joint");
        // Without renormalizing, the second bone starts one nominal bone length along the stroke,
        // 1.0 bones to the left. With it, the start moves back to 0.866, where the elbow really
        // landed.
        ExpectNear(crosses[1], first + Real3(renormalize ? -landing : -upper, 0.0, 0.0), 1e-6, "second joint");
    }
}

TEST_P(SketchTest, WindowEndsTheBoneAtTheSharpestBendNearItsEnd)
{
    const std::string shoulder = J("LeftShoulder");
    const std::string elbow = J("LeftElbow");
    const Real3 start = Screen(shoulder);
    const double upper = (start - Screen(elbow)).Length();
    // The corner lies a quarter of a bone beyond the bone's nominal end: near enough for the
    // window to find it, and far enough for the two results to be told apart.
    const Real3 corner = start + Real3(0.0, 1.25 * upper, 0.0);
    const scene::Stroke stroke = Prepared({ start, corner, corner + Real3(-3.0 * upper, 0.0, 0.0) });
    const scene::Color boneEnd(0.96, 0.54, 0.25, 0.8);
    SetSetting("Visual", true);
    for (const bool window : { false, true }) {
        SetSetting("Window", window);
        // Clearing and resetting the pose give both passes the same start, so the window setting
        // is the one thing that differs between them.
        Sketch::ClearSketch();
        {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            JointImpl::SetLocalRotation(shoulder, maths::QuatExpMap(maths::Quaternion()));
        }
        ASSERT_EQ(SetJoints(stroke, { shoulder, elbow }), 0);
        const std::vector<Real3> ends = CrossesOnScreen(boneEnd);
        ASSERT_EQ(ends.size(), 1U);
        // The curvature is sampled once per pixel of length, and the spline rounds the corner.
        ExpectNear(ends[0], window ? corner : start + Real3(0.0, upper, 0.0), window ? 1.5 : 1e-6, "bone end");
    }
}

TEST_P(SketchTest, CameraToJointNormalTurnsTheBoneAboutTheLineOfSight)
{
    SetSetting("CameraNormal", false);
    const std::string shoulder = J("LeftShoulder");
    const std::string elbow = J("LeftElbow");
    const Real3 shoulderWorld = World(shoulder);
    // With CameraNormal off the turn is about the line from the camera to the joint. The camera
    // position is repeated from SetUp and has to change along with it.
    const Real3 normal = Unit(shoulderWorld - Real3(0.0, 0.0, 10.0));
    const double depthBefore = (World(elbow) - shoulderWorld).Dot(normal);
    const Real3 a = Screen(shoulder);
    double distance = 0.0;
    ASSERT_EQ(SetJoint(shoulder, elbow, a, a + Real3(0.0, 20.0, 0.0), 0, distance), 0);
    // The child keeps its depth along the normal, whichever the projection.
    EXPECT_NEAR((World(elbow) - shoulderWorld).Dot(normal), depthBefore, 1e-9);
    EXPECT_NEAR((World(elbow) - shoulderWorld).Length(), 0.3, 1e-9);
}

// Chain choice.

TEST_P(SketchTest, ChainEndsWhereTheStrokeRunsOut)
{
    const std::string shoulder = J("LeftShoulder");
    const Real3 start = Screen(shoulder);
    const double upper = (start - Screen(J("LeftElbow"))).Length();
    const double lower = (Screen(J("LeftElbow")) - Screen(J("LeftWrist"))).Length();
    // A bone counts as soon as the stroke reaches into it: half an upper arm already brings in the
    // elbow, and half a forearm more brings in the wrist. A stroke much longer than the arm adds
    // nothing, as the chain ends at the wrist.
    const struct {
        double length;
        List names;
    } cases[] = {
        { 0.5 * upper, { "LeftShoulder", "LeftElbow" } },
        { upper + 0.5 * lower, { "LeftShoulder", "LeftElbow", "LeftWrist" } },
        { 3.0 * (upper + lower), { "LeftShoulder", "LeftElbow", "LeftWrist" } },
    };
    for (const auto& c : cases) {
        // The stroke runs left while the arm rests to the right, so the chain must come from
        // comparing lengths and not from where the bones point now.
        const scene::Stroke stroke = Prepared({ start, start + Real3(-c.length, 0.0, 0.0) });
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        List names;
        for (const std::string& joint : SketchImpl::SpreadJoints(stroke, shoulder, true, false, {})) {
            names.push_back(NodeImpl::GetName(joint));
        }
        EXPECT_EQ(names, c.names) << c.length;
    }
    const std::string wrist = J("LeftWrist");
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // An empty stroke gives no chain at all, not even the starting joint, while the wrist, which
    // has nothing further to walk to, gives itself alone.
    EXPECT_TRUE(SketchImpl::SpreadJoints(scene::Stroke(), shoulder, true, false, {}).empty());
    EXPECT_EQ(SketchImpl::SpreadJoints(Prepared({ start, start + Real3(5.0, 0.0, 0.0) }), wrist, true, false, {}),
        List { wrist });
}

TEST_P(SketchTest, BranchEndsTheChainUnlessAutoBranchPicksTheAlignedChild)
{
    const std::string chest = J("Chest");
    const Real3 start = Screen(chest);
    // Towards the left shoulder and on along the left arm.
    const Real3 towardsLeft = Unit(Screen(J("LeftShoulder")) - start);
    const scene::Stroke stroke = Prepared({ start, start + towardsLeft * 200.0 });
    // Walks from the chest and returns names in place of ids. It locks on each call, so the change
    // to the shoulder below is made in a block that releases the mutex first.
    auto names = [&](bool autoBranch) {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        List result;
        for (const std::string& joint : SketchImpl::SpreadJoints(stroke, chest, true, autoBranch, {})) {
            result.push_back(NodeImpl::GetName(joint));
        }
        return result;
    };
    // The chest has more than one child, and without automatic branching the walk has no rule for
    // choosing, so it stops there.
    EXPECT_EQ(names(false), List { "Chest" });
    EXPECT_EQ(names(true), (List { "Chest", "LeftShoulder", "LeftElbow", "LeftWrist" }));

    // A non-sketchable shoulder hands its place to the elbow.
    const std::string shoulder = J("LeftShoulder");
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        JointImpl::SetSketchable(shoulder, false);
    }
    // The skipped shoulder is left out of the chain without ending it. The chest is followed
    // directly by the elbow, which is then weighed as a candidate in the shoulder's place.
    EXPECT_EQ(names(true), (List { "Chest", "LeftElbow", "LeftWrist" }));
}

TEST_P(SketchTest, RestrictionMapKeepsTheWalkInsideItsSet)
{
    const std::string chest = J("Chest");
    const Real3 start = Screen(chest);
    const Real3 towardsLeft = Unit(Screen(J("LeftShoulder")) - start);
    const scene::Stroke stroke = Prepared({ start, start + towardsLeft * 200.0 });
    // The stroke points at the left arm while the set holds part of the right one, so a walk that
    // ignored the map would visibly go the wrong way. The right wrist is left out to end the chain
    // at the elbow.
    const std::set<std::string> allowed = { chest, J("RightShoulder"), J("RightElbow") };
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    const SketchImpl::RestrictionMap restrictions = PostureImpl::GetNeighbourMap(allowed);
    List names;
    for (const std::string& joint : SketchImpl::SpreadJoints(stroke, chest, false, true, restrictions)) {
        names.push_back(NodeImpl::GetName(joint));
    }
    EXPECT_EQ(names, (List { "Chest", "RightShoulder", "RightElbow" }));
}

TEST_P(SketchTest, ExactTieIsBrokenOneBoneFurther)
{
    // Two candidates at the same distance; the deeper look decides by their own children.
    SketchImpl::Candidate left;
    left.code = 0;
    left.distance = 0.5;
    SketchImpl::Candidate right = left;
    SketchImpl::Candidate worse = left;
    // A difference of 1e-7 must already count as worse, so only the two equal candidates stay. The
    // worse one comes first in the list, which shows that the best distance is not simply taken
    // from the front.
    worse.distance = 0.5000001;
    std::vector<SketchImpl::Candidate> candidates = { worse, left, right };
    SketchImpl::RemoveNonOptimalCandidates(candidates);
    EXPECT_EQ(candidates.size(), 2U);

    const std::string chest = J("Chest");
    const Real3 start = Screen(chest);
    const Real3 towardsLeft = Unit(Screen(J("LeftElbow")) - start);
    const scene::Stroke stroke = Prepared({ start, start + towardsLeft * 300.0 });
    const std::string leftShoulder = J("LeftShoulder");
    const std::string rightShoulder = J("RightShoulder");
    const std::string leftElbow = J("LeftElbow");
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    left = SketchImpl::ComputeRotation(
        PostureImpl::GetScreenPoint(chest), PostureImpl::GetScreenPoint(leftShoulder), stroke, 0.0);
    right = SketchImpl::ComputeRotation(
        PostureImpl::GetScreenPoint(chest), PostureImpl::GetScreenPoint(rightShoulder), stroke, 0.0);
    ASSERT_EQ(left.code, 0);
    ASSERT_EQ(right.code, 0);
    // Both real candidates are made equal by hand, so the distance at the shoulders cannot decide
    // and the stroke has to be compared with the next bones.
    left.distance = right.distance = 1.0;
    // The right shoulder is passed first, so taking the first of the equals would give the wrong
    // arm.
    const SketchImpl::Candidate winner = SketchImpl::PickWinner({ right, left }, stroke, 0.0);
    EXPECT_EQ(winner.code, 0);
    // The winner describes the deeper step: its child is the elbow that settled the tie, while its
    // branch names the shoulder through which the walk has to go.
    EXPECT_EQ(winner.child.joint, leftElbow);
    EXPECT_EQ(winner.branch, leftShoulder);
    // With no candidates the answer is a code of -1, which callers must check before using the
    // child or the branch.
    EXPECT_EQ(SketchImpl::PickWinner({}, stroke, 0.0).code, -1);
}

// The session: start, add, clear, and the display polyline.

TEST_P(SketchTest, StrokeIsCollectedAndShownWhileDrawing)
{
    Sketch::StartSketch(100, 100);
    EXPECT_EQ(Sketch::AddLine(110, 100), 0);
    // Repeating the last pixel succeeds but adds nothing, and a negative coordinate is refused
    // with -1. That leaves the points at x = 100, 110 and 120, hence three points and two lines
    // below.
    EXPECT_EQ(Sketch::AddLine(110, 100), 0);
    EXPECT_EQ(Sketch::AddLine(-1, 100), -1);
    EXPECT_EQ(Sketch::AddLine(120, -5), -1);
    EXPECT_EQ(Sketch::AddLine(120, 100), 0);
    // The renderer holds the display polyline after an update, so this has to come before the
    // polyline is read.
    m_Renderer->RenderUpdate();

    const scene::Polyline shown = m_Renderer->SketchPolyline();
    ASSERT_EQ(shown.GetPointCount(), 3U);
    EXPECT_EQ(shown.GetWidth(), 5.0);
    EXPECT_EQ(shown.GetFirstPoint().GetColor(), scene::Color(0.93, 0.2, 0.0, 0.8));
    // On the plane through the origin facing the camera.
    EXPECT_NEAR(shown.GetLastPoint().GetPosition().z, 0.0, 1e-9);
    ExpectNear(ScreenOf(shown.GetLastPoint().GetPosition()), Real3(120.0, 100.0, 0.0), 1e-6, "last point");
    // Several lines were added, yet the flag is raised once for the whole stroke.
    EXPECT_EQ(m_Renderer->CallsTo("SetSketching"), List { "SetSketching(1)" });
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_EQ(SketchImpl::GetState().stroke.GetLineCount(), 2U);
    // The stroke creates no node.
    EXPECT_TRUE(m_Graph->GetNodesOfType(scene::NodeTypes::Polyline).empty());
    EXPECT_TRUE(m_Graph->GetNodesOfType(scene::NodeTypes::Line).empty());
}

TEST_P(SketchTest, StartAtMinusOneOnlyWipesThePreviousSketch)
{
    const std::string shoulder = J("LeftShoulder");
    const Real3 start = Screen(shoulder);
    SetSetting("Visual", true);
    ASSERT_EQ(SetJoints(Prepared({ start, start + Real3(0.0, 60.0, 0.0) }), { shoulder, J("LeftElbow") }), 0);
    // Leaves something in the stroke as well, so the wipe has to clear both the debug drawing and
    // the collected stroke.
    Sketch::AddLine(10, 10);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        EXPECT_FALSE(m_Graph->GetNodesOfType(scene::NodeTypes::Polyline).empty());
        EXPECT_FALSE(m_Graph->GetNodesOfType(scene::NodeTypes::Line).empty());
    }

    // Negative coordinates are refused by AddLine, but here they are a valid request to clear
    // without starting, so the result is 0 and the stroke stays unstarted.
    EXPECT_EQ(Sketch::StartSketch(-1, -1), 0);

    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_TRUE(m_Graph->GetNodesOfType(scene::NodeTypes::Polyline).empty());
    EXPECT_TRUE(m_Graph->GetNodesOfType(scene::NodeTypes::Line).empty());
    EXPECT_TRUE(SketchImpl::GetState().debugPolylines.empty());
    EXPECT_TRUE(SketchImpl::GetState().debugLines.empty());
    EXPECT_TRUE(SketchImpl::GetState().stroke.IsEmpty());
    EXPECT_FALSE(SketchImpl::GetState().stroke.IsStarted());
    EXPECT_TRUE(SketchImpl::GetStroke().IsEmpty());
    EXPECT_TRUE(m_Renderer->CallsTo("SetSketching").empty());
}

TEST_P(SketchTest, ThousandthDisplayPointStartsTheStrokeAgain)
{
    Sketch::StartSketch(0, 0);
    // The start gives the first point and the loop adds 998 more, which makes 999 points and 998
    // lines, one short of the limit. Neighbouring points differ in x, so none is dropped as a
    // repeat.
    for (int i = 1; i < 999; ++i) {
        Sketch::AddLine(i % 400, i / 400);
    }
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        EXPECT_EQ(SketchImpl::GetStroke().GetPointCount(), 999U);
        EXPECT_EQ(SketchImpl::GetState().stroke.GetLineCount(), 998U);
    }
    // This would be the thousandth point. Instead of being stored it empties the display and
    // leaves the stroke unstarted, so the next AddLine begins a new one.
    Sketch::AddLine(399, 299);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        EXPECT_TRUE(SketchImpl::GetStroke().IsEmpty());
        EXPECT_FALSE(SketchImpl::GetState().stroke.IsStarted());
    }
    // Thousands of points never grow the display past its reset.
    std::size_t largest = 0;
    // After a reset AddLine starts the stroke by itself. Each run of 1000 calls fills up to 999
    // points and then empties the display, so the 3000 calls end on an empty one.
    for (int i = 0; i < 3000; ++i) {
        Sketch::AddLine(i % 400, (i / 400) % 300);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        largest = std::max(largest, SketchImpl::GetStroke().GetPointCount());
    }
    EXPECT_EQ(largest, 999U);
    Sketch::AddLine(5, 290);
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // The 3000 calls leave a remainder of 0, so the extra call above makes exactly one point.
    EXPECT_EQ(SketchImpl::GetStroke().GetPointCount(), 1U + 3000U % 1000U);
}

TEST_P(SketchTest, ClearSketchEmptiesTheStrokeAndLowersTheFlag)
{
    Sketch::StartSketch(5, 5);
    Sketch::AddLine(40, 5);
    // Drops the messages sent while drawing, so the single viewport message counted below comes
    // from the clear. The renderer's own list of calls is not affected and still begins with the
    // raised flag.
    m_Bus->Clear();
    EXPECT_TRUE(Sketch::ClearSketch());
    EXPECT_EQ(m_Renderer->CallsTo("SetSketching"), (List { "SetSketching(1)", "SetSketching(0)" }));
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_TRUE(SketchImpl::GetState().stroke.IsEmpty());
    EXPECT_TRUE(SketchImpl::GetStroke().IsEmpty());
}

TEST_P(SketchTest, SettingsAreTakenAtTheStartOfEachStroke)
{
    Sketch::StartSketch(5, 5);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // Written directly and not through SetSetting, which would read the settings at once and
        // hide what is being tested.
        m_Graph->SetAttributeValue(m_Settings, "SketchWidth", 9.0);
    }
    Sketch::AddLine(40, 5);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // A stroke keeps the width it was started with. The new value of 9 shows up with the next
        // StartSketch.
        EXPECT_EQ(SketchImpl::GetStroke().GetWidth(), 5.0);
    }
    Sketch::StartSketch(5, 5);
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_EQ(SketchImpl::GetStroke().GetWidth(), 9.0);
}

TEST_P(SketchTest, InitializeForgetsTheLastStroke)
{
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // Put in by hand so that there is something to forget. Initialize must drop these lines
        // along with the current stroke and its display.
        SketchImpl::GetState().lastStrokeLines.push_back(scene::Line());
    }
    Sketch::StartSketch(5, 5);
    Sketch::AddLine(40, 5);
    EXPECT_EQ(Sketch::Initialize(), 0);
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_TRUE(SketchImpl::GetState().lastStrokeLines.empty());
    EXPECT_TRUE(SketchImpl::GetState().stroke.IsEmpty());
    EXPECT_TRUE(SketchImpl::GetStroke().IsEmpty());
}

// The verbose log goes to the working folder, one file per day, appended.
TEST_P(SketchTest, VerboseLogIsAppendedToTheDaysFileOnlyWhenVerbose)
{
    const QString folder = QString::fromStdString(test::MakeTempDir("sketchlog"));
    const QString previous = QDir::currentPath();
    // The log is written to the current folder, so the test moves to a temporary one. That folder
    // is shared by the whole process, which is why the old one is kept and put back at the end.
    ASSERT_TRUE(QDir::setCurrent(folder));
    const std::string shoulder = J("LeftShoulder");
    const Real3 start = Screen(shoulder);
    const scene::Stroke stroke = Prepared({ start, start + Real3(0.0, 60.0, 0.0) });
    std::string name;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        name = SketchImpl::SketchLogFileName();
    }
    // Searching backwards from position 0 can match at the start alone, so this checks the prefix.
    // The full length is 11 for the prefix, 8 for the date and 4 for the ending, 23 in all.
    EXPECT_EQ(name.rfind("Sketch-Log-", 0), 0U);
    EXPECT_EQ(name.size(), std::string("Sketch-Log-yy-MM-dd.txt").size());

    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        SketchImpl::GetState().sketchLog.clear();
    }
    // Sketches and then writes the log. SetJoints locks for itself and has returned before the
    // lock for the write is taken.
    auto sketchAndWrite = [&] {
        SetJoints(stroke, { shoulder, J("LeftElbow") });
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        SketchImpl::WriteSketchLog();
    };
    sketchAndWrite();
    // With the log switched off, not even an empty file may be created.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(name)));

    SetSetting("Verbose", true);
    sketchAndWrite();
    sketchAndWrite();
    QFile file(QString::fromStdString(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    // Two sketches give two entries only if the second write appends and the log was emptied after
    // the first. Replacing the file would leave 1, and keeping the written text would give 1 + 2 =
    // 3.
    EXPECT_EQ(text.count(QStringLiteral("SetJoints: Begin")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral(" SetJoints: Renormalization: 0\n")));
    // CameraNormal is still on, so the normal is the camera's own axis in both projections.
    EXPECT_TRUE(text.contains(QStringLiteral("SetJoint: Normal: [0, 0, 1]\n")));
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        EXPECT_TRUE(SketchImpl::GetState().sketchLog.empty());
    }
    // The folder has to be left before it is removed, or the process would go on with a current
    // folder that no longer exists.
    QDir::setCurrent(previous);
    QDir(folder).removeRecursively();
}

} // namespace sketchtest
} // namespace velk::command
