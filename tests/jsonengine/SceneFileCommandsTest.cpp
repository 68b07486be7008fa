/*
 * Sends the scene's file, version, sketch and node-check commands as JSON and holds each reply
 * against what really happened: events on the bus, files on disk, and nodes, keys and rotations in
 * the scene. The tests get a character from the harness, run tables of steps in order, then read
 * the scene through the command layer, so a reply alone is not taken as proof. Model importer and
 * exporter hooks, the sketch settings and the graph's file names are shared by the whole process
 * or outlive it, so the fixture resets them around a test. Within a test the order counts: bus
 * counts run from the last Clear, and a step often relies on the working file or version left by
 * the one before.
 */
#include "command/AnimLayer.h"
#include "command/AnimLayerImpl.h"
#include "command/CommandRunner.h"
#include "command/Key.h"
#include "command/NodeImpl.h"
#include "command/PostureImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "importexport/LoaderQNVR.h"
#include "importexport/ModelImportSteps.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/MathsConstants.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scene/Transform.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/LockedValues.h"
#include "support/RenderUpdateLoop.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velk::jsonengine::filecommandstest {

using test::json::Keys;
using test::json::RunSteps;
using test::json::Send;
using test::json::Step;
namespace T = scene::NodeTypes;

bool Exists(const std::string& path)
{
    return QFile::exists(QString::fromStdString(path));
}

// Gives a test its own directory, an empty sketch store and a scene with no working file. A test
// can therefore treat a file found in m_Dir, or a key found in the store, as its own doing.
class SceneFileCommandsTest : public test::LockedValuesAndJoints<test::CommandHarness> {
protected:
    // The base set-up runs first; what follows resets the state it leaves alone.
    void SetUp() override
    {
        LockedValuesAndJoints::SetUp();
        m_Dir = test::MakeTempDir("jsonfiles");
        // Settings outlive the process, so a run that stopped before its TearDown may have left a
        // sketch behind. Clearing here as well as in TearDown covers that case.
        ClearSketchStore();
        // The harness resets the nodes only: the file state of an earlier test would leak into this one.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        // With the folder and file name empty there is no working file, which is what makes a save
        // with an empty URL fail in RepliesFollowTheOutcomeOfTheFileOperation.
        m_Graph->SetSceneFolder(std::string());
        m_Graph->SetSceneFileName(std::string());
        m_Graph->SetMergedFileFolder(std::string());
        m_Graph->SetModified(false);
    }

    void TearDown() override
    {
        // The hooks are static and stay installed when a test ends. Left in place, they would make
        // a later import or export succeed where "no FBX importer" or "no FBX exporter" is
        // expected.
        importexport::LoaderQNVR::SetModelImporter(nullptr);
        importexport::LoaderQNVR::SetFbxExporter(nullptr);
        ClearSketchStore();
        LockedValuesAndJoints::TearDown();
    }

    // Empties the persistent store in which saveState leaves the sketch. The organisation and
    // application names must stay the same as in the checks of SketchStateSavesUndoesAndLoadsBack,
    // or those would read another store. The sync writes the removal out at once.
    static void ClearSketchStore()
    {
        QSettings settings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
        settings.clear();
        settings.sync();
    }

    std::string PathOf(const std::string& name) const { return m_Dir + "/" + name; }

    // The scene's nodes without the undo history's own.
    std::set<std::string> AllNodes()
    {
        return command::CommandRunner::Query([this] {
            std::set<std::string> nodes;
            for (const std::string& uuid : m_Graph->GetAllNodeUuids()) {
                const scenegraph::SGBaseNode* node = m_Graph->GetNode(uuid);
                // A uuid whose node is gone is skipped. Diff and Branch nodes are left out so that
                // a new version alone does not make two sets differ.
                if (node != nullptr && node->GetType() != T::Diff && node->GetType() != T::Branch) {
                    nodes.insert(uuid);
                }
            }
            return nodes;
        });
    }

    // The attribute holds an exponential map; converting it to a quaternion lets SameRotation
    // compare two readings with one dot product.
    maths::Quaternion Rotation(const std::string& joint)
    {
        return Value<maths::QuatExpMap>(joint, "LocalRotation").GetQuaternion();
    }

