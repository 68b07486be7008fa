/*
 * Evaluates calls on currentScene as QML would and checks what they leave behind: command text,
 * bus signals, the selection, tool settings, joint rotations and IK effectors. State is read back
 * from the command layer, mostly through CommandRunner::Query, so a test sees the stored result
 * and not just the answer to the call. A drag runs in a fixed order: startNodesManipulation,
 * moves, endNodesManipulation, with RenderUpdate standing in for the render thread where a test
 * needs it. The second fixture reuses the first one's helpers and places a file save inside such a
 * drag. Tests clear the bus after setup so that later counts belong to the step under test.
 */
#include "jsengine/BridgeFixture.h"
#include "jsengine/JSEngine.h"

#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/Joint.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"
#include "maths/MathsConstants.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "maths/Vec2.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>
#include <string>
#include <vector>

namespace velk::test {

namespace scene_selection_test {

// Tests that need a joint hierarchy of their own call UseOneCharacter first and then look joints
// up by name. The static helpers hold no state, so they can be called at any point of a drag to
// compare before and after.
class SceneSelectionTest : public BridgeFixture {
protected:
    // One character, so that the solver settings have their one IK manager.
    void UseOneCharacter()
    {
        {
            // The lock ends with the inner block: it covers the rebuilding of the graph, and
            // ImportCharacter below runs after this guard has released the mutex.
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            // The order matters: the graph is emptied first, its animation layers are put back,
            // and then the undo baseline is taken, so that the baseline belongs to the new graph.
            // Tests that end on "Unable to undo" depend on no older history being left.
            m_Graph->Reset();
            m_Graph->InitAnimLayers();
            m_Graph->ResetUndoBaseline();
            command::SketchImpl::Initialize();
        }
        ImportCharacter();
        sHost->PublishContextProperties();
        // The import and the publishing may put messages on the bus; dropping them here lets a
        // test count from zero.
        m_Bus->Clear();
    }

    // Gives the stored brush or manipulation mode as a number. The value is read into a variable
    // of the setting's own enum type, hence one branch for each name. Another name, or a read that
    // fails, gives -1, which matches no expected brush or mode in these tests.
    static int Tool(const char* attributeName)
    {
        return command::CommandRunner::Query([attributeName] {
            std::int32_t value = -1;
            scene::Brush brush;
            scene::ManipulationMode mode;
            const std::string tool = command::SceneImpl::GetDefaultToolSettings();
            if (std::string(attributeName) == "Brush" && scenegraph::GetAttributeValue(tool, attributeName, brush))
                value = static_cast<std::int32_t>(brush);
            if (std::string(attributeName) == "ManipulationMode"
                && scenegraph::GetAttributeValue(tool, attributeName, mode))
                value = static_cast<std::int32_t>(mode);
            return static_cast<int>(value);
        });
    }

    // Returns a count and not a flag, so a test can tell effectors that pile up from those made by
    // a single press.
    static size_t Effectors() { return command::Scene::GetNodes(scene::NodeTypes::NumIKEffector).size(); }

    // The attribute is held as an exponential map, so it is read in that type and converted to a
    // quaternion for comparison. If the read fails, the result is whatever a default QuatExpMap
    // converts to.
    static maths::Quaternion LocalRotation(const std::string& joint)
    {
        return command::CommandRunner::Query([&joint] {
            maths::QuatExpMap rotation;
            scenegraph::GetAttributeValue(joint, "LocalRotation", rotation);
            return rotation.GetQuaternion();
        });
    }

    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped. Both arguments must have unit length: the dot product is then the cosine of half
    // the angle between them. The limit of 1e-9 lets through a difference of about 0.00009
    // radians, or 0.005 degrees.
    static bool SameRotation(const maths::Quaternion& a, const maths::Quaternion& b)
    {
        return std::fabs(std::fabs(a.Dot(b)) - 1.0) < 1e-9;
    }

