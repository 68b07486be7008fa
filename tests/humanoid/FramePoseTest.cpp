// The pose at a frame of the sample character, whose legs only the IK moves: the same however the frame is
// reached, however often it is drawn again.

#include "command/Camera.h"
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JointPoses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velk::humanoid {

namespace {

using Pose = test::JointPoses;

// A way of reaching a frame from the opened file: the frames shown in turn, then the redraws at the last one.
struct Path {
    const char* name;
    std::vector<double> (*frames)(double frame);
    int redraws;
};

const Path kPaths[] = {
    { "direct", [](double f) { return std::vector<double> { f }; }, 0 },
    { "from f-3",
        [](double f) {
            return std::vector<double> { f - 3.0, f };
        },
        0 },
    { "from 0",
        [](double f) {
            return std::vector<double> { 0.0, f };
        },
        0 },
    { "from f+20",
        [](double f) {
            return std::vector<double> { f + 20.0, f };
        },
        0 },
    { "f, 1, f twice",
        [](double f) {
            return std::vector<double> { f, 1.0, f, 1.0, f };
        },
        0 },
    { "sweep f-3 to f",
        [](double f) {
            return std::vector<double> { f - 3.0, f - 2.0, f - 1.0, f };
        },
        0 },
    { "three extra redraws", [](double f) { return std::vector<double> { f }; }, 3 },
    { "every seventh frame, then f",
        [](double f) {
            std::vector<double> frames;
            for (double shown = 0.0; shown < 100.0; shown += 7.0) {
                frames.push_back(shown);
            }
            frames.push_back(f);
            return frames;
        },
        0 },
};

// The reference-pose modes a frame is solved in: none, the file's pose taken once by hand, and the automatic one,
// which follows the frame.
const scene::RefPoseMode kRefPoseModes[]
    = { scene::RefPoseMode::Deactivated, scene::RefPoseMode::Manual, scene::RefPoseMode::Auto };

class FramePoseTest : public test::CommandHarness {
protected:
    void Open()
    {
        command::Scene::CreateNew();
        ASSERT_EQ(command::Scene::OpenFile(std::string(VELK_SAMPLE_SCENE_DIR) + "/" + m_Sample), "true");
        if (m_RefPoseMode == scene::RefPoseMode::Manual) {
            command::Scene::SetCurrentPoseAsRefPose();
        }
        command::Scene::SetRefPoseMode(static_cast<unsigned>(m_RefPoseMode));
        m_Renderer->RenderUpdate();
    }

    void ShowFrame(double frame)
    {
        command::Scene::SetCurrentFrame(frame);
        m_Renderer->RenderUpdate();
    }

    // The view's redraw with nothing changed: the renderer's update step reads every manager again.
    void Redraw()
    {
        command::Scene::ForceRedraw();
        m_Renderer->RenderUpdate();
    }

    Pose Read() { return test::ReadJointPoses(*m_Graph); }

    maths::Real3 CameraPosition()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        maths::Real3 position;
        EXPECT_TRUE(m_Graph->GetAttributeValue(command::SceneImpl::GetDefaultCamera(), "Position", position));
        return position;
    }

    void MoveCamera(const maths::Real3& position)
    {
        command::Camera::SetPosition(command::SceneImpl::GetDefaultCamera(), position.x, position.y, position.z);
        m_Renderer->RenderUpdate();
    }

    std::string JointNamed(const std::string& name)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        for (const std::string& joint : m_Graph->GetNodesOfType(scene::NodeTypes::Joint)) {
            std::string jointName;
            if (m_Graph->GetAttributeValue(joint, "Name", jointName) && jointName == name) {
                return joint;
            }
        }
        ADD_FAILURE() << "no joint " << name;
        return std::string();
    }

    void DragTool()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::string tool = m_Graph->GetDefaultToolSettingsUuid();
        EXPECT_TRUE(m_Graph->SetAttributeValue(tool, "Brush", scene::Brush::TranslateIK));
        EXPECT_TRUE(m_Graph->SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::CameraPlane));
    }

    // Drags a hand at a frame, orbits away and back, and undoes the drag.
    void DragAtAFrame(bool versionAtTheFrame);

    std::string m_Sample = "003_Qnvro.qnvr";
    scene::RefPoseMode m_RefPoseMode = scene::RefPoseMode::Deactivated;

    Pose Reach(double frame, const Path& path)
    {
        Open();
        for (const double shown : path.frames(frame)) {
            ShowFrame(shown);
        }
        for (int redraw = 0; redraw < path.redraws; ++redraw) {
            Redraw();
        }
        return Read();
    }
};

