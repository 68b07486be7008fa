/*
 * Checks the commands that add lights, annotations, strokes, lines, crosses, trajectories and
 * curves to the scene, along with the camera, view and kinematics helpers beside them. Most tests
 * run a command and then look at up to three records: the attributes and connections in the graph,
 * the calls made to the renderer, and the signals sent on the bus. Scene commands are called
 * without the scene mutex, while direct graph access and the SceneImpl calls that use the scene
 * run inside a lock scope. The fixture sizes the default camera first, since pixel positions mean
 * nothing without it, and then empties the records.
 */
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/Color.h"
#include "scene/Line.h"
#include "scene/NodeType.h"
#include "scene/Point.h"
#include "scene/Polyline.h"
#include "scene/sketch/Stroke.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGValueTypes.h"
#include "scenegraph/SceneGraph.h"
#include "spline/TCBControlPoint.h"
#include "spline/TCBSpline.h"
#include "support/CommandHarness.h"
#include "support/LockedValues.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Named rather than anonymous: the test program is compiled in batches that share one translation unit.
namespace velk::command::creationtests {

namespace T = scene::NodeTypes;
using List = std::vector<std::string>;
using Strokes3D = std::vector<scenegraph::StringStrokePair>;

// The tolerance is an absolute distance. A NaN component makes the comparison false, so a broken
// result fails instead of slipping through.
bool Near(const maths::Real3& a, const maths::Real3& b, double tolerance = 1e-6)
{
    return (a - b).Length() <= tolerance;
}

class CreationAndAnnotationsTest : public test::LockedValues<test::CharacterSceneHarness> {
protected:
    void SetUp() override
    {
        test::CharacterSceneHarness::SetUp();
        // A view with a size, so that pixels map to rays.
        const std::string camera = Scene::GetDefaultCamera();
        SetValue(camera, "Width", 800U);
        SetValue(camera, "Height", 640U);
        // Emptied last, so that tests comparing the full list of calls or signals see nothing from
        // the set-up.
        m_Renderer->ClearCalls();
        m_Bus->Clear();
    }

    // Every test of this fixture also fails if a fatal message was logged, even when its own
    // checks pass. The messages are read before the base class takes the scene down.
    void TearDown() override
    {
        EXPECT_TRUE(test::FatalCapture::Messages().empty());
        test::CharacterSceneHarness::TearDown();
    }

    void Select(const List& nodes) { Scene::SelectByUuids(nodes, true, false); }

    // Follows an input back to the one node whose WorldTransform feeds it. No connection and
    // several connections both give an empty string, so a comparison with an expected uuid fails
    // in either case.
    std::string Source(const std::string& node, const char* input) const
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const List sources = m_Graph->GetConnectedNodes(node, input, "WorldTransform");
        return sources.size() == 1 ? sources.front() : std::string();
    }

    // The barycenter under an annotation, through its transform.
    std::string BarycenterOf(const std::string& annotation) const
    {
        // The inner call finds the AnnotationTransform above the annotation, the outer one the
        // AnnotationBarycenter above that.
        return Source(Source(annotation, "ParentTransform"), "ParentTransform");
    }

    // Nodes whose world transforms feed the barycenter. Where several are expected, the tests
    // compare them as a set or by number, so the order of connection is not fixed.
    List Attached(const std::string& barycenter) const
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return m_Graph->GetConnectedNodes(barycenter, "NodeWT", "WorldTransform");
    }

    // As a member it lives as long as the fixture object, which covers SetUp, the test body and
    // the check in TearDown.
    test::FatalCapture m_Fatal;
};

TEST_F(CreationAndAnnotationsTest, CreateNodeQueuesAndAnnouncesOnlyWhatItMade)
{
    const std::string made = Scene::CreateNode("Transform", "Extra");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(Scene::GetNodeByName("Transform", "Extra"), made);
    EXPECT_EQ(m_Renderer->CallsTo("AddPendings"), List({ "AddPendings(" + made + ")" }));
    EXPECT_EQ(m_Bus->Count("sceneNodeCreated"), 1);
    // A bare node asks for no redraw, unlike the light in the next test.
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 0);

    m_Renderer->ClearCalls();
    m_Bus->Clear();
    // Taken before the two refused calls, so that a node left behind by either of them shows up in
    // the count.
    const std::size_t nodes = Scene::GetNodes().size();
    EXPECT_EQ(Scene::CreateNode("NoSuchType", "Extra"), "");
    EXPECT_EQ(Scene::CreateNode("", "Extra"), "");
    EXPECT_EQ(Scene::GetNodes().size(), nodes);
    EXPECT_TRUE(m_Renderer->CallsTo("AddPendings").empty());
    EXPECT_TRUE(m_Bus->Signals().empty());
}

