// The modified flag says whether the scene differs from its file: every changing command of the registry, an
// import, a merge and a motion import, each on a freshly opened file, leaves the flag set exactly when what a save
// would write of the user's work (names, input values, connections; outputs are computed again when the file is
// read) differs from what the file holds. Quit, New and Open ask before they throw the scene away on that flag
// alone, so a change that leaves it clear is lost without a word; one that sets it by viewing alone (a frame, the
// camera, the selection) teaches the user to answer Quit.

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "importexport/LoaderQNVR.h"
#include "importexport/ModelImportSteps.h"
#include "jsonengine/CommandKinds.h"
#include "jsonengine/JsonEngine.h"
#include "motionedit/MocapTestFiles.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/DocumentSnapshot.h"
#include "support/JsonCommands.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonDocument>

#include "AimedParameters.h"
#include "KeyedElbowScene.h"
#include "SceneState.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace velk::jsonengine::modified_flag_test {

namespace T = velk::scene::NodeTypes;

QJsonObject SceneDocument()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    return test::NormalisedDocument(scenegraph::SceneGraph::GetInstance()->ToJsonDocument());
}

QJsonObject FileDocument(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return test::NormalisedDocument(QJsonDocument::fromJson(qUncompress(file.readAll())));
}

// The commands that replace the file the scene is compared with, rather than change the scene against it.
const std::set<std::string> kReplaceTheFile = { "scene.createNew", "scene.openFile", "scene.save" };

// What a file keeps of how the user looks at the scene rather than of the scene: the frame shown, where the camera
// stands and the view's size, the view mode and the curve view's pan and zoom with the pointer's scales, the
// selection and root selection, the tool in hand with its axis and space.
const test::scene_state::LeftOut kViewState = {
    { "Time", "CurrentFrame" },
    { "Camera", "Position" },
    { "Camera", "Orientation" },
    { "Camera", "LookAt" },
    { "Camera", "AngleX" },
    { "Camera", "AngleY" },
    { "Camera", "OrthoWidth" },
    { "Camera", "Width" },
    { "Camera", "Height" },
    { "SceneSettings", "SceneMode" },
    { "AnimCurvesViewSettings", "Offset" },
    { "AnimCurvesViewSettings", "Scale" },
    { "AnimCurvesViewSettings", "AcvPlaybackZoom" },
    { "AnimCurvesViewSettings", "OffsetSensitivity" },
    { "AnimCurvesViewSettings", "ScaleSensitivity" },
    { "AnimCurvesViewSettings", "UnprojectTranslation" },
    { "AnimCurvesViewSettings", "UnprojectRotation" },
    { "AnimCurvesViewSettings", "UnprojectTime" },
    { "SelectionGroup", "Nodes" },
    { "SelectionGroup", "Leader" },
    { "SelectionGroup", "Active" },
    { "ToolSettings", "Brush" },
    { "ToolSettings", "ManipulationMode" },
    { "ToolSettings", "Space" },
};

class ModifiedFlagTest : public test::keyed_elbow::KeyedElbowHarness {
protected:
    void SetUp() override
    {
        KeyedElbowHarness::SetUp();
        m_Targets.folder = velk::test::MakeTempDir("modified-flag");
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Targets.manager = m_Graph->GetNodesOfType(T::NumIKManager).front();
            m_Targets.key = m_Graph->GetNodesOfType(T::ExpMapKey).front();
            m_Targets.layer = m_Graph->GetCurrentAnimLayer();
            m_Targets.camera = m_Graph->GetDefaultCameraUuid();
        }
        m_Targets.elbow = m_Elbow;
        m_Targets.wrist = m_Wrist;
        command::Scene::SelectByUuids({ m_Elbow }, true, false);
        command::Scene::CreateVersion();
        m_Targets.saved = m_Targets.folder + "/character.qnvr";
        ASSERT_EQ(m_Targets.saved, command::Scene::Save(m_Targets.saved));
    }

    void TearDown() override
    {
        importexport::LoaderQNVR::SetModelImporter(nullptr);
        CommandHarness::TearDown();
    }

    // Opens the file afresh and draws it once, as the view does: the scene is the file's and not modified. A new
    // scene first, as a user's New, forgets a gesture the previous row started and left open, which would hold the
    // open back until its end.
    void OpenAfresh(const std::string& path)
    {
        command::Scene::CreateNew();
        ASSERT_EQ("true", command::Scene::OpenFile(path));
        ASSERT_FALSE(command::Scene::IsModified()) << "just opened " << path;
    }

    // Runs `change` on the freshly opened file: the flag must be set exactly when what a save would keep of the
    // user's work, the view's state aside, now differs from what the file holds.
    void ExpectFlagFollowsTheScene(const std::string& what, const std::function<void()>& change)
    {
        SCOPED_TRACE(what);
        using test::scene_state::Inputs;
        const test::scene_state::SceneState opened = test::scene_state::ReadScene(Inputs::All, kViewState);
        change();
        const std::string difference
            = test::scene_state::FirstDifference(opened, test::scene_state::ReadScene(Inputs::All, kViewState));
        EXPECT_EQ(!difference.empty(), command::Scene::IsModified())
            << what << (difference.empty() ? " changed nothing" : " changed:\n" + difference);
    }

    test::keyed_elbow::AimedTargets m_Targets;
};