    // Compares unit quaternions by the size of their dot product, the cosine of half the angle
    // between them. The inner fabs is needed because q and -q are the same rotation: (0,0,0,1) and
    // (0,0,0,-1) give -1, then 1, and match. Two rotations 90 degrees apart about one axis give
    // about 0.707 and do not. The default tolerance lets through roughly 0.005 degrees.
    static bool SameRotation(const maths::Quaternion& a, const maths::Quaternion& b, double tolerance = 1e-9)
    {
        return std::fabs(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) - 1.0) < tolerance;
    }

    std::string m_Dir;
};

// Every file command reads "URL" and nothing else: without it, it fails and touches nothing.
TEST_F(SceneFileCommandsTest, FileCommandsWithoutUrlFailAndChangeNothing)
{
    ImportCharacter();
    // Taken after the import, so the comparison at the end sees only what the refused commands
    // did.
    const std::set<std::string> before = AllNodes();
    std::vector<Step> steps;
    // Five commands, two steps each: one with no parameters, one with the key in lower case. The
    // second shows that "url" does not stand in for "URL", even with a usable path behind it.
    for (const char* command : { "openFile", "mergeFile", "importFile", "save", "exportAnimation" }) {
        steps.push_back({ command, {}, "need an URL", false });
        steps.push_back({ command, { { "url", PathOf("scene.qnvr") } }, "need an URL", false });
    }
    // Drops the events of the import; the check for an empty bus would fail on them otherwise.
    m_Bus->Clear();
    RunSteps(steps);
    EXPECT_EQ(before, AllNodes());
    EXPECT_TRUE(m_Bus->Events().empty()) << testing::PrintToString(m_Bus->Events());
    EXPECT_TRUE(QDir(QString::fromStdString(m_Dir)).isEmpty());
}

// The replies say what the command layer did: the path written, "true" for a file loaded, "false" for one that
// was not (the open scene then stays), "" for a refused save or export, each with its message.
TEST_F(SceneFileCommandsTest, RepliesFollowTheOutcomeOfTheFileOperation)
{
    ImportCharacter();
    const std::string saved = PathOf("character.qnvr");
    // The order of the rows matters. The first save with an empty URL is refused as there is no
    // working file yet; after the save to character.qnvr, the same empty URL writes to that file
    // again and answers its path. The failed open and merge come after it, so there is a working
    // file for them to leave untouched. "Character.FBX" and "take.Fbx" show that the extension is
    // matched whatever its case.
    RunSteps({
        { "save", { { "URL", "" } }, "" },
        { "save", { { "URL", PathOf("other.json") } }, "" },
        { "save", { { "URL", m_Dir + "/missing-folder/scene.qnvr" } }, "" },
        { "save", { { "URL", saved } }, saved },
        { "save", { { "URL", "" } }, saved },
        { "openFile", { { "URL", PathOf("absent.qnvr") } }, "false" },
        { "mergeFile", { { "URL", PathOf("absent.qnvr") } }, "false" },
        { "importFile", { { "URL", PathOf("take.bvh") } }, "false" },
        { "importFile", { { "URL", PathOf("Character.FBX") } }, "false" },
        { "exportAnimation", { { "URL", PathOf("take.bvh") } }, "" },
        { "exportAnimation", { { "URL", PathOf("take.Fbx") } }, "" },
    });
    // The counts tie each refusal to its own cause, since the replies are the same "" or "false".
    // "cannot be read" comes twice, once for the open and once for the merge of the absent file.
    EXPECT_EQ(1, m_Bus->CountReports("No current file to save to."));
    EXPECT_EQ(1, m_Bus->CountReports("Wrong file extension."));
    EXPECT_EQ(1, m_Bus->CountReports("File cannot be saved."));
    EXPECT_EQ(2, m_Bus->CountReports("cannot be read"));
    EXPECT_EQ(1, m_Bus->CountReports("Unsupported file type."));
    EXPECT_EQ(1, m_Bus->CountReports("no FBX importer"));
    EXPECT_EQ(1, m_Bus->CountReports("This is not an FBX file."));
    EXPECT_EQ(1, m_Bus->CountReports("no FBX exporter"));
    EXPECT_FALSE(Exists(PathOf("other.json")));
    // Two saves went through: the one with the path and the one with the empty URL after it. The
    // three refused ones must not announce a saved file.
    EXPECT_EQ(2, m_Bus->Count("sceneFileSaved"));
    // The failed open and merge left the character and the working file in place.
    EXPECT_FALSE(command::Scene::GetJoints().empty());
    EXPECT_EQ(saved, command::Scene::GetWorkingFileFullPath());

    // With an importer and an exporter installed, the same commands succeed.
    importexport::LoaderQNVR::SetModelImporter([](const std::string&, std::string&, importexport::ModelImportSteps&) {
        auto* root = new scene::Transform("Model", T::Transform);
        root->AddChild(new skeleton::Joint("ModelHips"));
        return root;
    });
    importexport::LoaderQNVR::SetFbxExporter([](const std::string&) { return true; });
    RunSteps({
        { "importFile", { { "URL", PathOf("Character.FBX") } }, "true" },
        { "exportAnimation", { { "URL", PathOf("take.Fbx") } }, "Animation exported in " + PathOf("take.Fbx") },
    });
    // Finding the joint by name shows that the nodes built by the hook reached the scene, beyond
    // the "true" of the reply.
    EXPECT_FALSE(command::Scene::GetJointByName("ModelHips").empty());
}

