/*
 * Exercises the JSON commands that sketch strokes, draw scene lines, drag selected nodes, choose a
 * brush and move the camera, against an imported character. SetUp fixes the view and records a
 * version, so the tests can use pixel coordinates and compare the head of the history before and
 * after. A stroke is sent as "clicked", then any number of "addLine", then "endSketch", and the
 * pose changes at its end. Besides the replies, the tests check nodes, rotations, versions and bus
 * events, because many refused calls must leave all of these untouched.
 */
#include "command/CommandRunner.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/PostureImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"
#include "maths/MathsConstants.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/Color.h"
#include "scene/NodeType.h"
#include "scene/Polyline.h"
#include "scene/SceneEnumerations.h"
#include "scene/sketch/Stroke.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/LockedValues.h"

#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace velk::jsonengine::sketchmanipulationtest {

using test::json::Keys;
using test::json::RunSteps;
using test::json::Send;
using test::json::Step;
namespace T = scene::NodeTypes;

// Supplies the character, a fixed camera and small readers of the scene. State kept by the command
// layer is read through CommandRunner::Query instead of directly.
class SceneSketchManipulationCommandsTest : public test::LockedValuesAndJoints<test::CommandHarness> {
protected:
    // The base set-up must come first, as it prepares the graph and bus used here. The character
    // is imported before the camera is placed, so the view set here is the one the tests start
    // from.
    void SetUp() override
    {
        LockedValuesAndJoints::SetUp();
        ImportCharacter();
        const std::string camera = command::Scene::GetDefaultCamera();
        // An 800 by 600 view makes (400, 300) its centre and gives the pixel coordinates in the
        // tests a fixed meaning.
        SetValue<unsigned>(camera, "Width", 800U);
        SetValue<unsigned>(camera, "Height", 600U);
        // Three units in front of the character at a height of 1.4, looking level at its axis. The
        // half turn about y in the orientation has to agree with the look-at point.
        SetValue(camera, "Position", maths::Real3(0.0, 1.4, 3.0));
        SetValue(camera, "LookAt", maths::Real3(0.0, 1.4, 0.0));
        SetValue(camera, "Orientation", maths::Real3(0.0, maths::Pi, 0.0).EulerToQuaternion(maths::Real3::YXZ));
        // Closes the set-up into a version of its own, so an Undo in a test takes back the test's
        // change and not the import or the camera.
        command::Scene::CreateVersion();
        // Tests expect an empty bus or exact counts, so the events of the set-up must not remain.
        m_Bus->Clear();
    }

    // Used as a marker of the current version: equal values before and after mean that no version
    // was added, and an Undo must bring the old value back.
    std::string Head() { return Value<std::string>(m_Graph->GetHeadUuid(), "PointedDiff"); }

    // Returned as a set so that comparing two results ignores the order in which the graph lists
    // its nodes.
    std::set<std::string> AllNodes()
    {
        return command::CommandRunner::Query([this] {
            const std::vector<std::string> uuids = m_Graph->GetAllNodeUuids();
            return std::set<std::string>(uuids.begin(), uuids.end());
        });
    }

    // The joint stores its rotation as an exponential map. It is converted to a quaternion so that
    // SameRotation can compare two of them.
    maths::Quaternion Rotation(const std::string& joint)
    {
        return Value<maths::QuatExpMap>(joint, "LocalRotation").GetQuaternion();
    }

    maths::Real3 Translation(const std::string& node) { return Value<maths::Real3>(node, "LocalTranslation"); }

    static std::size_t StrokeSegments()
    {
        return command::CommandRunner::Query([] { return command::SketchImpl::GetState().stroke.GetLineCount(); });
    }

    // The wrist's pixel in the view.
    static maths::Real3 Pixel(const std::string& joint)
    {
        // Works for any joint. The coordinates are fractional, so callers floor them before
        // sending them as pixels.
        return command::CommandRunner::Query(
            [&joint] { return command::PostureImpl::GetScreenPoint(joint).screenPosition; });
    }

