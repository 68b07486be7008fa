/*
 * Checks the queries that answer questions about the open scene, by comparing them with the names,
 * settings and node lists of a graph the harness builds. Scene functions are called with no lock
 * held, because they take gSceneMutex themselves; SceneImpl functions and direct writes to the
 * graph run under a lock_guard. A test that uses both therefore closes the guard's block before
 * the next Scene call, or takes the guard after the last one. The scenes range from a freshly
 * reset one to a cleared graph, and from no character to two.
 */
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/SmallCharacter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command {
namespace {

namespace T = scene::NodeTypes;

using SceneQueriesTest = test::CommandHarness;

bool Contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Each getter must return the uuid of a node that can also be found by type and name, and must
// find the new node once the scene has been replaced.
TEST_F(SceneQueriesTest, DefaultNodeGettersFollowTheSceneThatIsOpen)
{
    struct Case {
        std::string (*getter)();
        int type;
        const char* name;
    };
    const Case cases[] = {
        { &Scene::GetDefaultCamera, T::Camera, "defaultCamera" },
        { &Scene::GetDefaultToolSettings, T::ToolSettings, "defaultToolSettings" },
        { &Scene::GetDefaultDisplaySettings, T::DisplaySettings, "defaultDisplaySettings" },
        { &Scene::GetDefaultFbxOptionsSettings, T::FbxOptionsSettings, "defaultFbxOptionsSettings" },
        { &Scene::GetDefaultGhostsSettings, T::GhostsViewSettings, "defaultGhostsViewSettings" },
        { &Scene::GetDefaultSketchSettings, T::SketchSettings, "defaultSketchSettings" },
        { &Scene::GetDefaultMirrorSettings, T::MirrorSettings, "defaultMirrorSettings" },
        { &Scene::GetDefaultTime, T::Time, "defaultTime" },
        { &Scene::GetDefaultCopyPasteSettings, T::CopyPasteSettings, "copyPasteSettings" },
        { &Scene::GetDefaultSceneSettings, T::SceneSettings, "defaultSceneSettings" },
        { &Scene::GetDefaultAnimCurvesViewSettings, T::AnimCurvesViewSettings, "defaultAnimCurvesViewSettings" },
        { &Scene::GetDefaultStreamingSettings, T::StreamingSettings, "defaultStreamingSettings" },
        { &Scene::GetDefaultNodesSelectionGroup, T::SelectionGroup, "nodesSelectionGroup" },
    };
    std::vector<std::string> before;
    for (const Case& c : cases) {
        const std::string uuid = c.getter();
        EXPECT_EQ(uuid, Scene::GetNodeByName(scene::NodeTypeToString(c.type), c.name)) << c.name;
        before.push_back(uuid);
    }
    {
        // The guard ends with this block, since the getters below lock the mutex again.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->Reset();
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string uuid = cases[i].getter();
        // An unchanged uuid would mean the getter remembers a node of the old graph. An empty
        // result would pass this check too, so the next one asks the graph itself.
        EXPECT_NE(uuid, before[i]) << cases[i].name;
        EXPECT_TRUE(m_Graph->NodeExists(uuid)) << cases[i].name;
    }
}

TEST_F(SceneQueriesTest, LookupsByNameAndType)
{
    const std::string root = ImportCharacter();
    const std::string camera = Scene::GetDefaultCamera();
    EXPECT_EQ(Scene::GetNodeByName("Camera", "defaultCamera"), camera);
    EXPECT_EQ(Scene::GetCameraByName("defaultCamera"), camera);
    EXPECT_EQ(Scene::GetNodeByName("defaultCamera"), camera);
    EXPECT_EQ(Scene::GetJointByName("Hips"), root);
    // The camera exists, but a type that does not match gives an empty string rather than the node
    // of that name.
    EXPECT_EQ(Scene::GetNodeByName("Joint", "defaultCamera"), "");
    EXPECT_EQ(Scene::GetJointByName("defaultCamera"), "");
    EXPECT_EQ(Scene::GetNodeByName("NotAType", "defaultCamera"), "");
    EXPECT_EQ(Scene::GetNodeByName("NoType", "defaultCamera"), "");
    EXPECT_EQ(Scene::GetAnnotationByName("defaultCamera"), "");

    EXPECT_EQ(Scene::GetJoints().size(), test::SmallCharacter::Skeleton().size());
    EXPECT_EQ(Scene::GetCameras(), std::vector<std::string> { camera });
    EXPECT_TRUE(Scene::GetAnnotations().empty());
    // Type 0 stands for no filter, and leaving the argument out must give the same list in the
    // same order.
    const std::vector<std::string> all = Scene::GetNodes(0);
    EXPECT_EQ(all.size(), m_Graph->GetAllNodeUuids().size());
    EXPECT_TRUE(Contains(all, camera));
    EXPECT_TRUE(Contains(all, Scene::GetDefaultTime()));
    EXPECT_TRUE(Contains(all, root));
    EXPECT_EQ(Scene::GetNodes(), all);
}

TEST_F(SceneQueriesTest, SettingsGettersReadTheDefaultNodes)
{
    // These values come from the untouched default nodes, so they have to be read before the
    // writes below.
    EXPECT_EQ(Scene::GetGhostsEndFrame(), 25.0);
    EXPECT_EQ(Scene::GetGhostsSnapping(), 1.0);
    EXPECT_EQ(Scene::GetSceneMode(), 0);
    EXPECT_EQ(Scene::GetStreamingMode(), scene::StreamingMode::Deactivated);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->SetAttributeValue(SceneImpl::GetDefaultSceneSettings(), "SceneMode", 1);
        m_Graph->SetAttributeValue(SceneImpl::GetDefaultGhostsSettings(), "StartFrame", -4.0);
        m_Graph->SetAttributeValue(SceneImpl::GetDefaultMirrorSettings(), "Direction", scene::MirrorDirection::Self);
        m_Graph->SetAttributeValue(SceneImpl::GetDefaultSketchSettings(), "BrushThreshold", 17);
        m_Graph->SetAttributeValue(SceneImpl::GetDefaultTime(), "Snapping", 0.5);
    }
    EXPECT_EQ(Scene::GetSceneMode(), 1);
    EXPECT_EQ(Scene::GetGhostsStartFrame(), -4.0);
    // Taken after the last Scene call, because this guard lasts to the end of the test.
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_EQ(SceneImpl::GetMirrorDirection(), scene::MirrorDirection::Self);
    EXPECT_EQ(SceneImpl::GetSketchBrushThreshold(), 17);
    EXPECT_EQ(SceneImpl::GetSnapping(), 0.5);
    EXPECT_EQ(SceneImpl::GetUnitSystemScale(), 1.0);
    EXPECT_FALSE(SceneImpl::GetDefaultKeysInACVSelectionGroup().empty());
    EXPECT_FALSE(SceneImpl::GetDefaultPoseSequence().empty());
    EXPECT_FALSE(SceneImpl::GetDefaultDirectional().empty());
}

TEST_F(SceneQueriesTest, GettersOfAMissingSceneGiveTheirFallback)
{
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // Clear leaves the graph without the default nodes, unlike Reset, after which the getters find
    // new ones.
    m_Graph->Clear();
    EXPECT_EQ(SceneImpl::GetSnapping(), 0.0);
    EXPECT_EQ(SceneImpl::GetUnitSystemScale(), 1.0);
    EXPECT_EQ(SceneImpl::GetGlobalAmbient(), scene::Color(1.0, 1.0, 1.0, 1.0));
    EXPECT_EQ(SceneImpl::GetSketchSketchColor(), scene::Color(1.0, 1.0, 1.0, 1.0));
    EXPECT_EQ(SceneImpl::GetCurrentFrame(), 0.0);
    // Starting from the expected value, the last check catches a step that reports something done,
    // though not one that never sets the status.
    CommandStatus status = status::NothingDone;
    EXPECT_EQ(SceneImpl::GoToNextFrame(status), 0.0);
    EXPECT_EQ(status, status::NothingDone);
}

// The solver-settings queries share the manager lookup: one manager answers, none or several report.
TEST_F(SceneQueriesTest, SolverSettingsNeedExactlyOneManager)
{
    // A failed lookup answers -1 for the mode and 0 for the iterations whether there is no manager
    // or more than one; only the report tells the two apart.
    struct Case {
        int characters;
        int refPoseMode;
        int maxIters;
        const char* report; // nullptr: none
        const char* colour;
    };
    const Case cases[] = {
        { 0, -1, 0, "No IK Manager found in the scene<br>-> Please, load a character first.", "orange" },
        { 1, 0, 25, nullptr, nullptr },
        { 2, -1, 0, "More than 1 NumIK Manager in the scene<br>-> Sorry, this is a bug.", "#ff8a80" },
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp, so the loop tears that scene down first. The last
        // SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        for (int i = 0; i < c.characters; ++i) {
            ImportCharacter(i == 0 ? "" : "B_");
        }
        EXPECT_EQ(Scene::GetRefPoseMode(), c.refPoseMode) << c.characters;
        EXPECT_EQ(Scene::GetNumIKMaxIters(), c.maxIters) << c.characters;
        const std::vector<std::string> reports = m_Bus->Reports();
        // A null report goes with a null colour, and neither may reach the string searches below.
        if (c.report == nullptr) {
            EXPECT_TRUE(reports.empty()) << c.characters;
            continue;
        }
        // Two queries ran and each reports once on its own, hence two entries.
        ASSERT_EQ(reports.size(), 2U) << c.characters;
        for (const std::string& report : reports) {
            EXPECT_NE(report.find(c.report), std::string::npos) << report;
            EXPECT_EQ(report.find(std::string("<font color='") + c.colour + "'>"), 0U) << report;
        }
    }
}

TEST_F(SceneQueriesTest, ManagerSettingsAreReadFromTheManager)
{
    ImportCharacter();
    // front() needs a non-empty list, which holds because the imported character brings a manager
    // with it.
    const std::string manager = Scene::GetNodes(T::NumIKManager).front();
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->SetAttributeValue(manager, "NumIKMaxIters", 40);
        m_Graph->SetAttributeValue(manager, "RefPoseMode", scene::RefPoseMode::Auto);
    }
    // 40 differs from the 25 that an unchanged manager gives, so a constant or fallback answer
    // would fail.
    EXPECT_EQ(Scene::GetNumIKMaxIters(), 40);
    EXPECT_EQ(Scene::GetRefPoseMode(), 2);
}

} // namespace
} // namespace velk::command