// Follows the joint count through one file: a character of 17 joints would give 17, then 0 after
// createNew, 17 again after openFile and 34 after mergeFile.
TEST_F(SceneFileCommandsTest, NewOpenAndMergeReplaceOrExtendTheScene)
{
    ImportCharacter();
    const std::vector<std::string> joints = command::Scene::GetJoints();
    const std::string path = PathOf("character.qnvr");
    RunSteps({ { "save", { { "URL", path } }, path }, { "createNew", {}, "true" } });
    EXPECT_TRUE(command::Scene::GetJoints().empty());
    EXPECT_EQ(1, m_Bus->Count("sceneNewCreated"));
    RunSteps({ { "openFile", { { "URL", path } }, "true" } });
    EXPECT_EQ(joints.size(), command::Scene::GetJoints().size());
    // createNew comes between the save and the open, so opening the file must set the working path
    // itself.
    EXPECT_EQ(path, command::Scene::GetWorkingFileFullPath());
    // The merged file is the one already open, so its joints are the same as those in the scene.
    // They must be added as a second set, not matched to the first.
    RunSteps({ { "mergeFile", { { "URL", path } }, "true" } });
    EXPECT_EQ(2 * joints.size(), command::Scene::GetJoints().size());
    // One event of each kind: a merge must not announce itself as an open as well.
    EXPECT_EQ(1, m_Bus->Count("sceneFileOpened"));
    EXPECT_EQ(1, m_Bus->Count("sceneFileMerged"));
}