// The returned pair is the transform first, then the light. The offset of (10, 10, 0) is stored on
// the transform, and the light's world position shows that it arrives through the connection.
TEST_F(CreationAndAnnotationsTest, CreateLightHangsTheLightUnderItsOwnTransform)
{
    const auto created = Scene::CreateLight("Key");
    EXPECT_EQ(created.first, Scene::GetNodeByName("Transform", "Key_Transform"));
    EXPECT_EQ(created.second, Scene::GetNodeByName("Light", "Key"));
    EXPECT_TRUE(Near(Value<maths::Real3>(created.first, "LocalTranslation"), maths::Real3(10.0, 10.0, 0.0)));
    EXPECT_EQ(Source(created.second, "ParentTransform"), created.first);
    EXPECT_TRUE(Near(
        Value<maths::Matrix4x4>(created.second, "WorldTransform").GetTranslation(), maths::Real3(10.0, 10.0, 0.0)));
    // Both nodes are queued for the renderer, yet the pair is announced only once.
    EXPECT_EQ(m_Renderer->CallsTo("AddPendings").size(), 2U);
    EXPECT_EQ(m_Bus->Count("sceneNodeCreated"), 1);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);
}

TEST_F(CreationAndAnnotationsTest, AnnotationAttachesToTheSelectionButNotToAnnotationsOrPlainTransforms)
{
    const auto keyLight = Scene::CreateLight("KeyLight");
    const std::string plain = Scene::GetNodeByName("Transform", "Character");
    const std::string first = Scene::CreateNewAnnotation();
    ASSERT_FALSE(first.empty());
    const std::string spine = Scene::GetJointByName("Spine");
    // Five nodes are selected and three are kept. The light's transform stays while the transform
    // named Character is dropped, so the node type alone does not decide.
    Select({ spine, plain, first, keyLight.first, keyLight.second });
    m_Renderer->ClearCalls();
    m_Bus->Clear();
    const std::string annotation = Scene::CreateNewAnnotation();
    ASSERT_FALSE(annotation.empty());
    EXPECT_EQ(Value<List>(annotation, "AffectedNodes"), List({ spine, keyLight.first, keyLight.second }));
    const std::string barycenter = BarycenterOf(annotation);
    ASSERT_FALSE(barycenter.empty());
    EXPECT_EQ(Value<std::string>(barycenter, "Name"), "AnnotationBarycenter");
    EXPECT_EQ(Value<std::string>(Source(annotation, "ParentTransform"), "Name"), "AnnotationTransform");
    // Copied into a set for the comparison, because the order of the connections is not part of
    // what is promised.
    const List attached = Attached(barycenter);
    EXPECT_EQ(std::set<std::string>(attached.begin(), attached.end()),
        std::set<std::string>({ spine, keyLight.first, keyLight.second }));
    EXPECT_EQ(Value<std::string>(annotation, "Author"), "You");
    const QDateTime date
        = QDateTime::fromString(QString::fromStdString(Value<std::string>(annotation, "Date")), Qt::TextDate);
    EXPECT_TRUE(date.isValid());
    // The date is stored as text with whole seconds, and some time passes before it is read, so a
    // few seconds of difference are allowed.
    EXPECT_LE(std::abs(date.secsTo(QDateTime::currentDateTime())), 5);
    // Only the annotation is queued, after its strokes were rebuilt.
    EXPECT_EQ(m_Renderer->Calls(), List({ "ClearStrokes3D(" + annotation + ")", "AddPendings(" + annotation + ")" }));
    // Creating an annotation sends nothing on the bus, not even the sceneNodeCreated that
    // CreateNode sends.
    EXPECT_TRUE(m_Bus->Signals().empty());

    // The same list again changes no connection; a shorter one lets the rest go.
    m_Renderer->ClearCalls();
    EXPECT_TRUE(Scene::StoreAnnotationAffectedNodes(annotation, { spine, keyLight.first, keyLight.second }));
    EXPECT_EQ(Attached(barycenter).size(), 3U);
    // The strokes are rebuilt even when the list of nodes has not changed.
    EXPECT_EQ(m_Renderer->CallsTo("ClearStrokes3D").size(), 1U);
    EXPECT_TRUE(Scene::StoreAnnotationAffectedNodes(annotation, { keyLight.second }));
    EXPECT_EQ(Attached(barycenter), List({ keyLight.second }));
    EXPECT_EQ(Value<List>(annotation, "AffectedNodes"), List({ keyLight.second }));
    // The barycenter follows what is attached.
    EXPECT_TRUE(Near(Value<maths::Matrix4x4>(annotation, "WorldTransform").GetTranslation(),
        Value<maths::Matrix4x4>(keyLight.second, "WorldTransform").GetTranslation()));
}

