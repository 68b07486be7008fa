// The sample characters' animation as the scene holds it: the same after a save at any frame, played without a
// joint flipping from one frame to the next, with the knees bent the way knees bend; opened and drawn, a sample is
// still its file.

#include "command/CheckedMutex.h"
#include "command/Joint.h"
#include "command/Scene.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGBaseAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGDocumentValue.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JointPoses.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velk::humanoid {

namespace {

using Pose = test::JointPoses;

const char* const kSamples[] = { "003_Qnvro.qnvr", "004_Viza.qnvr" };

std::string SamplePath(const char* file)
{
    return std::string(VELK_SAMPLE_SCENE_DIR) + "/" + file;
}

class SampleAnimationTest : public test::CommandHarness {
protected:
    void Open(const std::string& path)
    {
        command::Scene::CreateNew();
        ASSERT_EQ(command::Scene::OpenFile(path), "true") << path;
        m_Renderer->RenderUpdate();
    }

    Pose At(double frame)
    {
        command::Scene::SetCurrentFrame(frame);
        m_Renderer->RenderUpdate();
        return test::ReadJointPoses(*m_Graph);
    }

    std::map<double, Pose> Frames(const std::vector<double>& frames)
    {
        std::map<double, Pose> poses;
        for (const double frame : frames) {
            poses[frame] = At(frame);
        }
        return poses;
    }

    std::string Named(int type, const std::string& name)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        for (const std::string& node : m_Graph->GetNodesOfType(type)) {
            if (m_Graph->GetNode(node)->GetName() == name) {
                return node;
            }
        }
        ADD_FAILURE() << "no " << name;
        return std::string();
    }

    // A press, a few moves and the release of the translate-with-IK brush, as the window sends them.
    void Drag(const std::string& node, double dx, double dy)
    {
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            const std::string tool = m_Graph->GetDefaultToolSettingsUuid();
            EXPECT_TRUE(m_Graph->SetAttributeValue(tool, "Brush", scene::Brush::TranslateIK));
            EXPECT_TRUE(m_Graph->SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::CameraPlane));
        }
        command::Scene::SelectByUuids({ node }, true, false);
        command::Scene::StartNodesManipulation();
        m_Renderer->RenderUpdate();
        for (int move = 0; move < 4; ++move) {
            command::Scene::ManipulateSelectedNodes(dx / 4.0, dy / 4.0);
            m_Renderer->RenderUpdate();
        }
        command::Scene::EndNodesManipulation();
        command::Scene::RefreshRefPoseWhenAuto();
        command::Scene::CreateVersion();
        m_Renderer->RenderUpdate();
    }

    // The sample in a reference-pose mode (the manual one takes the opened pose), posed at frame 23 by a drag of an
    // effector put on its left hand, of its left smart foot and of its right knee, which nothing else pulls.
    void OpenPosed(const char* sample, scene::RefPoseMode mode)
    {
        Open(SamplePath(sample));
        if (mode == scene::RefPoseMode::Manual) {
            command::Scene::SetCurrentPoseAsRefPose();
        }
        command::Scene::SetRefPoseMode(static_cast<unsigned>(mode));
        At(23.0);
        command::Scene::SelectByUuids({ Named(scene::NodeTypes::Joint, "LeftHand") }, true, false);
        const std::vector<std::string> effectors = command::Joint::AttachNumIKEffector();
        ASSERT_EQ(effectors.size(), 1U);
        command::Scene::CreateVersion();
        Drag(effectors.front(), 6.0, -4.0);
        Drag(Named(scene::NodeTypes::SmartFoot, "LeftFoot_SmartFoot"), -4.0, -3.0);
        Drag(Named(scene::NodeTypes::Joint, "RightLeg"), 5.0, 0.0);
    }
};