// A saved scene holds its undo history only as placeholders: after an edit made a version, the file must still
// name no attribute it leaves out, so that reopening it makes every connection it lists.
TEST_F(SceneFileCommandsTest, SceneSavedAfterAnEditReopensWithoutBrokenConnections)
{
    ImportCharacter();
    const std::string shoulder = Joint("LeftShoulder");
    const std::string path = PathOf("renamed.qnvr");
    // The rename makes a version of its own, so the history holds a diff below its root.
    test::json::ExpectStep("node", { "setName", { { "uuid", shoulder }, { "name", "LeftArmRoot" } }, "LeftArmRoot" });
    RunSteps({ { "save", { { "URL", path } }, path } });
    // Builds a new QFileInfo on each call, since an existing one may answer a cached size.
    const auto logSize = [] { return QFileInfo(command::gLogger.GetLogFilePath()).size(); };
    // The log may already hold lines from earlier work. Its size before the open is the offset
    // from which to read, so that only what the open wrote is searched.
    const qint64 before = logSize();
    RunSteps({ { "openFile", { { "URL", path } }, "true" } });
    QFile log(command::gLogger.GetLogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(before);
    const QString written = QString::fromUtf8(log.readAll());
    EXPECT_FALSE(written.contains(QStringLiteral("Cannot create connection"))) << written.toStdString();
    // Finding the old uuid under the new name shows that the file kept both the joint's identity
    // and the rename.
    EXPECT_EQ(shoulder, command::Scene::GetJointByName("LeftArmRoot"));
}

// While an open waits in a progress step the event loop runs: file commands arriving then are refused whole, with
// a failed reply that says why, and the open completes with nothing lost.
TEST_F(SceneFileCommandsTest, FileCommandsDuringASuspendedOpenAreRefused)
{
    ImportCharacter();
    const std::string path = PathOf("busy.qnvr");
    ASSERT_EQ(path, Send("scene", "save", { { "URL", path } }).response);
    const std::vector<std::string> joints = command::Scene::GetJoints();
    std::vector<std::string> replies;
    // Context of the connection below. When it is destroyed at the end of the test the connection
    // goes with it, so the lambda is not called later with references to dead locals.
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&](double percent, const QString&) {
            // Picks one progress step so that the commands are sent once. If the open never
            // reported exactly 55, replies would stay empty and the comparison with the four
            // expected texts would fail.
            if (percent == 55.0) {
                // A zero timer fires from the event loop, not from inside the signal. The commands
                // thus arrive the way outside ones do, while the open is waiting.
                QTimer::singleShot(0, [&] {
                    for (const char* command : { "createNew", "openFile", "mergeFile", "save" }) {
                        const test::json::Reply reply = Send("scene", command, { { "URL", PathOf("other.qnvr") } });
                        replies.push_back(
                            std::string(command) + (reply.succeeded ? " ok " : " failed ") + reply.response);
                    }
                });
            }
        });
    // Forgets the events so far, so the counts below cover only the open and what was sent during
    // it.
    m_Bus->Clear();
    RunSteps({ { "openFile", { { "URL", path } }, "true" } });
    const std::string refused = " failed This action was ignored because a file is being read or written.";
    const std::vector<std::string> expected
        = { "createNew" + refused, "openFile" + refused, "mergeFile" + refused, "save" + refused };
    // Compares the whole list: four replies, in the order sent, each failed and with the same
    // reason.
    EXPECT_EQ(expected, replies);
    // The refused save was given a path of its own, so a file there would show that it had run
    // after all.
    EXPECT_FALSE(Exists(PathOf("other.qnvr")));
    EXPECT_EQ(joints.size(), command::Scene::GetJoints().size());
    EXPECT_EQ(0, m_Bus->Count("sceneNewCreated"));
    // A second event would mean that the inner openFile had run too.
    EXPECT_EQ(1, m_Bus->Count("sceneFileOpened"));
    EXPECT_EQ(path, command::Scene::GetWorkingFileFullPath());
}

// Walks the history one step at a time and tries each command once more when its work is used up:
// a version with no change to record, a redo with no undone version left.
TEST_F(SceneFileCommandsTest, VersionsAndRedoFailWhenThereIsNothingToDo)
{
    ImportCharacter();
    const std::string spine = Joint("Spine");
    // The import leaves no unrecorded change and nothing undone, so both commands must fail at the
    // start.
    RunSteps({
        { "createVersion", {}, "Unable to create new version", false },
        { "redo", {}, "Unable to redo", false },
    });
    const maths::Quaternion before = Rotation(spine);
    // A drag step records its change without a version of its own.
    command::Scene::SelectByUuids({ spine }, true, false);
    RunSteps({ { "setBrush", { { "brush", "4" } }, "4" } });
    command::Scene::SetManipulationMode(static_cast<unsigned>(scene::ManipulationMode::Z));
    // The reply is the uuid of the node that was turned, here the one selected joint.
    RunSteps({ { "rotateSelectedNodes", { { "deltaX", "30" }, { "deltaY", "0" } }, spine } });
    const maths::Quaternion turned = Rotation(spine);
    // If the drag had not turned the joint, the undo and redo checks below would pass without
    // proving a thing.
    ASSERT_FALSE(SameRotation(before, turned));
    // The first call takes up the drag; the second finds no change left and fails.
    RunSteps({
        { "createVersion", {}, "Created new version" },
        { "createVersion", {}, "Unable to create new version", false },
    });
    // One undo goes back over the version just made, so the spine returns to its rotation before
    // the drag.
    ASSERT_TRUE(command::Scene::Undo());
    EXPECT_TRUE(SameRotation(before, Rotation(spine)));
    RunSteps({
        { "redo", {}, "Redone" },
        { "redo", {}, "Unable to redo", false },
    });
    EXPECT_TRUE(SameRotation(turned, Rotation(spine)));
}