// Storing nodes needs the annotation, its transform and the barycenter connected in a row. The
// bare annotation has nothing above it, and the light hangs under a light's transform instead of
// such a chain.
TEST_F(CreationAndAnnotationsTest, AnnotationWithoutItsTransformChainIsRefused)
{
    const auto light = Scene::CreateLight("Fill");
    const std::string loose = Scene::CreateNode("Annotation", "Loose");
    // Output is captured around both refused calls, so the check below asks only that the message
    // appears at least once between them.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Scene::StoreAnnotationAffectedNodes(loose, { light.second }));
    EXPECT_FALSE(Scene::StoreAnnotationAffectedNodes(light.second, { light.first }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: exactly one node should be connected to ParentTransform attribute"), std::string::npos);
    // The refusal comes with no change to the stored list: it is still empty.
    EXPECT_TRUE(Value<List>(loose, "AffectedNodes").empty());
}

// The next colour is counted outside the graph, so a reset does not start it over. If the first
// annotation gets palette entry 7, the second gets 8 and the one made after the reset gets 9.
TEST_F(CreationAndAnnotationsTest, AnnotationColoursCountOnAcrossANewScene)
{
    const std::string first = Scene::CreateNewAnnotation();
    const std::string second = Scene::CreateNewAnnotation();
    const scene::Color firstColor = Value<scene::Color>(first, "Color");
    // The starting entry is looked up rather than assumed, because annotations made by earlier
    // tests in the same process have already moved the count on.
    int index = -1;
    for (int i = 0; i < 256 && index < 0; ++i) {
        if (scene::Color::FromPalette(i) == firstColor) {
            index = i;
        }
    }
    ASSERT_GE(index, 0);
    EXPECT_TRUE(Value<scene::Color>(second, "Color") == scene::Color::FromPalette(index + 1));
    {
        // Removes the annotations made so far; only the count is left to carry the sequence on.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->Reset();
    }
    const std::string third = Scene::CreateNewAnnotation();
    EXPECT_TRUE(Value<scene::Color>(third, "Color") == scene::Color::FromPalette(index + 2));
}

TEST_F(CreationAndAnnotationsTest, StrokesAreStoredWithTheirViewAndProjectedOnce)
{
    const std::string annotation = Scene::CreateNewAnnotation();
    m_Renderer->ClearCalls();
    // The view is stored by the first stroke, not when the annotation is created.
    EXPECT_FALSE(Value<bool>(annotation, "StoredCameraSet"));
    // The second segment is short of a coordinate and left out.
    Scene::AddStroke(annotation, { { 400, 320, 420, 330 }, { 1, 2, 3 }, { 420, 330, 450, 300 } });
    EXPECT_TRUE(Value<bool>(annotation, "StoredCameraSet"));
    const std::string camera = Scene::GetDefaultCamera();
    EXPECT_TRUE(Near(Value<maths::Real3>(annotation, "StoredCameraPosition"), Value<maths::Real3>(camera, "Position")));
    const auto strokes2D = Value<std::vector<scene::Stroke>>(annotation, "Strokes2D");
    ASSERT_EQ(strokes2D.size(), 1U);
    // Three segments go in and the one with three numbers is dropped, which leaves two, in the 2D
    // stroke and in the projected one alike.
    EXPECT_EQ(strokes2D.front().GetLineCount(), 2U);
    const Strokes3D strokes3D = Value<Strokes3D>(annotation, "Strokes3D");
    ASSERT_EQ(strokes3D.size(), 1U);
    EXPECT_EQ(strokes3D.front().first.size(), 36U);
    EXPECT_EQ(strokes3D.front().second.GetLineCount(), 2U);
    // The renderer is given the stroke under the same name that the graph stores, so the two can
    // be matched later. Adding a stroke does not clear the earlier ones.
    EXPECT_EQ(m_Renderer->Calls(), List({ "AddStroke3D(" + annotation + "," + strokes3D.front().first + ")" }));

    // The stored view keeps the strokes where they were drawn when the camera turns; each rebuild renames.
    SetValue(camera, "Position", maths::Real3(5.0, 3.0, 8.0));
    // The empty list is only a way to force a rebuild after the camera has moved.
    EXPECT_TRUE(Scene::StoreAnnotationAffectedNodes(annotation, {}));
    const Strokes3D rebuilt = Value<Strokes3D>(annotation, "Strokes3D");
    ASSERT_EQ(rebuilt.size(), 1U);
    EXPECT_NE(rebuilt.front().first, strokes3D.front().first);
    for (std::size_t i = 0; i < 2; ++i) {
        // The end points must match the first projection. Had the rebuild used the camera's new
        // position, they would have moved.
        EXPECT_TRUE(Near(rebuilt.front().second.GetLine(i).GetStart(), strokes3D.front().second.GetLine(i).GetStart()));
        EXPECT_TRUE(Near(rebuilt.front().second.GetLine(i).GetEnd(), strokes3D.front().second.GetLine(i).GetEnd()));
    }

    Scene::ShowAnnotationPlane(annotation, true);
    Scene::ShowAnnotationStrokes(annotation, false);
    EXPECT_TRUE(Value<bool>(annotation, "PlaneVisibility"));
    EXPECT_FALSE(Value<bool>(annotation, "StrokesVisibility"));

    m_Renderer->ClearCalls();
    Scene::ClearStrokes(annotation);
    EXPECT_TRUE(Value<std::vector<scene::Stroke>>(annotation, "Strokes2D").empty());
    EXPECT_TRUE(Value<Strokes3D>(annotation, "Strokes3D").empty());
    // One call clears the whole annotation in the renderer, whatever the number of strokes.
    EXPECT_EQ(m_Renderer->Calls(), List({ "ClearStrokes3D(" + annotation + ")" }));
    EXPECT_TRUE(m_Bus->Signals().empty());
}

TEST_F(CreationAndAnnotationsTest, ProjectedStrokePointsLandOnTheirPixels)
{
    const std::string annotation = Scene::CreateNewAnnotation();
    Scene::AddStroke(annotation, { { 200, 100, 600, 500 } });
    const Strokes3D strokes = Value<Strokes3D>(annotation, "Strokes3D");
    ASSERT_EQ(strokes.size(), 1U);
    // Stroke points are stored relative to the annotation, so its world position has to be added
    // before they can be projected.
    const maths::Real3 centre = Value<maths::Matrix4x4>(annotation, "WorldTransform").GetTranslation();
    // Taken only after the last Value call, since Value locks the same mutex.
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // Despite its name, NDCToScreen is given a world position here and returns pixels. Going from
    // pixel to world and back must end at the pixel that was drawn.
    const maths::Vec2 start = SceneImpl::NDCToScreen(strokes.front().second.GetLine(0).GetStart() + centre);
    const maths::Vec2 end = SceneImpl::NDCToScreen(strokes.front().second.GetLine(0).GetEnd() + centre);
    EXPECT_NEAR(start.x, 200.0, 1e-6);
    EXPECT_NEAR(start.y, 100.0, 1e-6);
    EXPECT_NEAR(end.x, 600.0, 1e-6);
    EXPECT_NEAR(end.y, 500.0, 1e-6);
}

TEST_F(CreationAndAnnotationsTest, SceneLineGrowsOneNodeAndStartsOverInANewScene)
{
    // Starts from an empty line, since the checks below count its points from zero.
    Scene::ClearSceneLines();
    // A negative pixel coordinate is refused with -1 before any node is made.
    EXPECT_EQ(Scene::AddSceneLine(-1, 10), -1);
    EXPECT_EQ(Scene::AddSceneLine(10, -1), -1);
    EXPECT_TRUE(Scene::GetNodes(T::Polyline).empty());

    EXPECT_EQ(Scene::AddSceneLine(100, 100), 0);
    const List nodes = Scene::GetNodes(T::Polyline);
    ASSERT_EQ(nodes.size(), 1U);
    EXPECT_EQ(Value<std::string>(nodes.front(), "Name"), "Polyline");
    // The same pixel again is accepted with 0 but adds no point: three accepted calls leave two
    // points.
    EXPECT_EQ(Scene::AddSceneLine(100, 100), 0);
    EXPECT_EQ(Scene::AddSceneLine(300, 200), 0);
    const scene::Polyline line = Value<scene::Polyline>(nodes.front(), "Polyline");
    ASSERT_EQ(line.GetPointCount(), 2U);
    EXPECT_EQ(line.GetPoint(0)->GetColor(), scene::Color(1.0, 1.0, 1.0, 1.0));
    // The points lie on the plane through the origin facing the camera.
    const std::string camera = Scene::GetDefaultCamera();
    // Points from the camera's target to the camera. A point on the plane through the origin has a
    // dot product of zero with it.
    maths::Real3 normal = Value<maths::Real3>(camera, "Position") - Value<maths::Real3>(camera, "LookAt");
    normal.Normalize();
    EXPECT_NEAR(line.GetPoint(1)->GetPosition().Dot(normal), 0.0, 1e-9);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const maths::Vec2 pixel = SceneImpl::NDCToScreen(line.GetPoint(1)->GetPosition());
        EXPECT_NEAR(pixel.x, 300.0, 1e-6);
        EXPECT_NEAR(pixel.y, 200.0, 1e-6);
    }
    // The node is queued once, when it is made; later points only change its value.
    EXPECT_EQ(m_Renderer->CallsTo("AddPendings").size(), 1U);

    // Clearing empties the polyline but keeps its node, so the next point goes into the same uuid
    // and is again the only one.
    Scene::ClearSceneLines();
    EXPECT_TRUE(Value<scene::Polyline>(nodes.front(), "Polyline").IsEmpty());
    Scene::AddSceneLine(50, 60);
    EXPECT_EQ(Scene::GetNodes(T::Polyline), nodes);
    EXPECT_EQ(Value<scene::Polyline>(nodes.front(), "Polyline").GetPointCount(), 1U);

    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->Reset();
    }
    // The reset replaced the default camera as well, so the new one needs its size before pixels
    // map to rays.
    SetValue(Scene::GetDefaultCamera(), "Width", 800U);
    SetValue(Scene::GetDefaultCamera(), "Height", 640U);
    Scene::AddSceneLine(70, 80);
    const List fresh = Scene::GetNodes(T::Polyline);
    ASSERT_EQ(fresh.size(), 1U);
    // One point, not two: nothing of the line drawn before the reset is carried over.
    EXPECT_EQ(Value<scene::Polyline>(fresh.front(), "Polyline").GetPointCount(), 1U);
    EXPECT_TRUE(m_Bus->Signals().empty());
}

