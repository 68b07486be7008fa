#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>

namespace velk::command {
namespace {

class VersionsTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        m_Root = ImportCharacter();
        m_Bus->Clear();
    }

    // A joint's up influence, written and recorded as a worker does.
    void SetUpInfluence(int value)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->SetAttributeValue(m_Root, "UpInfluence", value);
    }

    int UpInfluence()
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        int value = -1;
        m_Graph->GetAttributeValue(m_Root, "UpInfluence", value);
        return value;
    }

    bool Undo()
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return m_Graph->Undo();
    }

    std::string m_Root;
};

TEST_F(VersionsTest, TheFirstChangeMarksTheSceneModifiedAndItsVersionAnnouncesItOnce)
{
    EXPECT_FALSE(m_Graph->IsModified());
    EXPECT_FALSE(Scene::CreateVersion()); // nothing recorded: no step, and the scene is still its file
    EXPECT_FALSE(m_Graph->IsModified());
    EXPECT_EQ(m_Bus->Count("sceneModified"), 0);
    SetUpInfluence(2);
    EXPECT_TRUE(m_Graph->IsModified());
    EXPECT_TRUE(Scene::CreateVersion());
    SetUpInfluence(3);
    EXPECT_TRUE(Scene::CreateVersion());
    EXPECT_EQ(m_Bus->Count("sceneModified"), 1);
}

// The window's title follows the flag: a turn of it is told on the bus once the events run, by a change made without
// a version as well as by a save, an open or New; a write that leaves the scene as modified as it was tells nothing.
TEST_F(VersionsTest, EveryTurnOfTheModifiedFlagIsToldOnTheBus)
{
    int seen = 0;
    const auto told = [this, &seen] {
        QCoreApplication::processEvents();
        const int count = m_Bus->Count("sceneModifiedChanged");
        return std::exchange(seen, count) != count;
    };
    const std::string scene = test::MakeTempDir("modified-flag-turns") + "/turns.qnvr";
    told();
    ASSERT_FALSE(m_Graph->IsModified());
    SetUpInfluence(UpInfluence());
    EXPECT_FALSE(told()) << "a write of the value it had";
    SetUpInfluence(2);
    EXPECT_TRUE(told()) << "a change without a version";
    SetUpInfluence(3);
    EXPECT_TRUE(Scene::CreateVersion());
    EXPECT_FALSE(told()) << "changes to a scene already modified";
    ASSERT_FALSE(Scene::Save(scene).empty());
    EXPECT_TRUE(told()) << "a save";
    EXPECT_FALSE(m_Graph->IsModified());
    Scene::CreateNode("Transform", "Unsaved");
    EXPECT_TRUE(told()) << "a node made";
    ASSERT_EQ(Scene::OpenFile(scene), "true");
    EXPECT_TRUE(told()) << "an open";
    EXPECT_FALSE(m_Graph->IsModified());
    Scene::CreateNode("Transform", "Unsaved");
    EXPECT_TRUE(told());
    Scene::CreateNew();
    EXPECT_TRUE(told()) << "New";
    EXPECT_FALSE(m_Graph->IsModified());
}

TEST_F(VersionsTest, OneVersionUndoesEverythingRecordedSinceTheLast)
{
    SetUpInfluence(1);
    ASSERT_TRUE(Scene::CreateVersion());
    SetUpInfluence(2);
    SetUpInfluence(3);
    ASSERT_TRUE(Scene::CreateVersion());
    ASSERT_TRUE(Undo());
    EXPECT_EQ(UpInfluence(), 1);
}

TEST_F(VersionsTest, PausedVersioningMakesOneStepOnRestart)
{
    SetUpInfluence(1);
    ASSERT_TRUE(Scene::CreateVersion());
    Scene::PauseUndoSystem();
    EXPECT_FALSE(Scene::IsUndoSystemActive());
    for (int value = 4; value <= 6; ++value) {
        SetUpInfluence(value);
        EXPECT_FALSE(Scene::CreateVersion());
    }
    Scene::RestartUndoSystem();
    EXPECT_TRUE(Scene::IsUndoSystemActive());
    EXPECT_EQ(UpInfluence(), 6);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(UpInfluence(), 1);
}

TEST_F(VersionsTest, ClearNodesStatusDropsPendingModifications)
{
    SetUpInfluence(5);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        EXPECT_TRUE(SceneImpl::ClearNodesStatus());
    }
    EXPECT_FALSE(Scene::CreateVersion());
}

TEST_F(VersionsTest, HistoryDumpWalksFromHeadToTheRoot)
{
    SetUpInfluence(2);
    Scene::CreateVersion();
    testing::internal::CaptureStdout();
    Scene::PrintUndoFromHead();
    const std::string text = testing::internal::GetCapturedStdout();
    const std::string banner = std::string(40, '=') + std::string(10, ' ') + "UNDO QUEUE";
    EXPECT_EQ(text.find(banner), 0U);
    EXPECT_NE(text.find("# undos: 1"), std::string::npos) << text;
    EXPECT_NE(text.find("====================          Diff: "), std::string::npos);
    EXPECT_NE(text.rfind(banner), 0U);
}

} // namespace
} // namespace velk::command