TEST_F(FramePoseTest, AFrameHasOnePoseHoweverItIsReached)
{
    for (const double frame : { 23.0, 50.0, 77.0 }) {
        const Pose direct = Reach(frame, kPaths[0]);
        for (const Path& path : kPaths) {
            test::ExpectSameJointPoses(direct, Reach(frame, path), "frame " + std::to_string(frame) + " " + path.name);
        }
    }
}

// The same on both samples in every reference-pose mode: the automatic reference is the frame's own start, never
// the pose the frame before left.
TEST_F(FramePoseTest, AFrameHasOnePoseInEveryReferencePoseMode)
{
    for (const char* sample : { "003_Qnvro.qnvr", "004_Viza.qnvr" }) {
        for (const scene::RefPoseMode mode : kRefPoseModes) {
            m_Sample = sample;
            m_RefPoseMode = mode;
            const std::string run = std::string(sample) + " mode " + std::to_string(static_cast<int>(mode)) + " ";
            for (const double frame : { 23.0, 77.0 }) {
                const Pose direct = Reach(frame, kPaths[0]);
                for (const Path& path : kPaths) {
                    test::ExpectSameJointPoses(
                        direct, Reach(frame, path), run + "frame " + std::to_string(frame) + " " + path.name);
                }
            }
        }
    }
}

// Each camera's solve starts where the frame's did: the tolerance follows the camera, the pose never follows the
// way the camera went.
TEST_F(FramePoseTest, APoseFollowsTheCameraNotTheWayItMoved)
{
    const double frame = 23.0;
    Open();
    const maths::Real3 near = CameraPosition();
    const maths::Real3 far = near * 3.0 + maths::Real3(40.0, 25.0, 0.0);
    ShowFrame(frame);
    const Pose atNear = Read();
    MoveCamera(far);
    const Pose afterOrbit = Read();
    MoveCamera(near);
    test::ExpectSameJointPoses(atNear, Read(), "back at the first camera");
    MoveCamera(far);
    test::ExpectSameJointPoses(afterOrbit, Read(), "at the second camera again");

    Open();
    MoveCamera(far);
    ShowFrame(frame);
    test::ExpectSameJointPoses(Read(), afterOrbit, "the second camera's frame reached directly");
}

// A drag at a frame moves the hand smoothly; what it leaves stays through an orbit, and its undo gives the pose
// before it back, in every reference-pose mode.
TEST_F(FramePoseTest, ADragMovesTheHandSmoothlyOutlivesAnOrbitAndIsUndone)
{
    // The undo goes back to the opened file's values, or, with a version made at the frame, to the pose its
    // solve reached there.
    for (const scene::RefPoseMode mode : kRefPoseModes) {
        m_RefPoseMode = mode;
        for (const bool versionAtTheFrame : { false, true }) {
            SCOPED_TRACE(std::string("reference-pose mode ") + std::to_string(static_cast<int>(mode))
                + (versionAtTheFrame ? ", a version at the frame" : ", no version before the drag"));
            DragAtAFrame(versionAtTheFrame);
        }
    }
}