    static QString Q(const std::string& text) { return QString::fromStdString(text); }

    // A drag from QML as the view makes it: press, moves with the render thread's update after each, release.
    void DragFromQml(const char* move, int moves)
    {
        Qml(QStringLiteral("currentScene.startNodesManipulation()"));
        for (int i = 0; i < moves; ++i) {
            Qml(QString::fromLatin1(move));
            m_Renderer->RenderUpdate();
        }
        Qml(QStringLiteral("currentScene.endNodesManipulation()"));
        m_Renderer->RenderUpdate();
    }
};

TEST_F(SceneSelectionTest, SelectionFlagsTravelAsDigitsAndCoordinatesAsNumbers)
{
    const QString hips = Q(UuidOf("Hips"));
    // The expected text is the command name followed by key:value pairs in alphabetical order of
    // the keys, with a space after each pair. The order of the arguments in the call therefore
    // does not show: selectByRect(1, 2, 3, 4, true) puts drawRect first, as 0, because the
    // optional last argument was left out. The numeric rows pin the formatting: 1234567 keeps its
    // seven digits, 1e-7 becomes 1e-07 and Number('x') travels as nan.
    const struct {
        QString call;
        QString sent;
    } cases[] = {
        { "currentScene.selectByUuid('" + hips + "', true, false)",
            "scene.selectByUuid eraseGroup:1 toggleIfSelected:0 uuid:" + hips + " " },
        { "currentScene.selectByClick(12.5, 300, true, false, true)",
            "scene.selectByClick eraseGroup:1 mouseX:12.5 mouseY:300 selectChildren:0 toggleIfSelected:1 " },
        { "currentScene.selectByClick(1234567, 0.1, false, true, false)",
            "scene.selectByClick eraseGroup:0 mouseX:1234567 mouseY:0.1 selectChildren:1 toggleIfSelected:0 " },
        { "currentScene.selectByRect(1, 2, 3, 4, true)",
            "scene.selectByRect drawRect:0 endX:3 endY:4 eraseGroup:1 startX:1 startY:2 " },
        { "currentScene.selectByRect(1, 2, 3, 4, false, true)",
            "scene.selectByRect drawRect:1 endX:3 endY:4 eraseGroup:0 startX:1 startY:2 " },
        { "currentScene.startSelectByRect(false)", "scene.startSelectByRect eraseGroup:0 " },
        { "currentScene.endSelectByRect()", "scene.endSelectByRect " },
        { "currentScene.deselectByUUID('" + hips + "')", "scene.deselectByUUID uuid:" + hips + " " },
        { "currentScene.moveDefaultNodesSelectionGroup('Up', true)",
            "scene.moveDefaultNodesSelectionGroup direction:Up eraseGroup:1 " },
        { "currentScene.clearDefaultNodesSelectionGroup()", "scene.clearDefaultNodesSelectionGroup " },
        { "currentScene.createSelectionGroup()", "scene.createSelectionGroup " },
        { "currentScene.toggleSelectionGroup()", "scene.toggleSelectionGroup " },
        { "currentScene.toggleRootSelectionGroup()", "scene.toggleRootSelectionGroup " },
        { "currentScene.setDefaultSelectedNodesLeader('" + hips + "')",
            "scene.setDefaultSelectedNodesLeader leaderUuid:" + hips + " " },
        { "currentScene.frameSelection()", "scene.frameSelection " },
        { "currentScene.keySelected()", "scene.keySelected " },
        { "currentScene.resetSelectedJoints()", "scene.resetSelectedJoints " },
        { "currentScene.selectAnimLayer('" + hips + "')", "animlayer.select uuid:" + hips + " " },
        { "currentScene.setBrush(3)", "scene.setBrush brush:3 " },
        { "currentScene.setManipulationMode(2)", "scene.setManipulationMode mode:2 " },
        { "currentScene.switchToNextManipulationMode()", "scene.switchToNextManipulationMode " },
        { "currentScene.switchToPreviousManipulationMode()", "scene.switchToPreviousManipulationMode " },
        { "currentScene.setManipulationSpace(4)", "scene.setManipulationSpace space:4 " },
        { "currentScene.switchToNextManipulationSpace()", "scene.switchToNextManipulationSpace " },
        { "currentScene.switchToPreviousManipulationSpace()", "scene.switchToPreviousManipulationSpace " },
        { "currentScene.updateManipulationMode(-2.5, 7)", "scene.updateManipulationMode mouseX:-2.5 mouseY:7 " },
        { "currentScene.manipulateSelectedNodes(Number('x'), 1e-7)",
            "scene.manipulateSelectedNodes deltaX:nan deltaY:1e-07 " },
        { "currentScene.rotateSelectedNodes(0.5, -1)", "scene.rotateSelectedNodes deltaX:0.5 deltaY:-1 " },
        { "currentScene.translateSelectedNodes(3, 4)", "scene.translateSelectedNodes deltaX:3 deltaY:4 " },
        { "currentScene.setSelectionFontSize(14.25)", "scene.setSelectionFontSize fontSize:14.25 " },
        { "currentScene.deleteSelectedNodes()", "scene.deleteSelectedNodes " },
    };
    for (const auto& c : cases) {
        QVariant result;
        // Comparing with a list of one entry also fails a call that sends nothing or sends a
        // second command.
        EXPECT_EQ(SentBy(c.call, &result), QStringList { c.sent }) << c.call.toStdString();
        // These calls return nothing to QML, which arrives here as an invalid QVariant.
        EXPECT_FALSE(result.isValid()) << c.call.toStdString();
    }
}

TEST_F(SceneSelectionTest, DeselectAllSignalsOnlyWhenSomethingWasSelected)
{
    // With nothing selected the call must not even send a command, which is stricter than not
    // signalling a change.
    EXPECT_TRUE(SentBy(QStringLiteral("currentScene.deselectAll()")).isEmpty());
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 0);

