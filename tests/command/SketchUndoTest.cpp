// Undoing a sketch on a character whose curves drive its joints, at a keyed frame, after the solver has written
// the joints over their curves at other frames: the pose comes back to the one before the sketch.

#include "command/CommandRunner.h"
#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/PostureImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/Sketch.h"
#include "humanoid/Humanoid.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "support/CommandHarness.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace velk::command::sketchundotest {

struct JointState {
    maths::Quaternion local;
    maths::Real3 world;
};
using Pose = std::map<std::string, JointState>;

// The shared humanoid (its smart feet make the solver write the legs back at each frame), saved and opened again
// at frame 30, then brought to its key at frame 0, as a user who reopens a scene finds it.
class SketchUndoTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        humanoid::HumanoidOptions options;
        options.triangles = 2000;
        options.keyedFrames = 40;
        std::string error;
        ASSERT_TRUE(humanoid::BuildHumanoid(options, m_Humanoid, &error)) << error;
        ASSERT_EQ(Scene::SetCurrentFrame(30.0), 30.0);
        const std::string path = Scene::Save(m_Dir.path().toStdString() + "/keyed.qnvr");
        ASSERT_FALSE(path.empty());
        ASSERT_EQ(Scene::OpenFile(path), "true");
        ASSERT_EQ(Scene::GetCurrentFrame(), 30.0);
        CommandRunner::Query([] {
            const std::string camera = SceneImpl::GetDefaultCamera();
            attributes::Write<unsigned>(camera, "Width", 640U);
            attributes::Write<unsigned>(camera, "Height", 640U);
            attributes::Write<maths::Real3>(camera, "Position", maths::Real3(0.0, 1.3, 3.0));
            return attributes::Write<maths::Real3>(camera, "LookAt", maths::Real3(0.0, 1.3, 0.0));
        });
        m_Renderer->RenderUpdate();
        ASSERT_EQ(Scene::SetCurrentFrame(0.0), 0.0);
        m_Renderer->RenderUpdate();
    }

    // The arms' joints: the sketch bends them and undo must bring them back. The trunk is left out: the feet's solve
    // moves it at each frame from wherever the last solve ended, so two solves of one frame may differ there.
    static bool IsArmJoint(const std::string& name)
    {
        static const std::regex arm("(Left|Right)(Shoulder|Arm|ForeArm|Hand|HandEnd)");
        return std::regex_match(name, arm);
    }

    static Pose ReadPose()
    {
        return CommandRunner::Query([] {
            Pose pose;
            for (const std::string& joint : SceneImpl::GetJoints()) {
                const std::string name = NodeImpl::GetName(joint);
                if (IsArmJoint(name)) {
                    pose[name]
                        = { JointImpl::GetLocalRotation(joint).GetQuaternion(), NodeImpl::GetWorldPosition(joint) };
                }
            }
            return pose;
        });
    }

    static void ExpectSamePose(const Pose& actual, const Pose& expected, const char* when)
    {
        ASSERT_EQ(actual.size(), expected.size()) << when;
        for (const auto& [name, state] : expected) {
            const JointState& now = actual.at(name);
            EXPECT_NEAR(std::fabs(now.local.Dot(state.local)), 1.0, 1e-9) << name << " " << when;
        }
    }

    static maths::Real3 Screen(const std::string& name)
    {
        return CommandRunner::Query(
            [&name] { return PostureImpl::GetScreenPoint(SceneImpl::GetJointByName(name)).screenPosition; });
    }

    // A stroke from the left elbow past the wrist, bending down: the forearm follows it.
    static void SketchLeftForearm()
    {
        const maths::Real3 a = Screen("LeftForeArm");
        const maths::Real3 b = Screen("LeftHand");
        std::vector<maths::Real3> points;
        for (int i = 0; i <= 20; ++i) {
            const double t = i / 20.0;
            points.push_back(a * (1.0 - t) + b * t + maths::Real3(0.0, 40.0 * t, 0.0));
        }
        Sketch::StartSketch(static_cast<int>(points.front().x), static_cast<int>(points.front().y));
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            Sketch::AddLine(static_cast<int>(points[i].x), static_cast<int>(points[i].y));
        }
        Sketch::EndSketch(static_cast<int>(points.back().x), static_cast<int>(points.back().y));
    }

    QTemporaryDir m_Dir;
    humanoid::Humanoid m_Humanoid;
};

TEST_F(SketchUndoTest, UndoAtAKeyedFrameBringsBackThePoseBeforeTheSketch)
{
    const Pose before = ReadPose();
    SketchLeftForearm();
    m_Renderer->RenderUpdate();
    const Pose sketched = ReadPose();
    ASSERT_GT((sketched.at("LeftHand").world - before.at("LeftHand").world).Length(), 0.01) << "the sketch posed";
    ASSERT_EQ(before.size(), 10U);

    ASSERT_TRUE(Scene::Undo());
    ExpectSamePose(ReadPose(), before, "after the undo");
    m_Renderer->RenderUpdate();
    ExpectSamePose(ReadPose(), before, "once the view updated");
}

} // namespace velk::command::sketchundotest