TEST_F(CreationAndAnnotationsTest, Draw3DLineMakesOneColouredLine)
{
    // The pixel (100, 100) becomes end A of the line and must project back onto itself. The last
    // four arguments are the colour, which goes to both ends.
    const std::string line = Scene::Draw3DLine(0.0, 0.0, 0.0, 100, 100, 700, 500, 1.0, 0.0, 0.0, 1.0);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(Value<std::string>(line, "Name"), "Line");
    EXPECT_TRUE(Value<scene::Color>(line, "ColorA") == scene::Color(1.0, 0.0, 0.0, 1.0));
    EXPECT_TRUE(Value<scene::Color>(line, "ColorB") == scene::Color(1.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(Value<double>(line, "Width"), 1.0);
    // Read before the lock below, because Value takes the mutex itself.
    const maths::Real3 start = Value<maths::Real3>(line, "A");
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    const maths::Vec2 a = SceneImpl::NDCToScreen(start);
    EXPECT_NEAR(a.x, 100.0, 1e-6);
    EXPECT_NEAR(a.y, 100.0, 1e-6);
}

TEST_F(CreationAndAnnotationsTest, CrossAndTrajectoryAreBuiltPointByPoint)
{
    std::string cross;
    std::string trajectory;
    // The spline only lists its keys: they outlive it here.
    std::vector<std::unique_ptr<spline::TCBControlPoint>> points;
    spline::TCBSpline spline("Path");
    for (int i = 0; i < 3; ++i) {
        points.push_back(std::make_unique<spline::TCBControlPoint>());
        // Each key gets its own time, value and continuity, so keys that were mixed up or shared
        // would show. Key 2, for example, has time 20, value (2, 4, 0) and continuity 0.2.
        points.back()->SetTime(i * 10.0);
        points.back()->SetValue(maths::Real3(i, 2.0 * i, 0.0));
        points.back()->SetContinuity(0.1 * i);
        spline.AddControlPoint(points.back().get());
    }
    {
        // Both calls run under one lock held here, as SceneImpl functions are called directly
        // rather than through Scene.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        cross = SceneImpl::CreateNewCross(maths::Real3(0.0, 0.0, 0.0), 1.0, scene::Color(0.0, 1.0, 0.0, 1.0));
        trajectory = SceneImpl::CreateNewTrajectory(std::string(), spline);
    }
    const scene::Polyline polyline = Value<scene::Polyline>(cross, "Polyline");
    ASSERT_EQ(polyline.GetPointCount(), 8U);
    // The cross is one unbroken polyline, so it passes through the centre again between its arms:
    // three arms with two ends each and two returns make eight points.
    const maths::Real3 expected[]
        = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(Near(polyline.GetPoint(i)->GetPosition(), expected[i])) << i;
    }

    // The trajectory takes its name from the spline.
    EXPECT_EQ(Value<std::string>(trajectory, "Name"), "Path");
    EXPECT_TRUE(Value<scene::Color>(trajectory, "Color") == scene::Color(1.0, 0.5, 0.0, 1.0));
    List keys;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        keys = m_Graph->GetConnectedNodes(trajectory, "ControlPoints", "Self");
    }
    ASSERT_EQ(keys.size(), 3U);
    // Index i is used for both the node and its expected values, so this also checks that the keys
    // come back in the order they were added.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(Value<std::string>(keys[i], "Name"), "SGTKey");
        EXPECT_EQ(Value<double>(keys[i], "KnotValue"), 10.0 * i);
        EXPECT_NEAR(Value<double>(keys[i], "Continuity"), 0.1 * i, 1e-12);
        // A key does not hold its position itself: that sits in the LocalTranslation of a
        // transform connected above it.
        const std::string carrier = Source(keys[i], "ParentTransform");
        EXPECT_EQ(Value<std::string>(carrier, "Name"), "CPTransform");
        EXPECT_TRUE(Near(Value<maths::Real3>(carrier, "LocalTranslation"), maths::Real3(i, 2.0 * i, 0.0)));
    }
}