// How far the knee stands in front of the line from the hip to the ankle, in metres: its distance from the
// line, signed by the side the toes point to.
double KneeInFront(const Pose& pose, const std::string& side)
{
    const maths::Real3 hip = pose.at(side + "UpLeg").position;
    const maths::Real3 knee = pose.at(side + "Leg").position;
    const maths::Real3 ankle = pose.at(side + "Foot").position;
    const maths::Real3 toes = pose.at(side + "ToeBase").position;
    maths::Real3 line = ankle - hip;
    line = line * (1.0 / line.Length());
    const auto across = [&line](const maths::Real3& v) { return v - line * v.Dot(line); };
    const maths::Real3 kneeOff = across(knee - hip);
    maths::Real3 forward = across(toes - ankle);
    forward = forward * (1.0 / forward.Length());
    return kneeOff.Dot(forward);
}

// What a file holds is the scene: saved at the first frame, in the middle or at the last, it reopens to the
// original file's pose at every frame, the legs that only the solver moves included.
TEST_F(SampleAnimationTest, ASaveAtAnyFrameReopensToTheSamePoses)
{
    const std::vector<double> compared { 7.0, 42.0, 77.0 };
    const std::string folder = test::MakeTempDir("saved-pose");
    for (const char* sample : kSamples) {
        Open(SamplePath(sample));
        const std::map<double, Pose> original = Frames(compared);
        for (const double savedAt : { 0.0, 37.0, 99.0 }) {
            const std::string what = std::string(sample) + " saved at " + std::to_string(savedAt);
            Open(SamplePath(sample));
            At(savedAt);
            const std::string copy = folder + "/copy.qnvr";
            ASSERT_FALSE(command::Scene::Save(copy).empty()) << what;
            Open(copy);
            for (const auto& [frame, pose] : original) {
                test::ExpectSameJointPoses(pose, At(frame), what + ", frame " + std::to_string(frame));
            }
        }
    }
}

// The same for a sample posed by drags, in every reference-pose mode: the automatic reference pose is the frame's
// start, which the file holds; the manual one is the file's too.
TEST_F(SampleAnimationTest, APosedSampleSavedAtAnyFrameReopensToTheSamePosesInEveryReferencePoseMode)
{
    const std::vector<double> compared { 7.0, 42.0, 77.0 };
    const std::string folder = test::MakeTempDir("saved-posed");
    for (const char* sample : kSamples) {
        for (const scene::RefPoseMode mode :
            { scene::RefPoseMode::Deactivated, scene::RefPoseMode::Manual, scene::RefPoseMode::Auto }) {
            const std::string run = std::string(sample) + " mode " + std::to_string(static_cast<int>(mode));
            OpenPosed(sample, mode);
            const std::string posed = folder + "/posed.qnvr";
            ASSERT_FALSE(command::Scene::Save(posed).empty()) << run;
            const std::map<double, Pose> original = Frames(compared);
            for (const double savedAt : { 0.0, 37.0, 99.0 }) {
                const std::string what = run + " saved at " + std::to_string(savedAt);
                Open(posed);
                At(savedAt);
                const std::string copy = folder + "/copy.qnvr";
                ASSERT_FALSE(command::Scene::Save(copy).empty()) << what;
                Open(copy);
                for (const auto& [frame, pose] : original) {
                    test::ExpectSameJointPoses(pose, At(frame), what + ", frame " + std::to_string(frame));
                }
            }
        }
    }
}

// The inputs whose value a save would write otherwise than the file at `path` holds it; outputs and fed inputs are
// computed again when a file is read.
std::vector<std::string> InputsApartFromFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    std::map<QString, QJsonValue> kept;
    for (const QJsonValue& node :
        QJsonDocument::fromJson(qUncompress(file.readAll())).object().value("Nodes").toArray()) {
        for (const QJsonValue& attribute : node.toObject().value("attributes").toArray()) {
            kept[attribute.toObject().value("uuid").toString()] = attribute.toObject().value("value");
        }
    }
    std::vector<std::string> apart;
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    for (const std::string& uuid : graph->GetAllNodeUuids()) {
        scenegraph::SGBaseNode* node = graph->GetNode(uuid);
        if (node->GetType() == scene::NodeTypes::Diff || node->GetType() == scene::NodeTypes::Branch) {
            continue;
        }
        for (const auto& [name, attribute] : node->Attributes()) {
            if (!attribute->IsInput() || attribute->GetSource() != nullptr) {
                continue;
            }
            std::string type;
            const std::optional<scenegraph::SGDocumentValue> documentValue = node->DocumentValue(*attribute);
            const QJsonValue value
                = documentValue.has_value() ? documentValue->ToJson() : attribute->TakeSnapshot()->ToJson(type);
            const auto found = kept.find(QString::fromStdString(attribute->GetUuid()));
            if (found == kept.end() || found->second != value) {
                apart.push_back(node->GetName() + "." + std::string(name));
            }
        }
    }
    return apart;
}

