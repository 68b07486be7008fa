// The humanoid built into a scene through the command layer, saved and opened again, and the two sample
// scenes the build writes into the application folder, opened by the scene loader as the interface opens them.

#include "humanoid/Humanoid.h"
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "humanoid/HumanoidSkeleton.h"
#include "importexport/SceneFile.h"
#include "maths/Matrix4x4.h"
#include "scene/Mesh.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/DocumentSnapshot.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>

namespace velk::humanoid {

namespace {

namespace T = scene::NodeTypes;

// What a user sees of a character scene.
struct SceneCounts {
    std::size_t joints = 0;
    std::size_t meshes = 0;
    std::size_t triangles = 0;
    std::size_t managers = 0;
    std::size_t smartFeet = 0;
    std::size_t rotationKeys = 0;
    std::size_t translationKeys = 0;
    std::size_t shadowCastingLights = 0;
    double endFrame = 0.0;
};

class HumanoidTest : public test::CommandHarness {
protected:
    SceneCounts Count()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        SceneCounts counts;
        counts.joints = m_Graph->GetNodesOfType(T::Joint).size();
        for (const std::string& mesh : m_Graph->GetNodesOfType(T::Mesh)) {
            std::vector<unsigned int> faces;
            m_Graph->GetAttributeValue(mesh, "FacesIndices", faces);
            counts.triangles += faces.size() / 3;
            ++counts.meshes;
        }
        counts.managers = m_Graph->GetNodesOfType(T::NumIKManager).size();
        counts.smartFeet = m_Graph->GetNodesOfType(T::SmartFoot).size();
        counts.rotationKeys = m_Graph->GetNodesOfType(T::ExpMapKey).size();
        counts.translationKeys = m_Graph->GetNodesOfType(T::TKey).size();
        for (const std::string& light : m_Graph->GetNodesOfType(T::Light)) {
            bool castLight = false;
            bool castShadows = false;
            m_Graph->GetAttributeValue(light, "CastLight", castLight);
            m_Graph->GetAttributeValue(light, "CastShadows", castShadows);
            counts.shadowCastingLights += castLight && castShadows ? 1 : 0;
        }
        m_Graph->GetAttributeValue(m_Graph->GetDefaultTimeUuid(), "EndFrame", counts.endFrame);
        return counts;
    }

    // One character of 27 joints, its skin, its IK manager and smart feet, keys every few frames for the hips
    // (turn and move) and 13 more joints, and one light casting shadows.
    void ExpectCharacter(const SceneCounts& counts, const HumanoidOptions& options = HumanoidOptions())
    {
        const std::size_t frames = static_cast<std::size_t>(options.keyedFrames);
        const std::size_t keyed = KeyedFrames(options).size();
        EXPECT_EQ(counts.joints, 27U);
        EXPECT_EQ(counts.meshes, 1U);
        EXPECT_EQ(counts.triangles, static_cast<std::size_t>(options.triangles));
        EXPECT_EQ(counts.managers, 1U);
        EXPECT_EQ(counts.smartFeet, 2U);
        EXPECT_EQ(counts.rotationKeys, 14U * keyed);
        EXPECT_EQ(counts.translationKeys, keyed);
        EXPECT_EQ(counts.shadowCastingLights, 1U);
        EXPECT_EQ(counts.endFrame, static_cast<double>(frames - 1));
    }

    // A character that builds in a fraction of the sample's time, for the tests that do not look at its size.
    static HumanoidOptions Light(const Proportions& proportions, const std::string& prefix = std::string())
    {
        HumanoidOptions options;
        options.proportions = proportions;
        options.prefix = prefix;
        options.triangles = 4000;
        options.keyedFrames = 5;
        options.keyStep = 1;
        return options;
    }

    template <typename V> V Read(const std::string& node, const char* attribute)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        V value {};
        EXPECT_TRUE(m_Graph->GetAttributeValue(node, attribute, value)) << attribute;
        return value;
    }
};

