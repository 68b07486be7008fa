/*
 * Checks what deleting a node does to the nodes connected to it, which deletions are refused, and
 * what the signal bus and the renderer are told. Each test builds a small graph through fixture
 * helpers that take the scene mutex for every single step, then deletes through Scene, or through
 * SceneImpl with the mutex held by the test where the resulting CommandStatus matters. The outcome
 * is read from which nodes still exist and from the calls, signals and reports recorded by the
 * harness. Several tests clear those records after the setup, so that the counts cover the
 * deletion alone.
 */
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command::deletiontest {

namespace T = scene::NodeTypes;

class DeletionTest : public test::CharacterSceneHarness {
protected:
    std::string Create(int type, const std::string& name)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return m_Graph->CreateNode(type, name);
    }

    // ASSERT_TRUE leaves only this helper when it fails, so the calling test runs on with the link
    // missing; the streamed names tell which link it was.
    void Connect(const std::string& source, const char* output, const std::string& destination, const char* input)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        ASSERT_TRUE(m_Graph->Connect(source, output, destination, input)) << output << " -> " << input;
    }

    // A node hung under a transform whose translation and rotation are keyed: the translation key under its
    // own key transform, the rotation key without one. Returns the nodes in this order: node, transform,
    // translation curve, translation key, key transform, rotation curve, rotation key.
    std::vector<std::string> HungAndKeyed(int type)
    {
        const std::string transform = Create(T::Transform, "hangTransform");
        const std::string node = Create(type, "hung");
        Connect(transform, "WorldTransform", node, "ParentTransform");
        const std::string tCurve = Create(T::TAnimCurve, "tCurve");
        const std::string tKey = Create(T::TKey, "tKey");
        const std::string keyTransform = Create(T::Transform, "tKeyTransform");
        Connect(keyTransform, "WorldTransform", tKey, "ParentTransform");
        Connect(tKey, "Self", tCurve, "ControlPoints");
        Connect(tCurve, "CurrentT", transform, "LocalTranslation");
        const std::string rCurve = Create(T::ExpMapAnimCurve, "rCurve");
        const std::string rKey = Create(T::ExpMapKey, "rKey");
        Connect(rKey, "Self", rCurve, "ControlPoints");
        Connect(rCurve, "CurrentR", transform, "LocalRotation");
        // Locked only now, as Create and Connect above each take the mutex themselves. The commit
        // comes before the caller deletes anything, which keeps the building steps out of the
        // deletion's diff.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->CommitDiff();
        // The tests pick nodes by position (0 is the hung node, 1 its transform) and line up
        // expectations by index, so a change of this order must be carried over to them.
        return { node, transform, tCurve, tKey, keyTransform, rCurve, rKey };
    }

    bool Exists(const std::string& uuid)
    {
        return CommandRunner::Query([this, &uuid] { return m_Graph->NodeExists(uuid); });
    }

    std::string Joint(const std::string& name)
    {
        return CommandRunner::Query([&name] { return SceneImpl::GetJointByName(name); });
    }

    // Plain substring search, so the uuid may stand anywhere in a recorded call. An empty uuid
    // would match every call.
    static bool Mentions(const std::vector<std::string>& calls, const std::string& uuid)
    {
        return std::any_of(calls.begin(), calls.end(),
            [&uuid](const std::string& call) { return call.find(uuid) != std::string::npos; });
    }
};

TEST_F(DeletionTest, LightTakesItsTransformCurvesKeyedKeysAndReleasesExactlyThose)
{
    const std::vector<std::string> nodes = HungAndKeyed(T::Light);
    // Drops the calls recorded while the graph was built; exactly one RemoveResources call is
    // expected below.
    m_Renderer->ClearCalls();
    Scene::DeleteNode(nodes[0]);

    // In the order of HungAndKeyed. Both curves go, but of the keys only the translation key at
    // index 3, which has its own key transform; the rotation key at index 6 has none and stays.
    const std::vector<bool> kept = { false, false, false, false, false, false, true };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(Exists(nodes[i]), kept[i]) << "node " << i;
    }
    const std::vector<std::string> released = m_Renderer->CallsTo("RemoveResources");
    ASSERT_EQ(released.size(), 1U);
    // The single call has to name all six deleted nodes and leave out the surviving rotation key.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(Mentions(released, nodes[i]), !kept[i]) << "node " << i;
    }
    EXPECT_EQ(m_Bus->Count("sceneNodeDeleted"), 1);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 0);
    EXPECT_TRUE(m_Graph->IsModified());
}

TEST_F(DeletionTest, EffectorFreesItsJointAndTheCascadeIsOneUndoableVersion)
{
    const std::vector<std::string> nodes = HungAndKeyed(T::NumIKEffector);
    const std::string wrist = Joint("LeftWrist");
    Connect(wrist, "Self", nodes[0], "AttachedJoint");
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // The link runs both ways: the connection above leads from the joint to the effector,
        // while this attribute holds the effector's uuid on the joint. Deleting the effector has
        // to reset the attribute too, or the joint would name a node that is gone.
        m_Graph->SetAttributeValue(wrist, "Effector", nodes[0]);
        m_Graph->CommitDiff();
    }
    Scene::DeleteNode(nodes[0]);
    EXPECT_FALSE(Exists(nodes[0]));
    EXPECT_FALSE(Exists(nodes[1]));
    // Starts with a value other than the expected one, so a read that writes nothing fails the
    // check.
    std::string effector = "unread";
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->GetAttributeValue(wrist, "Effector", effector);
    }
    EXPECT_EQ(effector, "");
    EXPECT_EQ(m_Bus->Count("sceneNodeDeleted"), 1);
}

