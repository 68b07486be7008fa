#include "command/CommandRunner.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"
#include "maths/Real3.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velk::command::undoredotest {

class UndoRedoTest : public test::CommandHarness {
protected:
    static bool Contains(const std::vector<std::string>& list, const std::string& uuid)
    {
        return std::find(list.begin(), list.end(), uuid) != list.end();
    }

    static bool Mentions(const std::vector<std::string>& calls, const std::string& uuid)
    {
        return std::any_of(calls.begin(), calls.end(),
            [&uuid](const std::string& call) { return call.find(uuid) != std::string::npos; });
    }

    bool Exists(const std::string& uuid)
    {
        return CommandRunner::Query([this, &uuid] { return m_Graph->NodeExists(uuid); });
    }

    // A light made as one undo step; its light node's uuid.
    std::string CreateLightStep()
    {
        const std::string light = Scene::CreateLight("lamp").second;
        Scene::CreateVersion();
        m_Bus->Clear();
        m_Renderer->ClearCalls();
        return light;
    }

    static std::size_t StrokeLength()
    {
        return CommandRunner::Query([] { return SketchImpl::GetState().stroke.GetLineCount(); });
    }

    static void DrawStrokePoint()
    {
        CommandRunner::Query([] {
            SketchImpl::GetState().stroke.AddPoint(maths::Real3(10.0, 20.0, 0.0));
            SketchImpl::GetState().stroke.AddPoint(maths::Real3(40.0, 20.0, 0.0));
            return true;
        });
    }
};

TEST_F(UndoRedoTest, NothingToUndoOrRedoWarnsAndAnnouncesNothing)
{
    m_Bus->Clear();
    EXPECT_FALSE(Scene::Undo());
    EXPECT_FALSE(Scene::Redo());
    EXPECT_EQ(m_Bus->CountReports("There is nothing to undo."), 1);
    EXPECT_EQ(m_Bus->CountReports("There is nothing to redo."), 1);
    EXPECT_EQ(m_Bus->Count("sceneUndone"), 0);
    EXPECT_EQ(m_Bus->Count("sceneRedone"), 0);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 0);
    EXPECT_TRUE(m_Renderer->CallsTo("RequestGhostsUpdate").empty());
}

TEST_F(UndoRedoTest, UndoRemovesCreatedNodeAndRedoBringsItBackWithItsRenderObject)
{
    const std::string light = CreateLightStep();

    ASSERT_TRUE(Scene::Undo());
    EXPECT_FALSE(Exists(light));
    EXPECT_TRUE(Contains(Scene::GetDeletedNodes(), light));
    EXPECT_FALSE(Contains(Scene::GetCreatedNodes(), light));
    EXPECT_TRUE(Mentions(m_Renderer->CallsTo("RemoveResources"), light));
    EXPECT_EQ(m_Bus->Count("sceneUndone"), 1);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);
    EXPECT_EQ(m_Renderer->CallsTo("RequestGhostsUpdate").size(), 1U);

    m_Renderer->ClearCalls();
    ASSERT_TRUE(Scene::Redo());
    EXPECT_TRUE(Exists(light));
    EXPECT_TRUE(Contains(Scene::GetCreatedNodes(), light));
    EXPECT_TRUE(Mentions(m_Renderer->CallsTo("AddPendings"), light));
    EXPECT_EQ(m_Bus->Count("sceneRedone"), 1);
    EXPECT_EQ(m_Renderer->CallsTo("RequestGhostsUpdate").size(), 1U);
}

TEST_F(UndoRedoTest, UndoOfRenameListsTheNodeOnlyAsRenamed)
{
    const std::string light = CreateLightStep();
    Node::SetName(light, "renamed");
    Scene::CreateVersion();

    ASSERT_TRUE(Scene::Undo());
    EXPECT_TRUE(Contains(Scene::GetRenamedNodes(), light));
    EXPECT_TRUE(Scene::GetCreatedNodes().empty());
    EXPECT_TRUE(Scene::GetDeletedNodes().empty());
    EXPECT_TRUE(Scene::GetModifiedNodes().empty());
}

TEST_F(UndoRedoTest, UndoClearsTheSketchStrokeAndRedoLeavesIt)
{
    CreateLightStep();
    DrawStrokePoint();
    ASSERT_TRUE(Scene::Undo());
    EXPECT_EQ(StrokeLength(), 0U);

    DrawStrokePoint();
    ASSERT_TRUE(Scene::Redo());
    EXPECT_EQ(StrokeLength(), 1U);
}

TEST_F(UndoRedoTest, StepsMarkThePosesCacheStale)
{
    CreateLightStep();
    for (bool undo : { true, false }) {
        CommandRunner::Query([] { return SceneImpl::GetPosesCache().size(); });
        ASSERT_FALSE(CommandRunner::Query(&SceneImpl::IsPosesCacheStale));
        ASSERT_TRUE(undo ? Scene::Undo() : Scene::Redo());
        EXPECT_TRUE(CommandRunner::Query(&SceneImpl::IsPosesCacheStale)) << (undo ? "undo" : "redo");
    }
}

TEST_F(UndoRedoTest, RedoAfterNewStepFollowsTheNewestBranch)
{
    const std::string first = CreateLightStep();
    ASSERT_TRUE(Scene::Undo());
    const std::string second = CreateLightStep();
    ASSERT_TRUE(Scene::Undo());
    ASSERT_TRUE(Scene::Redo());
    EXPECT_TRUE(Exists(second));
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Scene::Redo());
}

} // namespace velk::command::undoredotest