// A sample opened and drawn, its legs solved, is its file: a user who only looks at it is not asked to save. Other
// frames visited and left leave what a save writes as it was; only the frame shown is the scene's news meanwhile.
TEST_F(SampleAnimationTest, AnOpenedSampleDrawnAtAnyFrameIsStillItsFile)
{
    for (const char* sample : kSamples) {
        SCOPED_TRACE(sample);
        const std::string path = SamplePath(sample);
        Open(path);
        m_Renderer->RenderUpdate();
        EXPECT_FALSE(command::Scene::IsModified());
        EXPECT_EQ(InputsApartFromFile(path), std::vector<std::string>());

        const double opened = command::Scene::GetCurrentFrame();
        Frames({ 7.0, 42.0, 77.0, opened });
        EXPECT_EQ(InputsApartFromFile(path), std::vector<std::string>());
    }
}

// A knee, which no key drives, dragged by the IK on an opened sample and released is the user's work: the pose the
// drag left becomes the leg's start, which a save keeps, and the scene differs from its file.
TEST_F(SampleAnimationTest, AnIKDragReleasedOnAnOpenedSampleMakesItDifferFromItsFile)
{
    const std::string path = SamplePath(kSamples[0]);
    Open(path);
    ASSERT_FALSE(command::Scene::IsModified());
    std::string knee;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        for (const std::string& joint : m_Graph->GetNodesOfType(scene::NodeTypes::Joint)) {
            if (m_Graph->GetNode(joint)->GetName() == "LeftLeg") {
                knee = joint;
            }
        }
        const std::string tool = m_Graph->GetDefaultToolSettingsUuid();
        EXPECT_TRUE(m_Graph->SetAttributeValue(tool, "Brush", scene::Brush::TranslateIK));
        EXPECT_TRUE(m_Graph->SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::CameraPlane));
    }
    ASSERT_FALSE(knee.empty());
    command::Scene::SelectByUuids({ knee }, true, false);
    command::Scene::StartNodesManipulation();
    m_Renderer->RenderUpdate();
    for (int move = 0; move < 4; ++move) {
        command::Scene::ManipulateSelectedNodes(4.0, 0.0);
        m_Renderer->RenderUpdate();
    }
    command::Scene::EndNodesManipulation();
    m_Renderer->RenderUpdate();
    ASSERT_TRUE(command::Scene::CreateVersion());
    EXPECT_TRUE(command::Scene::IsModified());
    const std::vector<std::string> apart = InputsApartFromFile(path);
    EXPECT_TRUE(std::any_of(apart.begin(), apart.end(), [](const std::string& input) {
        return input.size() > 14 && input.compare(input.size() - 14, 14, ".LocalRotation") == 0;
    })) << "no joint's saved rotation moved";
}

// Played frame after frame over the whole range, no joint turns far from one frame to the next, and the knees
// always bend forwards.
TEST_F(SampleAnimationTest, PlaybackTurnsNoJointFarAndBendsEveryKneeForwards)
{
    constexpr double kLargestStepDegrees = 10.0;
    for (const char* sample : kSamples) {
        Open(SamplePath(sample));
        Pose previous;
        for (int frame = 0; frame <= 99; ++frame) {
            const Pose pose = At(frame);
            const std::string what = std::string(sample) + ", frame " + std::to_string(frame);
            for (const char* side : { "Left", "Right" }) {
                EXPECT_GT(KneeInFront(pose, side), 0.0) << what << ": " << side << " knee behind its leg";
            }
            for (const auto& [name, joint] : previous) {
                EXPECT_LE(test::AngleDegrees(joint.rotation, pose.at(name).rotation), kLargestStepDegrees)
                    << what << ": " << name;
            }
            previous = pose;
        }
    }
}

} // namespace

} // namespace velk::humanoid