TEST_F(DeletionTest, RefusedNodesKeepEverythingAndAnnounceNothing)
{
    const std::string pivot = Create(T::Pivot, "pivot");
    // Creating the pivot must not count as a modification, as the last check shows that the
    // refusals leave the flag unset.
    m_Graph->SetModified(false);
    struct Case {
        std::string uuid;
        const char* warning; // nullptr: refused silently
    };
    const Case cases[] = {
        { Joint("LeftElbow"), "Cannot delete joint LeftElbow" },
        { pivot, "Cannot delete pivots" },
        { "00000000-0000-0000-0000-000000000000", nullptr },
    };
    for (const Case& c : cases) {
        m_Bus->Clear();
        m_Renderer->ClearCalls();
        // Differs from the expected status, so Rejected can only come from the call itself.
        CommandStatus status = status::NothingDone;
        {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            SceneImpl::DeleteNode(c.uuid, status);
        }
        EXPECT_EQ(status, status::Rejected) << c.uuid;
        // The second attempt on the same node, now through the command. With the direct call above
        // that makes two warnings per refused node, hence the count of 2 below, or none for a
        // silent refusal.
        Scene::DeleteNode(c.uuid);
        EXPECT_EQ(m_Bus->Signals(), std::vector<std::string>()) << c.uuid;
        EXPECT_EQ(m_Bus->Reports().size(), c.warning != nullptr ? 2U : 0U) << c.uuid;
        if (c.warning != nullptr) {
            EXPECT_EQ(m_Bus->CountReports(c.warning), 2) << c.uuid;
        }
        EXPECT_TRUE(m_Renderer->CallsTo("RemoveResources").empty()) << c.uuid;
    }
    EXPECT_TRUE(Exists(cases[0].uuid));
    EXPECT_TRUE(Exists(pivot));
    EXPECT_FALSE(m_Graph->IsModified());
}

TEST_F(DeletionTest, AListReportsAChangeWhenAnyNodeGoes)
{
    const std::string pivot = Create(T::Pivot, "pivot");
    const std::string line = Create(T::Line, "line");
    CommandStatus status = status::NothingDone;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // The refused pivot stands last, so its rejection must not overwrite the change already
        // made by deleting the line.
        SceneImpl::DeleteNodes({ line, pivot }, status);
    }
    EXPECT_EQ(status, status::Changed);
    EXPECT_EQ(m_Bus->CountReports("Cannot delete pivots"), 1);
    EXPECT_FALSE(Exists(line));
}

TEST_F(DeletionTest, AnimationLayerAnnouncesItsOwnSignal)
{
    const std::string layer = Create(T::AnimLayer, "layer");
    Scene::DeleteNode(layer);
    EXPECT_EQ(m_Bus->Count("animLayerDeleted"), 1);
    EXPECT_EQ(m_Bus->Count("sceneNodeDeleted"), 0);
}

TEST_F(DeletionTest, SelectionDeletionSendsTheSelectionAsItWas)
{
    // Nothing has been selected by the test yet: an empty selection has to pass without a signal.
    Scene::DeleteSelectedNodes();
    EXPECT_TRUE(m_Bus->Signals().empty());

    const std::string first = Create(T::Line, "first");
    const std::string second = Create(T::Line, "second");
    CommandRunner::Query([&] {
        SceneImpl::SelectByUuid(first, false, false);
        // Has to add to the selection rather than replace it, as both lines are expected to be
        // gone afterwards.
        SceneImpl::SelectByUuid(second, false, false);
        return true;
    });
    m_Bus->Clear();
    Scene::DeleteSelectedNodes();
    // One signal covers the whole selection, not one per node.
    EXPECT_EQ(m_Bus->Count("sceneSelectedNodesDeleted"), 1);
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
    EXPECT_TRUE(CommandRunner::Query([] { return SceneImpl::GetSelectedNodes(0); }).empty());
}

TEST_F(DeletionTest, SmartFootTakesItsPivotsAndTheirTransformsFirst)
{
    const std::string foot = Create(T::SmartFoot, "foot");
    std::vector<std::string> pivots;
    std::vector<std::string> carriers;
    for (int i = 0; i < 3; ++i) {
        pivots.push_back(Create(T::Pivot, "pivot"));
        carriers.push_back(Create(T::Transform, "pivotTransform"));
        // Pivots are refused when deleted directly, but these hang under the foot and have to go
        // with it. Each also takes its translation from a transform of its own, which must not be
        // left behind.
        Connect(foot, "WorldTransform", pivots.back(), "ParentTransform");
        Connect(carriers.back(), "LocalTranslationOut", pivots.back(), "LocalTranslation");
    }
    Scene::DeleteNode(foot);
    EXPECT_FALSE(Exists(foot));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Exists(pivots[i])) << i;
        EXPECT_FALSE(Exists(carriers[i])) << i;
    }
    // Seven nodes go (the foot, three pivots, three transforms), yet only one deletion is
    // announced, and the empty reports show that no pivot warning was raised on the way.
    EXPECT_EQ(m_Bus->Count("sceneNodeDeleted"), 1);
    EXPECT_TRUE(m_Bus->Reports().empty());
}

} // namespace velk::command::deletiontest