// The sample character as a test or benchmark builds it: 20,000 triangles, a 100-frame dance keyed every 4 frames.
TEST_F(HumanoidTest, BuildsTheCharacterIntoTheOpenScene)
{
    test::FatalCapture fatal;
    Humanoid built;
    std::string error;
    ASSERT_TRUE(BuildHumanoid(HumanoidOptions(), built, &error)) << error;
    ExpectCharacter(Count());
    EXPECT_EQ(built.joints.size(), 27U);
    EXPECT_EQ(built.triangles, 20000U);
    EXPECT_EQ(built.keys, 15U * 26U); // frames 0, 4, ..., 96 and 99
    ASSERT_EQ(built.smartFeet.size(), 2U);
    EXPECT_EQ(Read<std::string>(built.light, "Name"), "defaultDirectional");
    // The feet solve through the character's own manager.
    for (const std::string& foot : built.smartFeet) {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        EXPECT_EQ(m_Graph->GetConnectedNodes(foot, "Self", "Effectors"), std::vector<std::string> { built.manager });
    }
    // A build is a starting point, like an opened file: nothing to save, nothing to undo.
    EXPECT_FALSE(command::Scene::IsModified());
    EXPECT_FALSE(command::Scene::Undo());
    EXPECT_TRUE(fatal.Messages().empty());

    // The skin's bind pose names every joint in the skeleton's order. At frame 0 the dance leaves the hips and
    // legs at rest but for the knees' stored forward bend: there the bind pose is where the joints down to the
    // knees are, and each shin hangs from its knee turned by the bend.
    const std::vector<std::string> strings = Read<std::vector<std::string>>(built.mesh, "Strings");
    ASSERT_EQ(strings.size(), 1U);
    const auto names = Read<std::vector<std::string>>(strings.front(), "JointNames");
    const auto froms = Read<std::vector<maths::Matrix4x4>>(strings.front(), "Froms");
    ASSERT_EQ(names.size(), built.joints.size());
    ASSERT_EQ(froms.size(), built.joints.size());
    const std::vector<HumanoidJoint> skeleton = MakeHumanoidSkeleton(Proportions::Qnvro(), "");
    const auto world
        = [&](int index) { return Read<maths::Matrix4x4>(built.joints[index], "WorldTransform").GetTranslation(); };
    for (const char* joint : { "Hips", "LeftUpLeg", "LeftLeg", "RightLeg", "RightFoot", "RightToeBase" }) {
        const int index = FindHumanoidJoint(skeleton, "", joint);
        ASSERT_GE(index, 0);
        EXPECT_EQ(names[index], joint);
        EXPECT_EQ(Read<std::string>(built.joints[index], "Name"), joint);
        EXPECT_TRUE(froms[index].GetTranslation().Equals(skeleton[index].world, 1e-6)) << joint;
        if (std::string(joint).find("Leg") != std::string::npos || std::string(joint) == "Hips") {
            EXPECT_TRUE(world(index).Equals(skeleton[index].world, 1e-6)) << joint;
        }
    }
    for (const char* side : { "Left", "Right" }) {
        const int knee = FindHumanoidJoint(skeleton, "", std::string(side) + "Leg");
        const int ankle = FindHumanoidJoint(skeleton, "", std::string(side) + "Foot");
        const maths::Real3 shin = world(ankle) - world(knee);
        const maths::Real3 bound = skeleton[ankle].world - skeleton[knee].world;
        EXPECT_NEAR(shin.Length(), bound.Length(), 1e-9) << side;
        EXPECT_NEAR(std::acos(shin.Dot(bound) / (shin.Length() * bound.Length())), 0.3, 1e-6) << side;
        // Forwards: the ankle goes back, and the knee stands in front of the line from the hip to the ankle.
        EXPECT_LT(world(ankle).z, skeleton[ankle].world.z) << side;
    }
}

// Skinned as the view skins it (each joint's bind inverse, then its world transform), a vertex that only its
// bone's joint moves keeps its distance to that bone in every pose of the dance.
TEST_F(HumanoidTest, TheSkinFollowsItsBonesThroughTheDance)
{
    Humanoid built;
    ASSERT_TRUE(BuildHumanoid(Light(Proportions::Qnvro()), built));
    ASSERT_EQ(command::Scene::SetCurrentFrame(2.0), 2.0);
    const std::vector<std::string> strings = Read<std::vector<std::string>>(built.mesh, "Strings");
    ASSERT_EQ(strings.size(), 1U);
    const auto froms = Read<std::vector<maths::Matrix4x4>>(strings.front(), "Froms");
    const auto positions = Read<std::vector<float>>(built.mesh, "Positions");
    const auto weights = Read<std::vector<scene::Mesh::WeightsInfos>>(built.mesh, "WeightsInfos");
    ASSERT_EQ(froms.size(), built.joints.size());
    ASSERT_EQ(weights.size() * 4, positions.size());
    std::vector<maths::Matrix4x4> worlds;
    for (const std::string& joint : built.joints) {
        worlds.push_back(Read<maths::Matrix4x4>(joint, "WorldTransform"));
    }
    const auto distanceToLine = [](const maths::Real3& p, const maths::Real3& a, const maths::Real3& b) {
        maths::Real3 direction = b - a;
        direction.Normalize();
        const maths::Real3 offset = p - a;
        return (offset - direction * offset.Dot(direction)).Length();
    };
    std::size_t checked = 0;
    std::size_t moved = 0;
    for (std::size_t v = 0; v < weights.size(); ++v) {
        if (weights[v].weights[0] != 1.0f) {
            continue;
        }
        const auto parent = static_cast<std::size_t>(weights[v].boneIndices[0]);
        const auto joint = static_cast<std::size_t>(weights[v].boneIndices[1]);
        const maths::Real3 bind(positions[4 * v], positions[4 * v + 1], positions[4 * v + 2]);
        const maths::Real3 skinned = bind * (froms[parent].InverseRigid() * worlds[parent]);
        const double before = distanceToLine(bind, froms[parent].GetTranslation(), froms[joint].GetTranslation());
        const double after = distanceToLine(skinned, worlds[parent].GetTranslation(), worlds[joint].GetTranslation());
        EXPECT_NEAR(after, before, 1e-6) << "vertex " << v;
        moved += (skinned - bind).Length() > 1e-3 ? 1 : 0;
        ++checked;
    }
    EXPECT_GT(checked, weights.size() / 3);
    EXPECT_GT(moved, checked / 4);
}