    static Keys Point(int x, int y) { return { { "x", std::to_string(x) }, { "y", std::to_string(y) } }; }
};

// The dot product of two unit quaternions is 1 or -1 when they stand for the same rotation, since
// q and -q turn alike. The inner fabs removes that sign, and the outer one allows for rounding.
bool SameRotation(const maths::Quaternion& a, const maths::Quaternion& b)
{
    return std::fabs(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) - 1.0) < 1e-12;
}

// A missing key fails with its own text, a key whose text is no integer names it; nothing reaches the scene.
TEST_F(SceneSketchManipulationCommandsTest, MissingAndUnreadableKeysChangeNothing)
{
    // In the order the command reads them.
    const std::vector<std::pair<std::string, std::string>> line { { "posX", "0" }, { "posY", "0" }, { "posZ", "0" },
        { "x1", "1" }, { "y1", "2" }, { "x2", "3" }, { "y2", "4" }, { "r", "1" }, { "g", "0" }, { "b", "0" } };
    // Covers absent keys and unreadable texts separately, as they answer differently. The last
    // entry sends every line key except alpha, which draw3DLine requires.
    std::vector<Step> steps = {
        { "clicked", { { "y", "5" } }, "could not find x", false },
        { "clicked", { { "x", "5" } }, "could not find y", false },
        { "clicked", { { "x", "five" }, { "y", "5" } }, "x is not a valid integer", false },
        { "addLine", { { "x", "5" } }, "could not find y", false },
        { "addLine", { { "x", "5" }, { "y", "4294967296" } }, "y is not a valid integer", false },
        { "endSketch", { { "y", "5" } }, "could not find x", false },
        { "addSceneLine", { { "x", "5" } }, "could not find y", false },
        { "manipulateSelectedNodes", { { "deltaY", "1" } }, "need a deltaX value", false },
        { "manipulateSelectedNodes", { { "deltaX", "1" } }, "need a deltaY value", false },
        { "rotateSelectedNodes", { { "deltaY", "1" } }, "need a deltaX value", false },
        { "rotateSelectedNodes", { { "deltaX", "1" } }, "need a deltaY value", false },
        { "setBrush", { { "threshold", "1" } }, "could not find brush parameter", false },
        { "setBrush", { { "brush", "pen" } }, "brush is not a valid unsigned integer", false },
        { "setBrushThreshold", { { "brush", "1" } }, "could not find mode", false },
        { "setBrushThreshold", { { "threshold", "" } }, "threshold is not a valid integer", false },
        { "moveCameraToStoredPosition", { { "UUID", "x" } }, "need a uuid value", false },
        { "draw3DLine", Keys(line.begin(), line.end()), "need a color a value", false },
    };
    // draw3DLine names the first missing key in its order.
    const char* const texts[] = { "need a posX value", "need a posY value", "need a posZ value", "need a x1 value",
        "need a y1 value", "need a x2 value", "need a y2 value", "need a color r value", "need a color g value",
        "need a color b value" };
    // Sends the first i keys, so key i is the first one missing. With i = 0 there is no key and
    // the reply asks for posX; with i = 3 the position is complete and it asks for x1. The order
    // of line and texts must therefore match.
    for (std::size_t i = 0; i < line.size(); ++i) {
        steps.push_back(
            { "draw3DLine", Keys(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(i)), texts[i], false });
    }
    // Taken before the steps, so that a node or version made by any of the refused calls shows up
    // as a difference.
    const std::set<std::string> before = AllNodes();
    const std::string head = Head();
    RunSteps(steps);
    EXPECT_EQ(before, AllNodes());
    EXPECT_EQ(head, Head());
    EXPECT_EQ(0U, StrokeSegments());
    EXPECT_TRUE(m_Bus->Events().empty()) << testing::PrintToString(m_Bus->Events());
}