// Saves the view, moves the camera away and brings it back. Position and orientation are compared
// exactly, because they are stored and restored without any calculation.
TEST_F(CreationAndAnnotationsTest, StoredViewBringsPositionAndOrientationBack)
{
    const std::string annotation = Scene::CreateNewAnnotation();
    const std::string camera = Scene::GetDefaultCamera();
    const maths::Real3 position = Value<maths::Real3>(camera, "Position");
    const maths::Quaternion orientation = Value<maths::Quaternion>(camera, "Orientation");
    Scene::SaveCameraPosition(annotation);
    EXPECT_TRUE(Value<bool>(annotation, "StoredCameraSet"));
    SetValue(camera, "Position", maths::Real3(4.0, 5.0, 6.0));
    // A unit quaternion, as 0.36 + 0.64 = 1, and clearly different from the saved orientation.
    SetValue(camera, "Orientation", maths::Quaternion(0.0, 0.0, 0.6, 0.8));
    SetValue(camera, "LookAt", maths::Real3(1.0, 1.0, 1.0));
    Scene::MoveCameraToStoredPosition(annotation);
    EXPECT_TRUE(Value<maths::Real3>(camera, "Position") == position);
    EXPECT_TRUE(Value<maths::Quaternion>(camera, "Orientation") == orientation);
    // LookAt is not part of the stored view, so it keeps the value set after saving.
    EXPECT_TRUE(Value<maths::Real3>(camera, "LookAt") == maths::Real3(1.0, 1.0, 1.0));
    // Another node is neither a store nor a source.
    const std::string spine = Scene::GetJointByName("Spine");
    // Saving to a joint, or moving to the view of a joint or an unknown uuid, must do nothing and
    // must not move the camera.
    Scene::SaveCameraPosition(spine);
    Scene::MoveCameraToStoredPosition(spine);
    Scene::MoveCameraToStoredPosition("no-such-node");
    EXPECT_TRUE(Value<maths::Real3>(camera, "Position") == position);
    EXPECT_TRUE(m_Bus->Signals().empty());
}