// The dance keys the hips and the upper body, never the legs: when the hips dip, the solve keeps the ankles
// where the smart feet hold them, and the knees bend.
TEST_F(HumanoidTest, TheFeetHoldTheAnklesWhileTheHipsDip)
{
    HumanoidOptions options = Light(Proportions::Viza());
    options.keyedFrames = 4; // frame 1 is a quarter of the cycle: the hips at their lowest
    Humanoid built;
    ASSERT_TRUE(BuildHumanoid(options, built));
    const std::vector<HumanoidJoint> skeleton = MakeHumanoidSkeleton(options.proportions, "");
    const auto position = [&](const char* name) {
        const int index = FindHumanoidJoint(skeleton, "", name);
        return Read<maths::Matrix4x4>(built.joints[index], "WorldTransform").GetTranslation();
    };
    ASSERT_EQ(command::Scene::SetCurrentFrame(1.0), 1.0);
    m_Renderer->RenderUpdate();
    const double height = options.proportions.height;
    EXPECT_NEAR(position("Hips").y, 0.53 * height - 0.035 * height, 1e-3);
    for (const char* ankle : { "LeftFoot", "RightFoot" }) {
        const int index = FindHumanoidJoint(skeleton, "", ankle);
        EXPECT_LT((position(ankle) - skeleton[index].world).Length(), 0.01) << ankle;
    }
    const int knee = FindHumanoidJoint(skeleton, "", "LeftLeg");
    EXPECT_GT((position("LeftLeg") - skeleton[knee].world).Length(), 0.005);
}

TEST_F(HumanoidTest, TwoCharactersShareAScene)
{
    Humanoid a;
    Humanoid b;
    ASSERT_TRUE(BuildHumanoid(Light(Proportions::Qnvro()), a));
    ASSERT_TRUE(BuildHumanoid(Light(Proportions::Viza(), "B_"), b));
    const SceneCounts counts = Count();
    EXPECT_EQ(counts.joints, 54U);
    EXPECT_EQ(counts.triangles, 8000U);
    EXPECT_EQ(counts.managers, 2U);
    EXPECT_EQ(counts.smartFeet, 4U);
    EXPECT_NE(a.manager, b.manager);
    EXPECT_EQ(Read<std::string>(b.root, "Name"), "B_Hips");
    // A third of the same proportions shares the second one's material.
    Humanoid c;
    ASSERT_TRUE(BuildHumanoid(Light(Proportions::Viza(), "C_"), c));
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    EXPECT_EQ(m_Graph->GetNodesOfType(T::Material).size(), 2U);
}

TEST_F(HumanoidTest, ASavedCharacterOpensAgain)
{
    const std::string path = test::MakeTempDir("humanoid") + "/Viza.qnvr";
    std::string error;
    ASSERT_TRUE(WriteHumanoidScene(Light(Proportions::Viza()), path, &error)) << error;
    command::Scene::CreateNew();
    ASSERT_EQ(Count().joints, 0U);
    ASSERT_EQ(command::Scene::OpenFile(path), "true");
    ExpectCharacter(Count(), Light(Proportions::Viza()));
    EXPECT_FALSE(command::Scene::IsModified());
}