// NaN or an infinity in a move or a line is refused by name before the command layer sees it.
TEST_F(SceneSketchManipulationCommandsTest, NonFiniteNumbersReachNoTransformOrNode)
{
    const std::string hips = Joint("Hips");
    // The hips are selected under a translating brush so that a move which got through would have
    // something to move. Without that, an unchanged pose would prove nothing.
    command::Scene::SelectByUuids({ hips }, true, false);
    command::Scene::SetBrush(static_cast<unsigned>(scene::Brush::TranslateIK));
    const maths::Real3 translation = Translation(hips);
    const maths::Quaternion rotation = Rotation(hips);
    const std::set<std::string> before = AllNodes();
    // Drops what selecting and choosing the brush may have raised, because the bus must be empty
    // at the end.
    m_Bus->Clear();
    Keys line { { "posX", "0" }, { "posY", "0" }, { "posZ", "0" }, { "x1", "1" }, { "y1", "2" }, { "x2", "3" },
        { "y2", "4" }, { "r", "1" }, { "g", "0" }, { "b", "0" }, { "a", "1" } };
    // "1e999" looks like a number but is larger than a double can hold, so it is refused like
    // "inf". The empty text counts as no number too.
    std::vector<Step> steps = {
        { "manipulateSelectedNodes", { { "deltaX", "abc" }, { "deltaY", "1" } }, "deltaX is not a number", false },
        { "manipulateSelectedNodes", { { "deltaX", "1" }, { "deltaY", "nan" } }, "deltaY is not a number", false },
        { "manipulateSelectedNodes", { { "deltaX", "inf" }, { "deltaY", "1" } }, "deltaX is not a number", false },
        { "manipulateSelectedNodes", { { "deltaX", "1e999" }, { "deltaY", "1" } }, "deltaX is not a number", false },
        { "rotateSelectedNodes", { { "deltaX", "" }, { "deltaY", "1" } }, "deltaX is not a number", false },
        { "rotateSelectedNodes", { { "deltaX", "1" }, { "deltaY", "-inf" } }, "deltaY is not a number", false },
    };
    for (const char* key : { "posX", "posY", "posZ", "r", "g", "b", "a" }) {
        // A fresh copy of the valid line each time, so exactly one value is bad and the reply has
        // to name that key.
        Keys bad = line;
        for (auto& [name, value] : bad) {
            value = name == key ? "nan" : value;
        }
        steps.push_back({ "draw3DLine", bad, std::string(key) + " is not a number", false });
    }
    RunSteps(steps);
    // Compared exactly, without a tolerance: nothing should have been applied at all.
    EXPECT_TRUE(Translation(hips) == translation);
    EXPECT_TRUE(SameRotation(Rotation(hips), rotation));
    EXPECT_EQ(before, AllNodes());
    EXPECT_TRUE(m_Bus->Events().empty()) << testing::PrintToString(m_Bus->Events());
}