TEST_F(ModifiedFlagTest, AFreshlyOpenedSceneIsItsFile)
{
    OpenAfresh(m_Targets.saved);
    velk::test::ExpectSameDocument(FileDocument(m_Targets.saved), SceneDocument());
}

TEST_F(ModifiedFlagTest, EveryChangingCommandSetsTheFlagExactlyWhenTheSavedTextWouldDiffer)
{
    int changed = 0;
    int unchanged = 0;
    for (Callback* callback : JsonEngine::GetInstance()->GetCallbacks()) {
        const std::string name = callback->GetObjectWord() + "." + callback->GetCommandName();
        if (DeclaredKind(callback->GetObjectWord(), callback->GetCommandName()) != CommandKind::Change
            || kReplaceTheFile.count(name) != 0) {
            continue;
        }
        OpenAfresh(m_Targets.saved);
        const test::json::Keys parameters = test::keyed_elbow::AimedParameters(m_Targets, *callback);
        ExpectFlagFollowsTheScene(
            name, [&] { test::json::Send(callback->GetObjectWord(), callback->GetCommandName(), parameters); });
        (command::Scene::IsModified() ? changed : unchanged) += 1;
    }
    // The table reaches both sides.
    EXPECT_GT(changed, 20);
    EXPECT_GT(unchanged, 5);
}

TEST_F(ModifiedFlagTest, ImportMergeAndMotionImportSetTheFlag)
{
    importexport::LoaderQNVR::SetModelImporter([](const std::string&, std::string&, importexport::ModelImportSteps&) {
        auto* root = new scene::Transform("Model", T::Transform);
        root->AddChild(new skeleton::Joint("ModelHips"));
        return root;
    });
    const std::string model = velk::test::WriteTextFile(m_Targets.folder, "model.fbx", "stands for a model");
    OpenAfresh(m_Targets.saved);
    ExpectFlagFollowsTheScene("importFile", [&] {
        EXPECT_EQ("true", test::json::Send("scene", "importFile", { { "URL", model } }).response);
    });
    EXPECT_TRUE(command::Scene::IsModified());

    OpenAfresh(m_Targets.saved);
    ExpectFlagFollowsTheScene("mergeFile", [&] {
        EXPECT_EQ("true", test::json::Send("scene", "mergeFile", { { "URL", m_Targets.saved } }).response);
    });
    EXPECT_TRUE(command::Scene::IsModified());

    // The motion import builds a skeleton of its own, in a scene without one.
    ASSERT_EQ("true", command::Scene::CreateNew());
    const std::string empty = m_Targets.folder + "/empty.qnvr";
    ASSERT_EQ(empty, command::Scene::Save(empty));
    const std::string motion = velk::test::WriteTextFile(m_Targets.folder, "take.bvh", velk::test::kStandardBVH);
    OpenAfresh(empty);
    ExpectFlagFollowsTheScene("motion import", [&] { EXPECT_TRUE(command::Scene::ImportAnimation(motion)); });
    EXPECT_TRUE(command::Scene::IsModified());
}