// The files the build wrote where the interface's Ctrl+2 and Ctrl+3 open them.
TEST_F(HumanoidTest, TheShippedSampleScenesOpen)
{
    for (const char* file : { "003_Qnvro.qnvr", "004_Viza.qnvr" }) {
        const std::string path = std::string(VELK_SAMPLE_SCENE_DIR) + "/" + file;
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path))) << path;
        test::FatalCapture fatal;
        // From a new scene, as after start-up: the open keeps no large scene aside to restore.
        command::Scene::CreateNew();
        ASSERT_EQ(command::Scene::OpenFile(path), "true") << file;
        ExpectCharacter(Count());
        EXPECT_TRUE(fatal.Messages().empty()) << file;
        // The save's text writer and Qt's tree write the same bytes for every value the character holds (skin
        // weights, meshes, materials, keys); only the date may move on between the two. The first writing after
        // an open settles the outputs that read other nodes' state (a key's tangents read its curve's).
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        graph->ToJsonText();
        const QByteArray text = graph->ToJsonText();
        const QByteArray tree = graph->ToJsonDocument().toJson(QJsonDocument::Compact);
        ASSERT_GT(text.size(), 100000) << file;
        EXPECT_TRUE(test::WithoutDate(text) == test::WithoutDate(tree)) << file;
        // The document reader's own parse, which reads the common values straight from the text, builds the scene
        // Qt's tree builds from the same file.
        QFile saved(QString::fromStdString(path));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << file;
        std::string problem;
        const QByteArray savedText = importexport::SceneFile::Uncompress(saved.readAll(), problem);
        ASSERT_FALSE(savedText.isEmpty()) << problem;
        graph->Reset();
        ASSERT_FALSE(graph->FromJsonDocument(QJsonDocument::fromJson(savedText), true).empty()) << file;
        const QJsonObject throughTree = test::NormalisedDocument(graph->ToJsonDocument());
        graph->Reset();
        ASSERT_FALSE(graph->FromJsonText(savedText, true).empty()) << file;
        test::ExpectSameDocument(throughTree, test::NormalisedDocument(graph->ToJsonDocument()));
    }
}

// A drag on the animated sample character, off its keys: undo takes the dragged hand back, redo takes it where the
// drag left it.
TEST_F(HumanoidTest, UndoAndRedoOfAnIkDragOnTheSampleCharacter)
{
    command::Scene::CreateNew();
    ASSERT_EQ(command::Scene::OpenFile(std::string(VELK_SAMPLE_SCENE_DIR) + "/003_Qnvro.qnvr"), "true");
    const std::string hand
        = command::CommandRunner::Query([] { return command::SceneImpl::GetJointByName("LeftHand"); });
    ASSERT_FALSE(hand.empty());
    const auto world = [this, &hand] {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        maths::Matrix4x4 transform;
        EXPECT_TRUE(m_Graph->GetAttributeValue(hand, "WorldTransform", transform));
        return transform.GetTranslation();
    };
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::string tool = m_Graph->GetDefaultToolSettingsUuid();
        ASSERT_TRUE(m_Graph->SetAttributeValue(tool, "Brush", scene::Brush::TranslateIK));
        ASSERT_TRUE(m_Graph->SetAttributeValue(tool, "ManipulationMode", scene::ManipulationMode::CameraPlane));
    }
    command::Scene::SelectByUuids({ hand }, true, false);
    command::Scene::CreateVersion();
    m_Renderer->RenderUpdate();
    const maths::Real3 before = world();

    command::Scene::StartNodesManipulation();
    for (int move = 0; move < 5; ++move) {
        command::Scene::ManipulateSelectedNodes(0.0, 10.0);
        m_Renderer->RenderUpdate();
    }
    command::Scene::EndNodesManipulation();
    EXPECT_TRUE(command::Scene::CreateVersion());
    m_Renderer->RenderUpdate();
    const maths::Real3 dragged = world();
    ASSERT_GT((dragged - before).Length(), 1e-2);

    ASSERT_TRUE(command::Scene::Undo());
    m_Renderer->RenderUpdate();
    EXPECT_TRUE(world().Equals(before, 1e-6)) << (world() - before).Length();
    ASSERT_TRUE(command::Scene::Redo());
    m_Renderer->RenderUpdate();
    EXPECT_TRUE(world().Equals(dragged, 1e-6)) << (world() - dragged).Length();

    // A pose off the keys lasts until the frame moves; undone afterwards, it leaves the keyed pose of that frame.
    const double frame = TimeValue("CurrentFrame");
    command::Scene::SetCurrentFrame(frame + 3.0);
    m_Renderer->RenderUpdate();
    const maths::Real3 keyed = world();
    EXPECT_GT((keyed - dragged).Length(), 1e-2);
    ASSERT_TRUE(command::Scene::Undo());
    m_Renderer->RenderUpdate();
    EXPECT_TRUE(world().Equals(keyed, 1e-6)) << (world() - keyed).Length();
}

} // namespace

} // namespace velk::humanoid