// A stroke through JSON: the points, the negative ones that add nothing, the pose and its one version.
TEST_F(SceneSketchManipulationCommandsTest, StrokeSketchedThroughJsonPosesTheArm)
{
    // A click alone, or one with no point, poses nothing and makes no version.
    const std::string head = Head();
    // A click or an end at (-1, -1) is answered "true" but adds no point, while a line point with
    // one negative coordinate answers "false". (0, 0) is accepted, so zero is the lowest valid
    // pixel. The stroke is cleared each time, so the next click starts from nothing.
    RunSteps({
        { "clicked", Point(-1, -1), "true" },
        { "addLine", Point(-1, 5), "false" },
        { "addLine", Point(5, -1), "false" },
        { "endSketch", Point(-1, -1), "true" },
        { "clearStroke", {}, "true" },
        { "clicked", Point(0, 0), "true" },
        { "addLine", Point(0, 0), "true" },
        { "clearStroke", {}, "true" },
    });
    EXPECT_EQ(0U, StrokeSegments());
    EXPECT_EQ(head, Head());

    // An arc from the left wrist to the right one, both selected: both arms are posed.
    const std::string left = Joint("LeftWrist");
    const std::string right = Joint("RightWrist");
    command::Scene::SelectByUuids({ left, right }, true, false);
    // Both wrists and the shoulder are read before the stroke is sent, because posing the arms
    // moves them.
    const maths::Real3 a = Pixel(left);
    const maths::Real3 b = Pixel(right);
    const maths::Quaternion shoulder = Rotation(Joint("LeftShoulder"));
    std::vector<Step> stroke;
    // Twenty-one points: the first clicks, the last ends the sketch and the nineteen between
    // extend it.
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        // A straight blend from one wrist to the other plus a sine bump in y. At i = 10 the point
        // lies midway and is shifted by 40 pixels; at both ends the sine is practically 0, so the
        // stroke starts and ends at the wrists.
        const maths::Real3 p = a * (1.0 - t) + b * t + maths::Real3(0.0, 40.0 * std::sin(t * maths::Pi), 0.0);
        const char* command = i == 0 ? "clicked" : (i == 20 ? "endSketch" : "addLine");
        stroke.push_back(
            { command, Point(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))), "true" });
    }
    RunSteps(stroke);
    EXPECT_FALSE(SameRotation(Rotation(Joint("LeftShoulder")), shoulder));
    EXPECT_NE(head, Head());
    // A single Undo restores both the head and the shoulder, which shows that the whole stroke
    // made one version and not one per point.
    ASSERT_TRUE(command::Scene::Undo());
    EXPECT_EQ(head, Head());
    EXPECT_TRUE(SameRotation(Rotation(Joint("LeftShoulder")), shoulder));
}

// A stroke scaled to a chain seen from absurdly near costs what a long stroke costs, with a Warning that says why
// its bends may be missed; a zoom that would put the camera at infinity leaves it where it is.
TEST_F(SceneSketchManipulationCommandsTest, SketchAfterAnExtremeZoomIsBounded)
{
    const std::string camera = command::Scene::GetDefaultCamera();
    const auto point = [&camera](const maths::Real3& p) {
        // Seventeen significant digits carry a double through text without loss. The offset of
        // 1e-9 used further down would vanish with the usual six.
        const auto text = [](double v) { return QString::number(v, 'g', 17).toStdString(); };
        return Keys { { "uuid", camera }, { "x", text(p.x) }, { "y", text(p.y) }, { "z", text(p.z) } };
    };
    const auto deltas = [&camera](const char* x, const char* y) {
        return Keys { { "uuid", camera }, { "deltaX", x }, { "deltaY", y } };
    };
    const std::string ball = Joint("LeftBall");
    command::Scene::SelectByUuids({ ball }, true, false);
    // Extends the influence from the ball of the foot up to the root, so the stroke is fitted to a
    // long chain of joints.
    RunSteps({ { "setSelectedJointsAndEffectorsUpInfluenceToRoot", {}, "Done" } });
    RunSteps("camera",
        {
            { "setLookAt", point(maths::Real3(0.0, 0.5, 0.0)), "done" },
            { "zoom", deltas("-99999999999", "-20"), "done" },
        });
    const maths::Real3 far = Value<maths::Real3>(camera, "Position");
    // Asserts, because the following zooms start from this position and would mean nothing if it
    // were already infinite.
    ASSERT_TRUE(std::isfinite(far.x) && std::isfinite(far.y) && std::isfinite(far.z));
    // 1e308 is close to the largest double, about 1.8e308, so repeated steps of this size would
    // soon overflow if they were applied unchecked.
    for (int i = 0; i < 4; ++i) {
        RunSteps("camera", { { "zoom", deltas("-1e308", "1e308"), "done" } });
    }
    const maths::Real3 kept = Value<maths::Real3>(camera, "Position");
    EXPECT_TRUE(std::isfinite(kept.x) && std::isfinite(kept.y) && std::isfinite(kept.z))
        << kept.x << " " << kept.y << " " << kept.z;
    // The camera a hair in front of the ball, looking past it: the chain's joints land billions of pixels apart.
    const maths::Real3 at
        = command::CommandRunner::Query([&ball] { return command::NodeImpl::GetWorldPosition(ball); });
    // The warning is counted from here on, without what the zooms may have reported.
    m_Bus->Clear();
    RunSteps("camera", { { "setPosition", point(at + maths::Real3(0.0, 0.3, 1e-9)), "done" } });
    // Clicks at the centre of the view, then pans before ending the sketch. The camera thus moves
    // while the stroke is open, and the stroke consists of just its two ends.
    RunSteps({ { "clicked", Point(400, 300), "true" } });
    RunSteps("camera", { { "pan", deltas("3", "4"), "done" } });
    RunSteps({ { "endSketch", Point(460, 380), "true" } });
    EXPECT_EQ(1, m_Bus->CountReports("bends are looked for at")) << testing::PrintToString(m_Bus->Events());
}