    command::Scene::SelectByUuid(UuidOf("Spine"), true, false);
    // Selecting the spine can signal a change of its own; clearing the bus leaves the count of 1
    // below to deselectAll.
    m_Bus->Clear();
    Qml(QStringLiteral("currentScene.deselectAll()"));
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 1);
    EXPECT_TRUE(command::Scene::GetSelectedNodes(0).empty());
}

TEST_F(SceneSelectionTest, BrushCyclingWrapsAndAnswersTheNewBrush)
{
    // Brushes run from 0 to 8. The first two rows cross the ends, 8 forward to 0 and 0 back to 8,
    // and the third is a plain step from 4 to 5.
    const struct {
        unsigned from;
        const char* call;
        int expected;
    } cases[] = {
        { 8, "currentScene.switchToNextBrush()", 0 },
        { 0, "currentScene.switchToPreviousBrush()", 8 },
        { 4, "currentScene.switchToNextBrush()", 5 },
    };
    for (const auto& c : cases) {
        command::Scene::SetBrush(c.from);
        const QVariant answer = Qml(QString::fromLatin1(c.call));
        // The type is checked apart from the value because toInt() would also convert a string or
        // a floating-point answer.
        EXPECT_EQ(answer.userType(), QMetaType::Int) << c.call;
        EXPECT_EQ(answer.toInt(), c.expected) << c.call;
        // Reads the setting back, so an answer that was computed but not stored fails.
        EXPECT_EQ(Tool("Brush"), c.expected) << c.call;
    }
}