TEST_F(CreationAndAnnotationsTest, ViewCommandsReachTheRendererAndTheBus)
{
    Scene::RendererFrameJoints();
    Scene::RendererFrameKeys();
    Scene::RendererTrigger1();
    Scene::RendererTrigger2();
    Scene::RendererTrigger3();
    Scene::RendererTrigger4();
    Scene::SendJointsValues(true);
    // Seven commands but six calls: SendJointsValues works through the bus alone.
    EXPECT_EQ(m_Renderer->Calls(),
        List({ "FrameJoints(" + Scene::GetDefaultCamera() + ")", "FrameKeys()", "Trigger1()", "Trigger2()",
            "Trigger3()", "Trigger4()" }));
    // The whole list is compared, so the order of the signals counts as well as their number; some
    // commands send more than one.
    EXPECT_EQ(m_Bus->Signals(),
        List({ "glViewportChanged", "glViewportChanged", "glViewportChanged", "glViewportChanged",
            "startGLViewportTimer", "glViewportChanged", "glViewportChanged", "streamingSendNow",
            "glViewportChanged" }));
}

// A drag is limited to the axes its mode allows and then stretched back to its full length, so the
// manipulated object keeps pace with the pointer.
TEST(ConstrainToManipulationModeTest, KeepsTheModesAxesAtTheDragsLength)
{
    maths::Matrix4x4 identity;
    identity.SetIdentity();
    // The sine and cosine of half the angle are equal, which makes this a quarter turn about z.
    maths::Matrix4x4 turned = maths::Quaternion(0.0, 0.0, std::sqrt(0.5), std::sqrt(0.5)).ToMatrix4x4();
    // Its length is 5, a whole number, so a drag limited to one axis has an expected value that is
    // easy to read.
    const maths::Real3 drag(3.0, 4.0, 0.0);
    // The frame is held by reference, so both matrices must outlive the array of cases.
    struct Case {
        int mode;
        const maths::Matrix4x4& frame;
        maths::Real3 expected;
    };
    // Mode 1 keeps the x part, 3, and stretches it to 5; mode 2 does the same with y. In mode 3
    // the z part is 0, so there is nothing to stretch and the result has to be zero.
    const Case cases[] = {
        { 0, identity, { 3, 4, 0 } },
        { 1, identity, { 5, 0, 0 } },
        { 2, identity, { 0, 5, 0 } },
        { 3, identity, { 0, 0, 0 } },
        { 4, identity, { 3, 4, 0 } },
        { 5, identity, { 5, 0, 0 } },
        { 6, identity, { 0, 5, 0 } },
        { 7, turned, { 3, 4, 0 } },
        { 9, identity, { 3, 4, 0 } },
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        const maths::Real3 result = SceneImpl::ConstrainToManipulationMode(drag, c.frame, c.mode);
        EXPECT_TRUE(Near(result, c.expected)) << c.mode;
        // Stretching divides by the length of what is left, which is zero in mode 3; this catches
        // a NaN or an infinity coming from there.
        EXPECT_TRUE(std::isfinite(result.x) && std::isfinite(result.y) && std::isfinite(result.z)) << c.mode;
    }
    // An exact match: in all nine cases together the message is printed just once, and the unknown
    // mode 9 still returns the drag unchanged.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: what space is that suppose to be?\n");
    // In a turned frame the components are the frame's: a quarter turn about z makes x the world's y.
    const maths::Real3 local = SceneImpl::ConstrainToManipulationMode(drag, turned, 1);
    // The world's y part of 4 falls on the turned frame's x, up to its sign, and is stretched to
    // 5. The absolute value below leaves the sign open.
    EXPECT_NEAR(local.Length(), 5.0, 1e-9);
    EXPECT_NEAR(std::fabs(local.x), 5.0, 1e-9);
}