// A sketch state file is outside input: a stroke of absurd length loads at the cost of a long one, with a Warning,
// and one that reaches infinity loads without curvature, with its own.
TEST_F(SceneSketchManipulationCommandsTest, StateFileStrokesOfAbsurdLengthLoadWithAWarning)
{
    const std::string left = Joint("LeftWrist");
    const std::string right = Joint("RightWrist");
    command::Scene::SelectByUuids({ left, right }, true, false);
    const maths::Real3 a = Pixel(left);
    const maths::Real3 b = Pixel(right);
    std::vector<Step> stroke;
    for (int i = 0; i <= 10; ++i) {
        // Eleven points along the straight line between the wrists, with every odd one 20 pixels
        // off in y. The ends, 0 and 10, are even and stay on the wrists.
        const maths::Real3 p = a + (b - a) * (i / 10.0);
        stroke.push_back({ i == 0 ? "clicked" : (i == 10 ? "endSketch" : "addLine"),
            Point(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y) + 20 * (i % 2))), "true" });
    }
    RunSteps(stroke);
    // Saves a complete, valid state first. The loop then replaces its "stroke" entry alone, so
    // each load differs in nothing else.
    RunSteps({ { "saveState", {}, "true" } });
    // Builds a point as a list of three floats with the argument in the third place, so the
    // strokes below run along that axis.
    const auto vector = [](float x) { return QVariant(QVariantList { QVariant(0.0f), QVariant(0.0f), QVariant(x) }); };
    struct Case {
        // The stroke runs from -end through 0 to end, so its length is twice this value.
        float end;
        const char* report;
    };
    // 3e38 still fits a float, whose largest value is about 3.4e38, but the length of 6e38 does
    // not. The expected report is the one for a finite length, so the length must not be summed as
    // a float.
    const Case cases[] = {
        { 1e7f, "bends are looked for at 32768 points only" },
        { 3e38f, "bends are looked for at 32768 points only" },
        { std::numeric_limits<float>::infinity(), "The stroke has no finite length" },
    };
    for (const Case& c : cases) {
        // QSettings objects opened with the same two names share their values within a process, so
        // the replaced stroke is there for a load that opens the same settings.
        QSettings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"))
            .setValue(QStringLiteral("stroke"), QVariantList { vector(-c.end), vector(0.0f), vector(c.end) });
        m_Bus->Clear();
        RunSteps({ { "loadState", {}, "true" } });
        EXPECT_EQ(1, m_Bus->CountReports(c.report)) << c.end;
        // The limit holds for all three strokes, including the infinite one, so the cost of
        // loading does not grow with the length.
        EXPECT_LE(
            command::CommandRunner::Query([] { return command::SketchImpl::GetState().stroke.GetCurvature().size(); }),
            scene::Stroke::kMaxCurvatureSamples)
            << c.end;
    }
}