TEST_F(SceneSelectionTest, AClickPicksTheJointUnderItThroughTheRenderer)
{
    UseOneCharacter();
    // The camera is fixed before the wrist is projected, as the pixel depends on its size and
    // placement. It stands at z 3 and height 1 and looks at the character's axis at the same
    // height; the half turn about Y makes the orientation agree with that direction.
    command::CommandRunner::Query([] {
        const std::string camera = command::SceneImpl::GetDefaultCamera();
        command::attributes::Write<unsigned>(camera, "Width", 800U);
        command::attributes::Write<unsigned>(camera, "Height", 600U);
        command::attributes::Write<maths::Real3>(camera, "Position", maths::Real3(0.0, 1.0, 3.0));
        command::attributes::Write<maths::Real3>(camera, "LookAt", maths::Real3(0.0, 1.0, 0.0));
        return command::attributes::Write<maths::Quaternion>(
            camera, "Orientation", maths::Real3(0.0, maths::Pi, 0.0).EulerToQuaternion(maths::Real3::YXZ));
    });
    const std::string wrist = UuidOf("LeftWrist");
    // The pixel is worked out from the wrist's world position, so the test needs no fixed screen
    // coordinates that would break with another character or camera.
    const maths::Vec2 pixel = command::CommandRunner::Query(
        [&wrist] { return command::SceneImpl::NDCToScreen(command::NodeImpl::GetWorldPosition(wrist)); });

    Qml(QStringLiteral("currentScene.selectByClick(%1, %2, true, false, false)").arg(pixel.x).arg(pixel.y));
    EXPECT_EQ(command::Scene::GetSelectedNodes(0), std::vector<std::string> { wrist });
    // Shows that the hit came from asking the renderer and not from some other way of finding the
    // joint.
    EXPECT_FALSE(m_Renderer->CallsTo("Pick").empty());

    // A point 200 pixels further right and down misses the joints. Since the first flag asks for
    // the old selection to be erased, a miss leaves the selection empty.
    Qml(QStringLiteral("currentScene.selectByClick(%1, %2, true, false, false)").arg(pixel.x + 200).arg(pixel.y + 200));
    EXPECT_TRUE(command::Scene::GetSelectedNodes(0).empty());
}

TEST_F(SceneSelectionTest, TheGizmoUnderThePointerSetsTheManipulationMode)
{
    command::Scene::SetBrush(static_cast<unsigned>(scene::Brush::TranslateIK));
    // The mode starts at 0 while the renderer is told to answer 4, so the 4 read back below cannot
    // be left over from setup.
    command::Scene::SetManipulationMode(0);
    m_Renderer->SetGizmoAnswer(4, 2);
    Qml(QStringLiteral("currentScene.updateManipulationMode(10, 20)"));
    EXPECT_EQ(Tool("ManipulationMode"), 4);
    EXPECT_FALSE(m_Renderer->CallsTo("GetManipulationMode").empty());
}

TEST_F(SceneSelectionTest, AnIkBrushDragIsTakenBackByASingleUndo)
{
    UseOneCharacter();
    const std::string wrist = UuidOf("LeftWrist");
    const std::string shoulder = UuidOf("LeftShoulder");
    command::Scene::SetBrush(static_cast<unsigned>(scene::Brush::TranslateIK));
    command::Scene::SetManipulationMode(static_cast<unsigned>(scene::ManipulationMode::CameraPlane));
    Qml("currentScene.selectByUuid('" + Q(wrist) + "', true, false)");
    // The shoulder is measured although the wrist is dragged: IK reaches the target by turning
    // joints further up the chain, so this is where the solver's work shows.
    const maths::Quaternion before = LocalRotation(shoulder);
    m_Bus->Clear();

    Qml(QStringLiteral("currentScene.startNodesManipulation()"));
    // The press itself creates the effectors, before there has been a move.
    EXPECT_GT(Effectors(), 0U);
    EXPECT_TRUE(m_Renderer->IsManipulating());
    // The render update after each move gives the renderer its turn, as a running view would,
    // before the next move arrives.
    for (int i = 0; i < 8; ++i) {
        Qml(QStringLiteral("currentScene.manipulateSelectedNodes(6, -4)"));
        m_Renderer->RenderUpdate();
    }
    // Eight moves have been made and the scene has not yet been reported as modified; moves do not
    // announce themselves one by one.
    EXPECT_EQ(m_Bus->Count("sceneModified"), 0);
    Qml(QStringLiteral("currentScene.endNodesManipulation()"));
    m_Renderer->RenderUpdate();

    EXPECT_FALSE(m_Renderer->IsManipulating());
    EXPECT_EQ(Effectors(), 0U);
    EXPECT_FALSE(SameRotation(LocalRotation(shoulder), before));
    // The temporary effectors must not replace the user's selection, neither while they exist nor
    // when they are removed.
    EXPECT_EQ(command::Scene::GetSelectedNodes(0), std::vector<std::string> { wrist });
    EXPECT_GE(m_Bus->Count("glViewportChanged"), 1);

    // One undo takes back all eight moves together. The refusal of the second undo shows that
    // neither the moves nor the brush change and selection before them left another step.
    EXPECT_EQ(Qml(QStringLiteral("currentScene.undo()")).toString(), QStringLiteral("Undone"));
    m_Renderer->RenderUpdate();
    EXPECT_TRUE(SameRotation(LocalRotation(shoulder), before));
    EXPECT_EQ(Qml(QStringLiteral("currentScene.undo()")).toString(), QStringLiteral("Unable to undo"));
}