// The reply is "true" and says nothing of what was found, so the test looks for the check's
// heading in what it prints.
TEST_F(SceneFileCommandsTest, NodeCheckReportsOnTheDeveloperTrace)
{
    ImportCharacter();
    // Capturing must start before the command runs and is ended by GetCapturedStdout; a second
    // capture cannot start while one is open.
    testing::internal::CaptureStdout();
    RunSteps({ { "checkSGNodesStatus", {}, "true" } });
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Check SG nodes"));
}

// The check walks the dirty flags that the render thread's update step clears: both under the scene mutex, which
// ThreadSanitizer checks.
TEST_F(SceneFileCommandsTest, NodeCheckAndRenderUpdateShareTheSceneMutex)
{
    ImportCharacter();
    const std::string hips = Joint("Hips");
    command::Scene::SelectByUuids({ hips }, true, false);
    RunSteps({ { "setBrush", { { "brush", "1" } }, "1" } });
    // From here until Stop the render updates run alongside the commands below.
    test::RenderUpdateLoop render(*m_Renderer);
    // Keeps the output of twenty checks out of the test log; the text is thrown away after the
    // loop.
    testing::internal::CaptureStdout();
    // Each round drags the hips before the check, so there is fresh work for both threads. The
    // deltas alternate between 3 and -3 and add up to zero over the twenty rounds, which keeps the
    // character from drifting away.
    for (int step = 0; step < 20; ++step) {
        const std::string delta = step % 2 == 0 ? "3" : "-3";
        RunSteps({ { "manipulateSelectedNodes", { { "deltaX", delta }, { "deltaY", "0" } }, hips },
            { "checkSGNodesStatus", {}, "true" } });
    }
    testing::internal::GetCapturedStdout();
    render.Stop();
    // With no update at all, the two sides would never have met and the run would show nothing
    // about the mutex.
    EXPECT_GT(render.Updates(), 0);
}

