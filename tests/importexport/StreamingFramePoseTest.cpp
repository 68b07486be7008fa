// The joint stream reads the joints on the streaming server's own thread. After a frame change it sends the frame's
// solved pose, the one the view shows after its next update, whether or not the view has drawn since; never the
// joints' start values. Run under ThreadSanitizer too: the frame is solved on the server's thread.

#include "importexport/streaming/CommandStreamingScene.h"

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "maths/Matrix3x3.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velk::importexport::test {
namespace {

// What the stream reads of one joint: what its change test compares, and what it sends.
struct Streamed {
    StreamingScene::JointState state;
    streaming::JointEntry entry;
};

// To the bit: Real3's own comparison allows for rounding.
bool Same(const maths::Real3& a, const maths::Real3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool Same(const maths::Quaternion& a, const maths::Quaternion& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

class StreamingFramePoseTest : public velk::test::CommandHarness {
protected:
    std::vector<std::string> Joints() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return m_Graph->GetNodesOfType(scene::NodeTypes::Joint);
    }

    // Every joint read as the server's gathering reads it, on a thread of its own.
    std::map<std::string, Streamed> Gather() const
    {
        const std::vector<std::string> joints = Joints();
        std::map<std::string, Streamed> streamed;
        std::thread gathering([&] {
            CommandStreamingScene scene;
            for (const std::string& joint : joints) {
                streamed[joint] = { scene.GetJointState(joint),
                    scene.GetStreamingTransform(joint, maths::Quaternion(), maths::Matrix3x3()) };
            }
        });
        gathering.join();
        return streamed;
    }
};

TEST_F(StreamingFramePoseTest, TheStreamSendsThePoseTheNextRedrawShows)
{
    for (const char* sample : { "003_Qnvro.qnvr", "004_Viza.qnvr" }) {
        SCOPED_TRACE(sample);
        command::Scene::CreateNew();
        ASSERT_EQ("true", command::Scene::OpenFile(std::string(VELK_SAMPLE_SCENE_DIR) + "/" + sample));
        const std::map<std::string, Streamed> opened = Gather();
        command::Scene::SetCurrentFrame(23.0);
        const std::map<std::string, Streamed> streamed = Gather();
        m_Renderer->RenderUpdate();
        const std::map<std::string, Streamed> redrawn = Gather();
        ASSERT_EQ(redrawn.size(), streamed.size());
        bool moved = false;
        for (const auto& [joint, read] : redrawn) {
            const Streamed& sent = streamed.at(joint);
            const std::string& name = read.state.name;
            EXPECT_TRUE(read.state.exists) << name;
            EXPECT_TRUE(Same(read.state.rotation.GetExpMap(), sent.state.rotation.GetExpMap())) << name;
            EXPECT_TRUE(Same(read.state.translation, sent.state.translation)) << name;
            EXPECT_TRUE(Same(read.entry.rotation, sent.entry.rotation)) << name;
            EXPECT_TRUE(Same(read.entry.translation, sent.entry.translation)) << name;
            moved = moved || !Same(read.state.rotation.GetExpMap(), opened.at(joint).state.rotation.GetExpMap());
        }
        // Frame 23 is not the opened one: the legs stand elsewhere.
        EXPECT_TRUE(moved);
    }
}

} // namespace
} // namespace velk::importexport::test