TEST_F(SceneSelectionTest, BrushesWithoutIkDragWithoutEffectorsAndStillCloseAVersion)
{
    UseOneCharacter();
    const std::string elbow = UuidOf("LeftElbow");
    // The elbow stays selected for both passes of the loop, so the brush is what differs between
    // them.
    command::Scene::SelectByUuid(elbow, true, false);
    const maths::Quaternion before = LocalRotation(elbow);
    for (const scene::Brush brush : { scene::Brush::Selection, scene::Brush::RotateFK }) {
        command::Scene::SetBrush(static_cast<unsigned>(brush));
        command::Scene::SetManipulationMode(static_cast<unsigned>(scene::ManipulationMode::Z));
        m_Bus->Clear();
        Qml(QStringLiteral("currentScene.startNodesManipulation()"));
        EXPECT_EQ(Effectors(), 0U) << static_cast<int>(brush);
        EXPECT_TRUE(m_Renderer->IsManipulating()) << static_cast<int>(brush);
        // The same rotation is sent in both passes. Under the Selection brush it must change
        // nothing; otherwise the single undo at the end could not bring the elbow back to its
        // first rotation.
        Qml(QStringLiteral("currentScene.rotateSelectedNodes(15, 5)"));
        Qml(QStringLiteral("currentScene.endNodesManipulation()"));
        EXPECT_FALSE(m_Renderer->IsManipulating()) << static_cast<int>(brush);
        EXPECT_GE(m_Bus->Count("glViewportChanged"), 1) << static_cast<int>(brush);
    }
    // Only the rotate-with-FK drag turned the elbow: one version, one undo.
    EXPECT_FALSE(SameRotation(LocalRotation(elbow), before));
    EXPECT_EQ(Qml(QStringLiteral("currentScene.undo()")).toString(), QStringLiteral("Undone"));
    EXPECT_TRUE(SameRotation(LocalRotation(elbow), before));
    EXPECT_EQ(Qml(QStringLiteral("currentScene.undo()")).toString(), QStringLiteral("Unable to undo"));
}