void FramePoseTest::DragAtAFrame(bool versionAtTheFrame)
{
    Open();
    ShowFrame(23.0);
    if (versionAtTheFrame) {
        command::Scene::CreateVersion();
    }
    const Pose before = Read();
    // The pose a farther camera gives the frame, solved again from the frame's start.
    const maths::Real3 near = CameraPosition();
    const maths::Real3 far = near * 3.0 + maths::Real3(40.0, 25.0, 0.0);
    MoveCamera(far);
    const Pose beforeFar = Read();
    MoveCamera(near);
    test::ExpectSameJointPoses(before, Read(), "back at the first camera before the drag");
    const std::string hand = JointNamed("LeftHand");
    DragTool();
    command::Scene::SelectByUuids({ hand }, true, false);
    command::Scene::StartNodesManipulation();
    m_Renderer->RenderUpdate();
    std::vector<maths::Real3> path { Read().at("LeftHand").position };
    for (int move = 0; move < 8; ++move) {
        command::Scene::ManipulateSelectedNodes(0.0, 4.0);
        m_Renderer->RenderUpdate();
        path.push_back(Read().at("LeftHand").position);
    }
    command::Scene::EndNodesManipulation();
    m_Renderer->RenderUpdate();
    EXPECT_TRUE(command::Scene::CreateVersion());
    const Pose dragged = Read();

    // Every step moves the hand by about the same amount in about the same direction.
    const maths::Real3 whole = path.back() - path.front();
    const double mean = whole.Length() / static_cast<double>(path.size() - 1);
    EXPECT_GT(mean, 1e-3);
    for (std::size_t k = 1; k < path.size(); ++k) {
        const maths::Real3 step = path[k] - path[k - 1];
        EXPECT_GT(step.Dot(whole), 0.0) << "step " << k;
        EXPECT_LT(step.Length(), 2.0 * mean) << "step " << k;
    }
    EXPECT_LT((dragged.at("LeftHand").position - path.back()).Length(), 0.1 * mean);

    MoveCamera(far);
    EXPECT_LT((Read().at("LeftHand").position - path.back()).Length(), 0.1 * mean);
    MoveCamera(near);
    test::ExpectSameJointPoses(dragged, Read(), "after an orbit away and back");

    // The undo gives the scene before the drag back: every joint, the dragged arm and the legs the IK moved alike,
    // stands where it stood, and the frame reached again keeps that pose.
    ASSERT_TRUE(command::Scene::Undo());
    m_Renderer->RenderUpdate();
    const Pose undone = Read();
    test::ExpectSameJointPoses(before, undone, "after the undo");
    // Solving the frame again after the undo owes nothing to the layers the drag's effectors built.
    MoveCamera(far);
    test::ExpectSameJointPoses(beforeFar, Read(), "the farther camera after the undo");
    MoveCamera(near);
    test::ExpectSameJointPoses(before, Read(), "back at the first camera after the undo");
    ShowFrame(50.0);
    ShowFrame(23.0);
    test::ExpectSameJointPoses(undone, Read(), "the frame reached again after the undo");
}

// A smart foot moved at a frame and released (its version made) leaves the pose the frame gives whenever it is
// reached: going away and back changes nothing.
TEST_F(FramePoseTest, AReleasedMoveOfASmartFootIsTheFramesOwnPose)
{
    for (const scene::RefPoseMode mode : kRefPoseModes) {
        SCOPED_TRACE("reference-pose mode " + std::to_string(static_cast<int>(mode)));
        m_RefPoseMode = mode;
        Open();
        ShowFrame(23.0);
        const Pose before = Read();
        std::string foot;
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            const std::vector<std::string> feet = m_Graph->GetNodesOfType(scene::NodeTypes::SmartFoot);
            ASSERT_FALSE(feet.empty());
            foot = feet.front();
        }
        DragTool();
        command::Scene::SelectByUuids({ foot }, true, false);
        command::Scene::TranslateSelectedNodes(0.0, 20.0);
        m_Renderer->RenderUpdate();
        ASSERT_TRUE(command::Scene::CreateVersion());
        m_Renderer->RenderUpdate();
        const Pose moved = Read();
        double largest = 0.0;
        for (const auto& [name, pose] : before) {
            largest = std::max(largest, (moved.at(name).position - pose.position).Length());
        }
        EXPECT_GT(largest, 1e-3) << "the move left every joint in place";
        // A redraw keeps it, and so does the frame reached again, from either side.
        Redraw();
        test::ExpectSameJointPoses(moved, Read(), "redrawn after the release");
        ShowFrame(30.0);
        ShowFrame(23.0);
        test::ExpectSameJointPoses(moved, Read(), "after frame 30 and back");
        ShowFrame(3.0);
        ShowFrame(23.0);
        test::ExpectSameJointPoses(moved, Read(), "after frame 3 and back");
    }
}

} // namespace

} // namespace velk::humanoid
