/*
 * Runs three threads over one scene: one reads joint and node values in a loop, one repeats the
 * render update, and the test's own thread issues commands. An atomic flag ends both loops, and an
 * atomic counter records finished gathering passes. The test waits on that counter before and
 * after its commands, so that reading is known to be under way at both ends.
 */
#include "command/CheckedMutex.h"
#include "command/Joint.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix3x3.h"
#include "maths/QuatExpMap.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velk::command {
namespace {

using StreamingGatherThreadsTest = test::CharacterSceneHarness;

// The streaming server's thread gathers joint values, one locked query at a time, while the GUI thread
// applies streamed values, moves and renames joints and the render thread updates: ThreadSanitizer sees
// every shared access through the real scene mutex.
TEST_F(StreamingGatherThreadsTest, GatherRunsBesideCommandsAndTheRenderUpdate)
{
    const std::vector<std::string> joints = Scene::GetJoints();
    // This check has to come before the threads start: a failing ASSERT returns at once, and
    // destroying a joinable std::thread terminates the process.
    ASSERT_FALSE(joints.empty());
    std::atomic<bool> done { false };
    std::atomic<int> gathers { 0 };
    std::thread streaming([&] {
        const maths::Matrix3x3 reference;
        while (!done.load()) {
            for (const std::string& joint : joints) {
                const StreamedJoint value = Joint::GetStreamingTransform(joint, maths::Quaternion(), reference);
                Node::GetName(joint);
                Node::IsSelected(joint);
                Node::GetRotation(joint, 3);
                Node::GetTranslation(joint, 0);
                Joint::GetParent(joint);
                EXPECT_FALSE(value.name.empty());
            }
            gathers.fetch_add(1);
        }
    });
    std::thread render([&] {
        while (!done.load()) {
            m_Renderer->RenderUpdate();
        }
    });
    while (gathers.load() == 0) {
        std::this_thread::yield();
    }
    const std::string spine = Scene::GetJointByName("Spine");
    {
        // The graph is written directly here, so the test takes the scene mutex itself and
        // releases it before the commands below.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->SetAttributeValue(
            SceneImpl::GetDefaultNodesSelectionGroup(), "Nodes", std::vector<std::string> { m_FirstRoot });
        m_Graph->SetAttributeValue(SceneImpl::GetDefaultNodesSelectionGroup(), "Leader", m_FirstRoot);
    }
    for (int step = 0; step < 50; ++step) {
        std::vector<StreamedJoint> batch(1);
        batch.front().name = "Chest";
        batch.front().rotation = maths::Quaternion(maths::Real3(0.0, 0.0, 1.0), 0.01 * step);
        Joint::SetJointsValues(batch);
        Node::SetRotation(spine, maths::QuatExpMap(0.0, 0.01 * step, 0.0), 3);
        // Even steps write Back and odd steps Spine, so the last step, 49, restores the name.
        Node::SetName(spine, step % 2 == 0 ? "Back" : "Spine");
        Scene::TranslateSelectedNodes(1.0, 1.0);
    }
    // A pass may be half done at this point, so the wait guarantees the end of one pass, not a
    // whole new one.
    const int seen = gathers.load();
    while (gathers.load() < seen + 1) {
        std::this_thread::yield();
    }
    done.store(true);
    streaming.join();
    render.join();
    EXPECT_TRUE(m_Bus->Reports().empty());
}

} // namespace
} // namespace velk::command