TEST_F(SceneSelectionTest, TheReleaseRefreshesTheReferencePoseOnlyInAutoMode)
{
    UseOneCharacter();
    const std::string elbow = UuidOf("LeftElbow");
    command::Scene::SelectByUuid(elbow, true, false);
    command::Scene::SetBrush(static_cast<unsigned>(scene::Brush::RotateFK));
    command::Scene::SetManipulationMode(static_cast<unsigned>(scene::ManipulationMode::Z));
    // The elbow's rotation as the reference pose holds it.
    const auto reference = [] {
        // The pose keeps names and rotations in two lists matched by index, so the scan stops at
        // the end of the shorter one. If the joint is not found, a default quaternion is returned.
        return command::CommandRunner::Query([] {
            const std::string pose = command::SceneImpl::GetNodeByName("StaticPose", "RefPose");
            std::vector<std::string> names;
            std::vector<maths::Quaternion> rotations;
            scenegraph::GetAttributeValue(pose, "JointNames", names);
            scenegraph::GetAttributeValue(pose, "LocalRotations", rotations);
            for (size_t i = 0; i < names.size() && i < rotations.size(); ++i)
                if (names[i] == "LeftElbow")
                    return rotations[i];
            return maths::Quaternion();
        });
    };
    const std::pair<scene::RefPoseMode, bool> cases[] = {
        { scene::RefPoseMode::Manual, false },
        { scene::RefPoseMode::Auto, true },
    };
    for (const auto& [mode, refreshed] : cases) {
        // Each pass starts by making the reference equal to the current pose. The elbow is still
        // turned from the previous pass, and without this step the second comparison would start
        // from an outdated reference.
        command::Scene::SetCurrentPoseAsRefPose();
        command::Scene::SetRefPoseMode(static_cast<unsigned>(mode));
        const maths::Quaternion before = reference();
        Qml(QStringLiteral("currentScene.startNodesManipulation()"));
        Qml(QStringLiteral("currentScene.rotateSelectedNodes(20, 0)"));
        Qml(QStringLiteral("currentScene.endNodesManipulation()"));
        // If the drag had not turned the elbow, the old and new rotations would be equal and the
        // two checks below could not tell a refreshed reference from an untouched one.
        ASSERT_FALSE(SameRotation(LocalRotation(elbow), before)) << static_cast<int>(mode);
        // In Manual mode the reference differs from the elbow and still equals the old rotation;
        // in Auto mode both answers are reversed.
        EXPECT_EQ(SameRotation(reference(), LocalRotation(elbow)), refreshed) << static_cast<int>(mode);
        EXPECT_EQ(SameRotation(reference(), before), !refreshed) << static_cast<int>(mode);
    }
}

TEST_F(SceneSelectionTest, ChangingTheBrushDuringAnIkDragLeavesNoEffectorBehind)
{
    UseOneCharacter();
    command::Scene::SelectByUuid(UuidOf("RightWrist"), true, false);
    command::Scene::SetBrush(static_cast<unsigned>(scene::Brush::RotateIK));
    Qml(QStringLiteral("currentScene.startNodesManipulation()"));
    ASSERT_GT(Effectors(), 0U);
    // The release now finds a brush that makes no effectors. It must still remove those the press
    // made, so the clean-up cannot depend on the brush in use at that moment.
    command::Scene::SetBrush(static_cast<unsigned>(scene::Brush::Selection));
    Qml(QStringLiteral("currentScene.endNodesManipulation()"));
    EXPECT_EQ(Effectors(), 0U);

    // A second press without a release in between does not pile up effectors either.
    command::Scene::SetBrush(static_cast<unsigned>(scene::Brush::TranslateIK));
    Qml(QStringLiteral("currentScene.startNodesManipulation()"));
    // A press may create more than one effector, so the count after the first press is kept for
    // comparison instead of assuming 1.
    const size_t once = Effectors();
    Qml(QStringLiteral("currentScene.startNodesManipulation()"));
    EXPECT_EQ(Effectors(), once);
    Qml(QStringLiteral("currentScene.endNodesManipulation()"));
    EXPECT_EQ(Effectors(), 0U);
}

// Each brush that drags nodes, the move the view sends for it, the joint selected and the one it moves.
struct DragBrush {
    // Labels the row in failure traces and also becomes part of a file name, so it must contain
    // only characters that a path allows.
    const char* name;
    scene::Brush brush;
    scene::ManipulationMode mode;
    // A complete script expression, evaluated once for each step of the drag.
    const char* move;
    // Both joints are given by name and resolved with UuidOf when the row is used, because the
    // character is imported after this table is built.
    const char* selected;
    const char* moved;
};