// Scene lines grow one polyline node without a version; draw3DLine makes one coloured line node per call.
TEST_F(SceneSketchManipulationCommandsTest, SceneLinesAndLinePreviews)
{
    const std::string head = Head();
    // Starts from a cleared line, so the point count below does not depend on earlier ones. The
    // negative point answers "false" and is left out, which leaves two.
    RunSteps({
        { "clearSceneLines", {}, "Done" },
        { "addSceneLine", Point(-1, 10), "false" },
        { "addSceneLine", Point(100, 100), "true" },
        { "addSceneLine", Point(300, 200), "true" },
    });
    const std::vector<std::string> polylines = command::Scene::GetNodes(T::Polyline);
    ASSERT_EQ(1U, polylines.size());
    EXPECT_EQ(2U, Value<scene::Polyline>(polylines.front(), "Polyline").GetPointCount());
    RunSteps({ { "clearSceneLines", {}, "Done" } });
    // Clearing empties the polyline but keeps the node, which can still be read by its old uuid.
    EXPECT_TRUE(Value<scene::Polyline>(polylines.front(), "Polyline").IsEmpty());

    const Keys keys { { "posX", "0" }, { "posY", "1.4" }, { "posZ", "0" }, { "x1", "100" }, { "y1", "100" },
        { "x2", "100" }, { "y2", "100" }, { "r", "0.2" }, { "g", "0.4" }, { "b", "0.6" }, { "a", "0.5" } };
    // The same keys are sent twice on purpose: the two replies must be different uuids, so a
    // second call does not reuse the first line.
    const test::json::Reply first = Send("scene", "draw3DLine", keys);
    const test::json::Reply second = Send("scene", "draw3DLine", keys);
    ASSERT_TRUE(first.succeeded);
    // The response is used as a node uuid below, so anything other than a 36-character text stops
    // the test here.
    ASSERT_EQ(36U, first.response.size());
    EXPECT_NE(first.response, second.response);
    EXPECT_TRUE(Value<scene::Color>(first.response, "ColorA") == scene::Color(0.2, 0.4, 0.6, 0.5));
    // Both screen points equal: a line of zero length.
    EXPECT_TRUE(Value<maths::Real3>(first.response, "A").Equals(Value<maths::Real3>(first.response, "B"), 1e-12));
    EXPECT_EQ(head, Head());
    // Neither the scene lines nor the line previews count as a change of the scene, in the history
    // or on the bus.
    EXPECT_EQ(0, m_Bus->Count("sceneModified"));
}

// What a drag step does under each brush, answered with what the command layer returns.
TEST_F(SceneSketchManipulationCommandsTest, DragStepsFollowTheBrush)
{
    const std::string hips = Joint("Hips");
    // Sent before the test selects anything: both commands succeed with an empty answer and raise
    // no event.
    RunSteps({ { "manipulateSelectedNodes", { { "deltaX", "5" }, { "deltaY", "5" } }, "" },
        { "rotateSelectedNodes", { { "deltaX", "5" }, { "deltaY", "5" } }, "" } });
    EXPECT_TRUE(m_Bus->Events().empty());

    command::Scene::SelectByUuids({ hips }, true, false);
    struct Case {
        const char* brush;
        // Null stands for the uuid of the hips, which is not known until the character is
        // imported. An empty text means that nothing was manipulated.
        const char* response;
        bool moves;
        // Null means that the step must signal a manipulation instead of reporting a warning.
        const char* warning;
    };
    const Case cases[] = {
        { "0", nullptr, false, nullptr },
        { "1", nullptr, true, nullptr },
        { "3", "", false, "Scale brush is not implemented yet." },
        { "4", "", false, "This brush is unknown for the moment." },
        { "8", "", false, "This brush is unknown for the moment." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brush);
        RunSteps({ { "setBrush", { { "brush", c.brush } }, c.brush } });
        // Read again for each brush, as brush 1 moves the hips and the next case has to start from
        // there.
        const maths::Real3 before = Translation(hips);
        // Cleared after setBrush, so that the counts cover the drag step alone.
        m_Bus->Clear();
        RunSteps({ { "manipulateSelectedNodes", { { "deltaX", "20" }, { "deltaY", "-10" } },
            c.response == nullptr ? hips : c.response } });
        EXPECT_EQ(c.moves, !Translation(hips).Equals(before, 1e-9));
        // The signal and the warning exclude each other. Brush 0 signals although it does not move
        // the hips, so the signal does not prove a translation.
        EXPECT_EQ(c.warning == nullptr ? 1 : 0, m_Bus->Count("sceneSelectedNodesManipulated"));
        // The "@" is a filler that keeps a null pointer out of CountReports when no warning is
        // expected. The count must then be 0.
        EXPECT_EQ(c.warning == nullptr ? 0 : 1, m_Bus->CountReports(c.warning == nullptr ? "@" : c.warning));
    }

    // rotateSelectedNodes turns whatever the brush.
    const std::string tool = command::Scene::GetDefaultToolSettings();
    // The brush is still 8 from the last case, under which manipulateSelectedNodes gave a warning
    // and no result. The rotation below must work all the same.
    SetValue(tool, "ManipulationMode", scene::ManipulationMode::Z);
    const maths::Quaternion before = Rotation(hips);
    RunSteps({ { "rotateSelectedNodes", { { "deltaX", "30" }, { "deltaY", "-10" } }, hips } });
    EXPECT_FALSE(SameRotation(Rotation(hips), before));
}