TEST_F(CreationAndAnnotationsTest, ForwardKinematicsFromSampledValues)
{
    const std::string hips = Scene::GetJointByName("Hips");
    const std::string spine = Scene::GetJointByName("Spine");
    // Each joint's sampled translation and rotation. The world transform is worked out from these
    // instead of the values currently in the graph.
    std::map<std::string, std::pair<maths::Real3, maths::Quaternion>> pose;
    pose[hips] = { maths::Real3(1.0, 2.0, 3.0), maths::Quaternion::Identity };
    pose[spine] = { maths::Real3(0.0, 0.0, 0.0), maths::Quaternion(0.0, 0.0, std::sqrt(0.5), std::sqrt(0.5)) };
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    const maths::Matrix4x4 root = SceneImpl::ComputeFKWorldTransform(hips, pose);
    // Hips' centre is (0, 1, 0): the local translation, then the centre offset.
    EXPECT_TRUE(Near(root.GetTranslation(), maths::Real3(1.0, 3.0, 3.0)));
    // The spine adds its own centre offset of 0.2 to the hips' height of 3. Its quarter turn must
    // not swing that offset, or x would become 0.8 or 1.2 and y would stay at 3.
    const maths::Matrix4x4 child = SceneImpl::ComputeFKWorldTransform(spine, pose);
    EXPECT_TRUE(Near(child.GetTranslation(), maths::Real3(1.0, 3.2, 3.0)));
}