// The IK rows select the wrist and watch the shoulder, since the solver turns the chain above the
// dragged joint. The FK rows act on the selected joint directly, so both names are the same.
const DragBrush kDragBrushes[] = {
    { "translate IK", scene::Brush::TranslateIK, scene::ManipulationMode::CameraPlane,
        "currentScene.manipulateSelectedNodes(6, -4)", "LeftWrist", "LeftShoulder" },
    { "rotate IK", scene::Brush::RotateIK, scene::ManipulationMode::Z, "currentScene.manipulateSelectedNodes(6, -4)",
        "LeftWrist", "LeftShoulder" },
    { "rotate FK", scene::Brush::RotateFK, scene::ManipulationMode::Z, "currentScene.rotateSelectedNodes(6, -4)",
        "LeftElbow", "LeftElbow" },
    { "translate FK", scene::Brush::TranslateFK, scene::ManipulationMode::X,
        "currentScene.translateSelectedNodes(6, -4)", "Hips", "Hips" },
};

// Each test imports the character once and then runs through kDragBrushes, with Prepare giving
// every row a freshly saved, unmodified scene to start from.
class SceneDragThroughASaveTest : public SceneSelectionTest {
protected:
    // The dragged node's local transform, as text.
    static std::string Pose(const std::string& node)
    {
        // Rotation and translation are both included because the translate FK row shifts the hips
        // while the other rows turn a joint. std::to_string keeps six decimals, so 0.1234561 and
        // 0.1234564 read as the same; tiny numeric noise does not count as movement.
        return command::CommandRunner::Query([&node] {
            maths::QuatExpMap rotation;
            maths::Real3 translation;
            scenegraph::GetAttributeValue(node, "LocalRotation", rotation);
            scenegraph::GetAttributeValue(node, "LocalTranslation", translation);
            const maths::Real3 axis = rotation.GetExpMap();
            return std::to_string(axis.x) + " " + std::to_string(axis.y) + " " + std::to_string(axis.z) + " "
                + std::to_string(translation.x) + " " + std::to_string(translation.y) + " "
                + std::to_string(translation.z);
        });
    }

    // The brush's tool, its joint selected and a saved scene, so that the drag starts from an unmodified scene;
    // the node the drag moves.
    std::string Prepare(const DragBrush& row)
    {
        command::Scene::SetBrush(static_cast<unsigned>(row.brush));
        command::Scene::SetManipulationMode(static_cast<unsigned>(row.mode));
        command::Scene::SelectByUuid(UuidOf(row.selected), true, false);
        // The tool and selection are set before the version and the save, so that neither is left
        // as a pending change when the drag begins.
        command::Scene::CreateVersion();
        // Save answers with the path it wrote. EXPECT is used because an ASSERT macro returns
        // without a value and cannot stand in a function that returns a string.
        EXPECT_EQ(command::Scene::Save(m_Folder + "/start.qnvr"), m_Folder + "/start.qnvr");
        // Leaves the bus empty for the row, so a report counted later comes from its own drag.
        m_Bus->Clear();
        return UuidOf(row.moved);
    }

    void Move(const DragBrush& row, int times)
    {
        for (int i = 0; i < times; ++i) {
            Qml(QString::fromLatin1(row.move));
            m_Renderer->RenderUpdate();
        }
    }

    // The names of the nodes a saved file holds.
    static std::vector<std::string> SavedNames(const std::string& path)
    {
        // The file is JSON compressed in the format of qCompress, so it is unpacked before
        // parsing. A file that cannot be opened, or that does not unpack to a JSON object, gives
        // an empty list.
        QFile file(QString::fromStdString(path));
        std::vector<std::string> names;
        if (!file.open(QIODevice::ReadOnly))
            return names;
        const QJsonObject document = QJsonDocument::fromJson(qUncompress(file.readAll())).object();
        for (const QJsonValue& node : document.value("Nodes").toArray())
            names.push_back(node.toObject().value("name").toString().toStdString());
        return names;
    }