TEST_F(SceneSketchManipulationCommandsTest, BrushAndThresholdAnswers)
{
    const std::string tool = command::Scene::GetDefaultToolSettings();
    const std::string sketch = command::Scene::GetDefaultSketchSettings();
    // A refused brush answers -1, not the brush in force, and "-1" is refused as a brush instead
    // of failing as unreadable. " 8 px" reads as 8. The threshold answers "true" even for 0 and
    // -3, so its refusals show up in the reports and the stored value alone.
    RunSteps({
        { "setBrush", { { "brush", "2" } }, "2" },
        { "setBrush", { { "brush", "9" } }, "-1" },
        { "setBrush", { { "brush", "-1" } }, "-1" },
        { "setBrush", { { "brush", "2" } }, "2" },
        { "setBrush", { { "brush", " 8 px" } }, "8" },
        { "setBrushThreshold", { { "threshold", "0" } }, "true" },
        { "setBrushThreshold", { { "threshold", "-3" } }, "true" },
        { "setBrushThreshold", { { "threshold", "5" } }, "true" },
    });
    EXPECT_EQ(scene::Brush(8), Value<scene::Brush>(tool, "Brush"));
    // The last threshold sent, and the one accepted of the three.
    EXPECT_EQ(5, Value<int>(sketch, "BrushThreshold"));
    // One for "9" and one for "-1". The two thresholds of 0 and -3 give the other pair of reports.
    EXPECT_EQ(2, m_Bus->CountReports("Brush is not valid"));
    EXPECT_EQ(2, m_Bus->CountReports("Given threshold is invalid."));
}

// The stored view of an annotation comes back; any other node leaves the camera where it is.
TEST_F(SceneSketchManipulationCommandsTest, CameraMovesOnlyToAnAnnotationsStoredView)
{
    const std::string camera = command::Scene::GetDefaultCamera();
    const std::string annotation = command::Scene::CreateNewAnnotation();
    // The view is stored while the camera is still in its set-up position, and it must be saved
    // before the camera is moved away below.
    command::Scene::SaveCameraPosition(annotation);
    const maths::Real3 stored = Value<maths::Real3>(camera, "Position");
    // A position unlike the stored one, so that staying put and coming back can be told apart.
    const maths::Real3 away(4.0, 5.0, 6.0);
    SetValue(camera, "Position", away);
    // A joint and an empty uuid both answer "Done", so the reply does not say whether the camera
    // moved. The position has to be compared.
    RunSteps({
        { "moveCameraToStoredPosition", { { "uuid", Joint("Spine") } }, "Done" },
        { "moveCameraToStoredPosition", { { "uuid", "" } }, "Done" },
    });
    EXPECT_TRUE(Value<maths::Real3>(camera, "Position") == away);
    RunSteps({ { "moveCameraToStoredPosition", { { "uuid", annotation } }, "Done" } });
    EXPECT_TRUE(Value<maths::Real3>(camera, "Position") == stored);
}

} // namespace velk::jsonengine::sketchmanipulationtest