TEST_F(CreationAndAnnotationsTest, AnimationCurvesOfTheJointsWithTheirTimeSpan)
{
    double earliest = 0.0;
    double latest = 0.0;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const auto curves = SceneImpl::GetAnimCurvesOfJoints(earliest, latest);
        // Each joint gets an entry even without curves; its three pointers are then null, so
        // callers have to test them.
        EXPECT_EQ(curves.size(), SceneImpl::GetJoints().size());
        for (const auto& [joint, entry] : curves) {
            EXPECT_TRUE(entry.translation == nullptr && entry.rotation == nullptr && entry.expMapRotation == nullptr);
        }
    }
    // With no key found the span is reversed: the earliest time is the largest finite double and
    // the latest is the smallest positive normal one. Callers must recognise this before using it
    // as a range.
    EXPECT_EQ(earliest, 1.7976931348623157e308);
    EXPECT_EQ(latest, 2.2250738585072014e-308);

    const std::string spine = Scene::GetJointByName("Spine");
    const std::string chest = Scene::GetJointByName("Chest");
    struct Curve {
        const char* curveType;
        const char* keyType;
        const char* output;
        const char* input;
        std::string joint;
        double times[2];
    };
    // The times overlap so that each end of the span comes from a different curve: 3 from the
    // chest and 12 from the spine. A span taken from one curve alone would be wrong at one end.
    const Curve made[] = {
        { "ExpMapAnimCurve", "ExpMapKey", "CurrentR", "LocalRotation", spine, { 5.0, 12.0 } },
        { "TAnimCurve", "TKey", "CurrentT", "LocalTranslation", chest, { 3.0, 7.0 } },
    };
    for (const Curve& curve : made) {
        const std::string node = Scene::CreateNode(curve.curveType, "Curve");
        ASSERT_FALSE(node.empty()) << curve.curveType;
        for (const double time : curve.times) {
            const std::string key = Scene::CreateNode(curve.keyType, "Key");
            SetValue(key, "KnotValue", time);
            // The key itself is plugged into the curve's list of control points; without this the
            // curve would have no times to report.
            EXPECT_TRUE(Scene::Connect(key, "Self", node, "ControlPoints"));
        }
        EXPECT_TRUE(Scene::Connect(node, curve.output, curve.joint, curve.input));
    }
    // Taken only now, because the Scene commands and SetValue above are called without the mutex
    // held.
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // The two variables still hold the reversed span from the first call, so this also shows that
    // they are set afresh.
    const auto curves = SceneImpl::GetAnimCurvesOfJoints(earliest, latest);
    ASSERT_NE(curves.at(spine).expMapRotation, nullptr);
    // A curve fills only the pointer for its own type: the exponential map curve is not listed as
    // a plain rotation as well.
    EXPECT_EQ(curves.at(spine).rotation, nullptr);
    EXPECT_EQ(curves.at(spine).translation, nullptr);
    ASSERT_NE(curves.at(chest).translation, nullptr);
    EXPECT_EQ(curves.at(chest).translation->GetControlPoints().size(), 2U);
    EXPECT_EQ(earliest, 3.0);
    EXPECT_EQ(latest, 12.0);
}

TEST_F(CreationAndAnnotationsTest, WorldPointsReachTheScreenThroughTheDefaultCamera)
{
    const std::string camera = Scene::GetDefaultCamera();
    SetValue(camera, "Position", maths::Real3(0.0, 0.0, 10.0));
    SetValue(camera, "Orientation", maths::Quaternion::Identity);
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // Evaluate the camera, then stand an identity projection in for its own until its next evaluation.
    auto* projection = dynamic_cast<scenegraph::SGAttribute<maths::Matrix4x4Gen>*>(
        m_Graph->GetNode(camera)->GetAttribute("ProjectionMatrix"));
    // The cast gives null if the attribute is absent or holds another matrix type, and the next
    // lines would then dereference it.
    ASSERT_NE(projection, nullptr);
    // Has to come before SetValue: an attribute still waiting to be evaluated would compute its
    // own matrix over the identity.
    projection->GetValue();
    projection->SetValue(maths::Matrix4x4Gen());
    // With an identity projection only the view transform is left, so the origin, 10 units in
    // front of the camera, keeps 10 as its depth.
    EXPECT_TRUE(Near(SceneImpl::WorldToNDC(maths::Real3(0.0, 0.0, 0.0)), maths::Real3(0.0, 0.0, 10.0)));
    const maths::Vec2 pixel = SceneImpl::NDCToScreen(maths::Real3(0.0, 0.0, 0.0));
    // The origin lies on the camera's axis and lands in the middle of the 800 by 640 view, at 400
    // and 320.
    EXPECT_DOUBLE_EQ(pixel.x, 400.0);
    EXPECT_DOUBLE_EQ(pixel.y, 320.0);
    scene::Polyline polyline("Polyline");
    // The first two points share a position and differ only in their second argument, so they are
    // recognised as a repeat by position alone.
    polyline.AddPoint(scene::Point(maths::Real3(0.0, 0.0, 0.0), 0.0));
    polyline.AddPoint(scene::Point(maths::Real3(0.0, 0.0, 0.0), 1.0));
    polyline.AddPoint(scene::Point(maths::Real3(0.5, 0.25, 0.0), 2.0));
    const scene::Stroke stroke = SceneImpl::PolylineToScreenStroke(polyline);
    // The repeated point adds nothing: one segment from the centre.
    ASSERT_EQ(stroke.GetLineCount(), 1U);
    // Stroke points are in pixels, with z left at zero.
    EXPECT_TRUE(Near(stroke.GetLine(0).GetStart(), maths::Real3(400.0, 320.0, 0.0)));
}

} // namespace velk::command::creationtests
