// What the view shows after sketches undone at a keyed frame of a reopened scene whose curves drive the joints:
// the skeleton as it was drawn before the sketch, and no line of any undone stroke.

#include "InstalledRenderer.h"

#include "command/CommandRunner.h"
#include "command/NodeAttributes.h"
#include "command/PostureImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/Sketch.h"
#include "humanoid/Humanoid.h"
#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "ovra/Library.h"
#include "ovra/engine/Polyline.h"
#include "renderer/JointClass.h"
#include "scene/NodeType.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace velk::test {
namespace {

using command::CommandRunner;
using command::Scene;
using command::SceneImpl;
using maths::Real3;

class SketchUndoView : public InstalledRendererTest {
protected:
    void SetUp() override
    {
        InstalledRendererTest::SetUp();
        if (HasFatalFailure())
            return;
        command::CommandImpl::InstallServices();
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Ovra->AddPendings(m_Graph->GetAllNodeUuids());
        }
        humanoid::HumanoidOptions options;
        options.triangles = 2000;
        options.keyedFrames = 40;
        humanoid::Humanoid built;
        std::string error;
        ASSERT_TRUE(humanoid::BuildHumanoid(options, built, &error)) << error;
        ASSERT_EQ(Scene::SetCurrentFrame(30.0), 30.0);
        const std::string path = Scene::Save(m_Dir.path().toStdString() + "/keyed.qnvr");
        ASSERT_FALSE(path.empty());
        ASSERT_EQ(Scene::OpenFile(path), "true");
        CommandRunner::Query([] {
            const std::string camera = SceneImpl::GetDefaultCamera();
            command::attributes::Write<unsigned>(camera, "Width", 320U);
            command::attributes::Write<unsigned>(camera, "Height", 320U);
            command::attributes::Write<Real3>(camera, "Position", Real3(0.0, 1.3, 3.0));
            return command::attributes::Write<Real3>(camera, "LookAt", Real3(0.0, 1.3, 0.0));
        });
        Frame();
        ASSERT_EQ(Scene::SetCurrentFrame(0.0), 0.0);
        Frame();
    }

    // Where the arms' joints are drawn in the chest's frame: the sketch bends them and undo must bring them back.
    // The trunk is left out: the feet's solve moves it at each frame from wherever the last solve ended, so two
    // solves of one frame may place it differently.
    std::map<std::string, Real3> Drawn()
    {
        static const std::regex arm("(Left|Right)(Shoulder|Arm|ForeArm|Hand|HandEnd)");
        maths::Matrix4x4 toChest;
        for (const renderer::JointClass* joint : m_Ovra->GetJoints())
            if (joint->m_Name == "Chest")
                toChest = joint->m_WorldMatrix.InverseRigid();
        std::map<std::string, Real3> drawn;
        for (const renderer::JointClass* joint : m_Ovra->GetJoints())
            if (std::regex_match(joint->m_Name, arm))
                drawn[joint->m_Name] = (joint->m_WorldMatrix * toChest).GetTranslation();
        return drawn;
    }

    // Wide lines that draw something: the renderer's own are empty while nothing is sketched.
    static std::size_t LinesWithPoints()
    {
        std::size_t count = 0;
        for (const auto& entry : ovra::library().polylines)
            if (const auto* line = dynamic_cast<const ovra::engine::WideLine*>(entry.get()))
                count += line->num_points() > 1 ? 1 : 0;
        return count;
    }

    std::size_t PolylineNodes()
    {
        return CommandRunner::Query([this] { return m_Graph->GetNodesOfType(scene::NodeTypes::Polyline).size(); });
    }

    static Real3 Screen(const std::string& name)
    {
        return CommandRunner::Query(
            [&name] { return command::PostureImpl::GetScreenPoint(SceneImpl::GetJointByName(name)).screenPosition; });
    }

    // A stroke from the left elbow past the wrist, bending down: the forearm follows it.
    static void SketchLeftForearm()
    {
        const Real3 a = Screen("LeftForeArm");
        const Real3 b = Screen("LeftHand");
        std::vector<Real3> points;
        for (int i = 0; i <= 20; ++i) {
            const double t = i / 20.0;
            points.push_back(a * (1.0 - t) + b * t + Real3(0.0, 20.0 * t, 0.0));
        }
        command::Sketch::StartSketch(static_cast<int>(points.front().x), static_cast<int>(points.front().y));
        for (std::size_t i = 1; i + 1 < points.size(); ++i)
            command::Sketch::AddLine(static_cast<int>(points[i].x), static_cast<int>(points[i].y));
        command::Sketch::EndSketch(static_cast<int>(points.back().x), static_cast<int>(points.back().y));
    }

    QTemporaryDir m_Dir;
};

TEST_F(SketchUndoView, EachUndoneSketchLeavesTheDrawnPoseAsBeforeAndNoStrokeLine)
{
    const std::map<std::string, Real3> before = Drawn();
    ASSERT_EQ(before.size(), 10u);
    const std::size_t objects = m_Ovra->GetSceneRenderObjectCount();
    ASSERT_EQ(LinesWithPoints(), 0u);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        SketchLeftForearm();
        Frame();
        ASSERT_GT(LinesWithPoints(), 0u) << "the sketch shows its stroke pieces";
        ASSERT_GT((Drawn().at("LeftHand") - before.at("LeftHand")).Length(), 0.01) << "the sketch posed";

        ASSERT_TRUE(Scene::Undo());
        Frame();
        const std::map<std::string, Real3> undone = Drawn();
        ASSERT_EQ(undone.size(), before.size());
        for (const auto& [name, position] : before)
            EXPECT_NEAR((undone.at(name) - position).Length(), 0.0, 1e-6) << name;
        EXPECT_EQ(LinesWithPoints(), 0u);
        EXPECT_EQ(PolylineNodes(), 0u);
        EXPECT_EQ(m_Ovra->GetSceneRenderObjectCount(), objects);
    }
    // Still none at another frame.
    Scene::SetCurrentFrame(12.0);
    Frame();
    EXPECT_EQ(LinesWithPoints(), 0u);
}

// The second stroke removes the first one's pieces; undoing it must not bring them back, as nothing lists them
// any more for a later stroke or undo to remove.
TEST_F(SketchUndoView, UndoingTheSecondOfTwoSketchesBringsNoEarlierStrokeLineBack)
{
    SketchLeftForearm();
    SketchLeftForearm();
    Frame();
    ASSERT_GT(PolylineNodes(), 0u);
    for (int undo = 1; undo <= 2; ++undo) {
        SCOPED_TRACE(undo);
        ASSERT_TRUE(Scene::Undo());
        Frame();
        EXPECT_EQ(PolylineNodes(), 0u);
        EXPECT_EQ(LinesWithPoints(), 0u);
    }
    ASSERT_TRUE(Scene::Redo());
    SketchLeftForearm();
    Frame();
    ASSERT_TRUE(Scene::Undo());
    Frame();
    EXPECT_EQ(PolylineNodes(), 0u);
    EXPECT_EQ(LinesWithPoints(), 0u);
}

} // namespace
} // namespace velk::test