    // GoogleTest builds a new fixture object for each test, so each test asks for its own folder.
    // The rows of one test share it and overwrite start.qnvr in turn.
    std::string m_Folder = MakeTempDir("drag-through-a-save");
};

// The press of a drag arrives while a save lets events run: it stands back, and so do its moves and its release,
// during the save and after it. Nothing moves, no effector is left, no version is made.
TEST_F(SceneDragThroughASaveTest, ADragWhosePressStoodBackMovesNothing)
{
    UseOneCharacter();
    for (const DragBrush& row : kDragBrushes) {
        SCOPED_TRACE(row.name);
        const std::string moved = Prepare(row);
        const std::string before = Pose(moved);
        const size_t effectors = Effectors();
        // The queued connection posts the press and two moves to the event loop instead of running
        // them at once. They wait until Save lets events run, which places them in the middle of
        // the save; called directly, they would be finished before it began.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, &row] {
                Qml(QStringLiteral("currentScene.startNodesManipulation()"));
                Move(row, 2);
            },
            Qt::QueuedConnection);
        ASSERT_EQ(command::Scene::Save(m_Folder + "/during.qnvr"), m_Folder + "/during.qnvr");
        // The save is over by now, yet these moves belong to a press that was refused, so they
        // must be ignored as well.
        Move(row, 3);
        Qml(QStringLiteral("currentScene.endNodesManipulation()"));
        m_Renderer->RenderUpdate();

        EXPECT_EQ(Pose(moved), before);
        EXPECT_EQ(Effectors(), effectors);
        EXPECT_FALSE(command::Scene::IsModified());
        // The refused press, its five moves and the release give one report together, not one
        // each.
        EXPECT_EQ(m_Bus->CountReports("a file is being read or written"), 1);
    }
}

// The user presses, then saves while dragging, and keeps moving: whether the save waits for the drag or runs in
// the middle of it, the drag's moves all land, no temporary node reaches the file, and once released the scene is
// marked modified, as it differs from the file.
TEST_F(SceneDragThroughASaveTest, ADragKeptMovingThroughASaveLeavesTheFileAndTheFlagTrueToEachOther)
{
    UseOneCharacter();
    for (const DragBrush& row : kDragBrushes) {
        SCOPED_TRACE(row.name);
        const std::string moved = Prepare(row);
        const std::string before = Pose(moved);
        const std::string path = m_Folder + "/" + row.name + ".qnvr";
        Qml(QStringLiteral("currentScene.startNodesManipulation()"));
        Move(row, 2);
        // Taken after two moves and before the save, this pose splits the drag in two: it must
        // differ from the start, and the final pose must differ from it, which shows that moves on
        // both sides of the save took effect.
        const std::string halfway = Pose(moved);
        // The QML save takes a file URL, not a plain path, hence the conversion.
        Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(Q(path)).toString()));
        Move(row, 3);
        Qml(QStringLiteral("currentScene.endNodesManipulation()"));
        m_Renderer->RenderUpdate();

        EXPECT_NE(halfway, before);
        EXPECT_NE(Pose(moved), halfway);
        EXPECT_EQ(Effectors(), 0U);
        // The file is read after the release because the save may have waited for the drag to end.
        for (const std::string& name : SavedNames(path)) {
            // Looks for the text anywhere in the name, so a temporary node whose name carries a
            // prefix or a number is found too.
            EXPECT_EQ(name.find("TempNumIKEffector"), std::string::npos);
            EXPECT_EQ(name.find("PositionEffectorTransform"), std::string::npos);
        }
        EXPECT_TRUE(command::Scene::IsModified());
    }
}

} // namespace scene_selection_test

} // namespace velk::test