// The sketch state through JSON: both answer "true" whatever happened; a sketch saved is undone and comes back
// with its pose on load.
TEST_F(SceneFileCommandsTest, SketchStateSavesUndoesAndLoadsBack)
{
    ImportCharacter();
    // Fixes the view: 800 by 600, three units in front of the character at height 1.4 and looking
    // straight at it. The wrists' screen points, and so the stroke, then do not depend on the
    // camera's defaults.
    const std::string camera = command::Scene::GetDefaultCamera();
    SetValue<unsigned>(camera, "Width", 800U);
    SetValue<unsigned>(camera, "Height", 600U);
    SetValue(camera, "Position", maths::Real3(0.0, 1.4, 3.0));
    SetValue(camera, "LookAt", maths::Real3(0.0, 1.4, 0.0));
    SetValue(camera, "Orientation", maths::Real3(0.0, maths::Pi, 0.0).EulerToQuaternion(maths::Real3::YXZ));
    // Puts the camera set-up into a version of its own, so that undoing the sketch later does not
    // take the camera back as well.
    command::Scene::CreateVersion();

    // Nothing sketched: nothing stored, nothing loaded, and still "true".
    RunSteps({ { "saveState", {}, "true" }, { "loadState", {}, "true" } });
    EXPECT_TRUE(QSettings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar")).allKeys().isEmpty());

    const std::string left = Joint("LeftWrist");
    const std::string right = Joint("RightWrist");
    const std::string shoulder = Joint("LeftShoulder");
    command::Scene::SelectByUuids({ left, right }, true, false);
    // Both screen points are read before the stroke, which moves the wrists away from them.
    const maths::Real3 a
        = command::CommandRunner::Query([&left] { return command::PostureImpl::GetScreenPoint(left).screenPosition; });
    const maths::Real3 b = command::CommandRunner::Query(
        [&right] { return command::PostureImpl::GetScreenPoint(right).screenPosition; });
    const maths::Quaternion before = Rotation(shoulder);
    std::vector<Step> stroke;
    // Builds 21 points: "clicked" at the left wrist, 19 times "addLine", and "endSketch" at the
    // right wrist.
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        // A straight line between the wrists with a sine bulge in y. At i = 10, t is 0.5 and the
        // offset 40; at i = 5 it is about 28.3; at both ends it is zero, so the stroke starts and
        // stops at the wrists.
        const maths::Real3 p = a * (1.0 - t) + b * t + maths::Real3(0.0, 40.0 * std::sin(t * maths::Pi), 0.0);
        stroke.push_back({ i == 0 ? "clicked" : (i == 20 ? "endSketch" : "addLine"),
            { { "x", std::to_string(static_cast<int>(std::floor(p.x))) },
                { "y", std::to_string(static_cast<int>(std::floor(p.y))) } },
            "true" });
    }
    RunSteps(stroke);
    const maths::Quaternion posed = Rotation(shoulder);
    // The sketch must have moved the shoulder, or finding the old rotation after saveState would
    // not show an undo.
    ASSERT_FALSE(SameRotation(before, posed));

    m_Bus->Clear();
    RunSteps({ { "saveState", {}, "true" } });
    EXPECT_EQ(1, m_Bus->Count("sceneUndone"));
    EXPECT_TRUE(SameRotation(before, Rotation(shoulder)));
    // The keys are sorted because the comparison is by position and should not rest on the order
    // in which the store lists them.
    QStringList keys = QSettings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar")).allKeys();
    keys.sort();
    EXPECT_EQ((QStringList { "camera", "jointQuats", "selected", "stroke" }), keys);

    // Saved again with the sketch no longer on top: refused with a Warning, still "true".
    RunSteps({ { "saveState", {}, "true" } });
    EXPECT_EQ(1, m_Bus->CountReports("The last sketch can no longer be saved"));

    // Moves the selection off the wrists, so that only the load can bring them back. The Clear
    // after it leaves the load's own selection event as the one to count.
    command::Scene::SelectByUuids({ Joint("Spine") }, true, false);
    m_Bus->Clear();
    RunSteps({ { "loadState", {}, "true" } });
    EXPECT_EQ(1, m_Bus->Count("sceneSelectionChanged"));
    EXPECT_EQ((std::vector<std::string> { left, right }), command::Scene::GetSelectedNodes(T::Joint));
}