TEST_F(ModifiedFlagTest, UndoAndRedoPastTheSavedPointSetTheFlag)
{
    OpenAfresh(m_Targets.saved);
    test::json::Send("scene", "translateSelectedNodes", { { "deltaX", "40" }, { "deltaY", "25" } });
    command::Scene::CreateVersion();
    ASSERT_EQ(m_Targets.saved, command::Scene::Save(std::string()));
    ExpectFlagFollowsTheScene("undo", [] { EXPECT_EQ("Undone", test::json::Send("scene", "undo").response); });
    EXPECT_TRUE(command::Scene::IsModified());
    ASSERT_EQ(m_Targets.saved, command::Scene::Save(std::string()));
    ExpectFlagFollowsTheScene("redo", [] { test::json::Send("scene", "redo"); });
    EXPECT_TRUE(command::Scene::IsModified());
}

// The file's scene is its step's, however the history comes back to it: an undo, a redo, or a step that changed only
// the view between them. A save makes its step the file's, also when the changes it wrote go into a step later; a
// change no step keeps leaves the file behind whatever the history does. The scene is read as a save keeps it: the
// values a frame's curves feed are the frame's, which is the view's.
TEST_F(ModifiedFlagTest, UndoAndRedoBackToTheSavedStepLeaveTheSceneItsFile)
{
    using test::scene_state::Inputs;
    OpenAfresh(m_Targets.saved);
    test::scene_state::SceneState file = test::scene_state::ReadScene(Inputs::Saved, kViewState);
    const auto translate = [] {
        test::json::Send("scene", "translateSelectedNodes", { { "deltaX", "40" }, { "deltaY", "25" } });
    };
    const auto version = [] { command::Scene::CreateVersion(); };
    // A change recorded for the next step, as a command that makes none leaves it.
    const auto weigh = [&] {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetAttributeValue(m_Targets.elbow, "TransWeight", 40.0);
    };
    const auto undo = [] { EXPECT_EQ("Undone", test::json::Send("scene", "undo").response); };
    const auto redo = [] { test::json::Send("scene", "redo"); };
    const auto save = [&] {
        ASSERT_EQ(m_Targets.saved, command::Scene::Save(std::string()));
        file = test::scene_state::ReadScene(Inputs::Saved, kViewState);
    };
    const std::string wrist = m_Targets.wrist;
    const struct {
        const char* what;
        std::function<void()> step;
        bool modified;
    } steps[] = {
        { "a move not yet in a step", translate, true },
        { "its step", version, true },
        { "its undo", undo, false },
        { "its redo", redo, true },
        { "its undo again", undo, false },
        { "a frame stepped, another joint selected and a version",
            [&] {
                test::json::Send("scene", "goToNextFrame");
                command::Scene::SelectByUuids({ wrist }, true, false);
                version();
            },
            false },
        { "a move of that joint in a step",
            [&] {
                translate();
                version();
            },
            true },
        { "its undo, back to the file's step", undo, false },
        { "its redo", redo, true },
        { "its undo once more", undo, false },
        { "a move in a step after it",
            [&] {
                translate();
                version();
            },
            true },
        { "a save", save, false },
        { "an undo from the saved step", undo, true },
        { "the redo to it", redo, false },
        { "a weight not yet in a step", weigh, true },
        { "a save with the weight beside its step", save, false },
        { "the step that takes the saved weight", version, false },
        { "its undo", undo, true },
        { "its redo", redo, false },
        // No undo gives a solver setting back: the scene differs from its file until it is saved.
        { "a solver setting",
            [] {
                test::json::Send("scene", "setNumIKMaxIters", { { "numikMaxIters", "7" } });
            },
            true },
        { "a move in a step",
            [&] {
                translate();
                version();
            },
            true },
        { "the move's undo", undo, true },
        { "a save", save, false },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.step();
        const std::string difference
            = test::scene_state::FirstDifference(file, test::scene_state::ReadScene(Inputs::Saved, kViewState));
        EXPECT_EQ(command::Scene::IsModified(), step.modified);
        EXPECT_EQ(command::Scene::IsModified(), !difference.empty()) << difference;
    }
}

// A drag that ends where it started, and a step that holds no change, leave the scene its file.
TEST_F(ModifiedFlagTest, ADragThatMovesNothingLeavesTheSceneUnmodified)
{
    OpenAfresh(m_Targets.saved);
    ExpectFlagFollowsTheScene("a drag there and back", [] {
        test::json::Send("scene", "translateSelectedNodes", { { "deltaX", "0" }, { "deltaY", "0" } });
        command::Scene::CreateVersion();
    });
    EXPECT_FALSE(command::Scene::IsModified());
}

} // namespace velk::jsonengine::modified_flag_test