// The session of a user through JSON where the commands exist: a new scene, keys on two layers, a retime, save,
// reopen, a change, undo and redo, each checked against the scene. The character and the keys come from the
// command layer, as the import and the keying commands would bring them.
TEST_F(SceneFileCommandsTest, SessionThroughJson)
{
    RunSteps({ { "createNew", {}, "true" } });
    ImportCharacter();
    const std::string shoulder = Joint("LeftShoulder");
    command::Scene::SelectByUuids({ shoulder }, true, false);
    RunSteps({ { "setBrush", { { "brush", "4" } }, "4" } });
    command::Scene::SetManipulationMode(static_cast<unsigned>(scene::ManipulationMode::Z));

    // Turns the shoulder at a frame and keys it into the current layer.
    const auto keyAt = [&](double frame, const char* deltaX) {
        command::Scene::SetCurrentFrame(frame);
        RunSteps({ { "rotateSelectedNodes", { { "deltaX", deltaX }, { "deltaY", "0" } }, shoulder } });
        EXPECT_GT(command::AnimLayer::KeySelected(), 0);
    };
    // Per layer name, the shoulder's rotation keys by time.
    const auto keys = [&] {
        return command::CommandRunner::Query([&] {
            std::map<std::string, std::map<double, std::string>> layers;
            for (const std::string& layer : command::AnimLayerImpl::GetAllSorted()) {
                // The index creates the layer's entry even if it has no keys, so an empty layer
                // still shows up in a comparison.
                std::map<double, std::string>& times = layers[command::NodeImpl::GetName(layer)];
                const std::string curve = command::AnimLayerImpl::GetAnimCurve(shoulder, "LocalRotation", layer);
                for (const std::string& key : command::AnimLayerImpl::GetConnectedKeys(curve)) {
                    // If the time cannot be read, the key stays at -1, a time that no test here
                    // expects, and the comparison fails.
                    double time = -1.0;
                    m_Graph->GetAttributeValue(key, "KnotValue", time);
                    times[time] = key;
                }
            }
            return layers;
        });
    };
    // Gives a layer's key times in ascending order, as the map sorts them, and an empty list for a
    // name that no layer has.
    const auto times = [&](const std::string& layer) {
        std::vector<double> result;
        // Holds the result of keys() in a local, because the iterator found next points into it.
        const auto layers = keys();
        const auto found = layers.find(layer);
        if (found == layers.end()) {
            return result;
        }
        for (const auto& entry : found->second) {
            result.push_back(entry.first);
        }
        return result;
    };
    // Samples the shoulder at the three times that hold keys after the retime, 0, 5 and 20, and at
    // 12, between them. It moves the current frame and leaves it at 20.
    const auto pose = [&] {
        std::vector<maths::Quaternion> rotations;
        for (double frame : { 0.0, 5.0, 12.0, 20.0 }) {
            command::Scene::SetCurrentFrame(frame);
            rotations.push_back(Rotation(shoulder));
        }
        return rotations;
    };

    keyAt(0.0, "10");
    keyAt(10.0, "40");
    // The new layer becomes the current one: the next key, at 5, lands in "Second", as the check
    // below confirms.
    ASSERT_FALSE(command::AnimLayer::CreateNew("Second").empty());
    keyAt(5.0, "-25");
    // Takes the first layer by name, so the base layer's name must sort before "Second". The check
    // on its times would fail if it did not.
    const std::string base = keys().begin()->first;
    ASSERT_EQ((std::vector<double> { 0.0, 10.0 }), times(base));
    ASSERT_EQ((std::vector<double> { 5.0 }), times("Second"));
    // Moves the key from 10 to 20 by its uuid. Only the base layer's times change.
    command::Key::SetTime({ keys()[base].at(10.0) }, 20.0);
    ASSERT_EQ((std::vector<double> { 0.0, 20.0 }), times(base));
    // Holds key uuids as well as times, so the comparison after the reopen also shows that the
    // keys kept their identity.
    const auto keysBefore = keys();
    const std::vector<maths::Quaternion> poseBefore = pose();

    const std::string path = PathOf("session.qnvr");
    // createNew empties the scene between the save and the open, so what is found afterwards can
    // only come from the file.
    RunSteps({ { "save", { { "URL", path } }, path }, { "createNew", {}, "true" } });
    EXPECT_TRUE(command::Scene::GetJoints().empty());
    RunSteps({ { "openFile", { { "URL", path } }, "true" } });
    EXPECT_EQ(keysBefore, keys());
    const std::vector<maths::Quaternion> poseOpened = pose();
    ASSERT_EQ(poseBefore.size(), poseOpened.size());
    for (std::size_t i = 0; i < poseBefore.size(); ++i) {
        EXPECT_TRUE(SameRotation(poseBefore[i], poseOpened[i])) << i;
    }

    // A key at 12 in the second layer after the reopen, undone and redone.
    command::Scene::SelectByUuids({ shoulder }, true, false);
    // Turns and keys the shoulder again, which needs the selection just made in the reopened
    // scene. The key goes to "Second" with no layer chosen again.
    keyAt(12.0, "30");
    EXPECT_EQ((std::vector<double> { 5.0, 12.0 }), times("Second"));
    const maths::Quaternion keyed = Rotation(shoulder);
    ASSERT_TRUE(command::Scene::Undo());
    // A single undo must take the new key away and leave the other keys with their uuids and
    // times.
    EXPECT_EQ(keysBefore, keys());
    RunSteps({ { "redo", {}, "Redone" }, { "redo", {}, "Unable to redo", false } });
    EXPECT_EQ((std::vector<double> { 5.0, 12.0 }), times("Second"));
    EXPECT_EQ(keysBefore.at(base), keys().at(base));
    // Puts the frame back on the new key, where the rotation in keyed was read, so both are
    // compared at the same time.
    command::Scene::SetCurrentFrame(12.0);
    EXPECT_TRUE(SameRotation(keyed, Rotation(shoulder)));
}

} // namespace velk::jsonengine::filecommandstest
