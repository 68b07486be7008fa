#include "command/Mirror.h"
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/JointImpl.h"
#include "command/MirrorImpl.h"
#include "command/NodeImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "importexport/LoaderQNVR.h"
#include "importexport/ModelImportSteps.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "scene/SceneEnumerations.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/BusRecorder.h"
#include "support/CommandHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace velk::command::mirrortest {

// Two copies of a character symmetric about x = 0, standing on the same spot.
class MirrorTest : public test::CharacterSceneHarness {
protected:
    void SetUp() override
    {
        test::CharacterSceneHarness::SetUp();
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        MirrorImpl::SetMirrorReferencePlane(0);
        MirrorImpl::SetMirrorDirection(0);
        MirrorImpl::SetMirrorOperation(0);
    }

    std::string Joint(const std::string& name)
    {
        return CommandRunner::Query([&name] { return SceneImpl::GetJointByName(name); });
    }

    void Rotate(const std::string& name, const maths::Quaternion& q)
    {
        const std::string joint = Joint(name);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        JointImpl::SetLocalRotation(joint, maths::QuatExpMap(q));
    }

    maths::Quaternion Rotation(const std::string& name)
    {
        const std::string joint = Joint(name);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return JointImpl::GetLocalRotation(joint).GetQuaternion();
    }

    maths::Real3 Position(const std::string& name)
    {
        const std::string joint = Joint(name);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return NodeImpl::GetWorldPosition(joint);
    }

    // The world direction of the bone from `parent` to `child`.
    maths::Real3 Bone(const char* parent, const char* child)
    {
        maths::Real3 bone = Position(child) - Position(parent);
        bone.Normalize();
        return bone;
    }

    std::map<std::string, maths::Real3> AllPositions()
    {
        std::map<std::string, maths::Real3> positions;
        for (const std::string& joint : CommandRunner::Query([] { return SceneImpl::GetJoints(); })) {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            positions[joint] = NodeImpl::GetWorldPosition(joint);
        }
        return positions;
    }

    void ComputeMapping()
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        EXPECT_EQ(0, MirrorImpl::ComputeMirrorMapping());
    }
};

void ExpectNear(const maths::Real3& expected, const maths::Real3& actual, double tolerance = 1e-6)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST_F(MirrorTest, MappingPairsSidesAndKeepsTheSpineOnTheYZPlane)
{
    ComputeMapping();
    const auto mapping = CommandRunner::Query([] { return MirrorImpl::GetMirrorMapping(); });
    const struct {
        const char* joint;
        const char* counterpart;
    } cases[] = { { "Hips", "Hips" }, { "Spine", "Spine" }, { "Chest", "Chest" }, { "LeftShoulder", "RightShoulder" },
        { "RightWrist", "LeftWrist" }, { "LeftBall", "RightBall" }, { "RightHip", "LeftHip" } };
    for (const auto& c : cases) {
        ASSERT_EQ(1u, mapping.count(Joint(c.joint))) << c.joint;
        EXPECT_EQ(Joint(c.counterpart), mapping.at(Joint(c.joint))) << c.joint;
    }
    // Only the first skeleton is mapped.
    EXPECT_EQ(0u, mapping.count(Joint("B_LeftShoulder")));
    ExpectNear(maths::Real3(1.0, 0.0, 0.0), CommandRunner::Query([] { return MirrorImpl::GetDetectedPlaneNormal(); }));
}

TEST_F(MirrorTest, MappingPutsBackThePoseOfEveryCharacter)
{
    const maths::Quaternion bent(maths::Real3(0.0, 0.0, 1.0), 0.7);
    Rotate("LeftElbow", bent);
    Rotate("B_LeftElbow", bent);
    ComputeMapping();
    for (const char* name : { "LeftElbow", "B_LeftElbow" }) {
        const maths::Quaternion q = Rotation(name);
        EXPECT_NEAR(bent.z, q.z, 1e-9) << name;
        EXPECT_NEAR(bent.w, q.w, 1e-9) << name;
    }
}

TEST_F(MirrorTest, OppositeGivesTheRightArmTheMirrorOfTheLeftArm)
{
    ComputeMapping();
    Rotate("LeftShoulder", maths::Quaternion(maths::Real3(0.0, 0.0, 1.0), 0.6));
    const maths::Real3 leftElbow = Position("LeftElbow");
    const maths::Real3 leftWrist = Position("LeftWrist");
    const maths::Real3 rightElbowBefore = Position("RightElbow");

    m_Bus->Clear();
    EXPECT_EQ(0, Mirror::MirrorPose());

    ExpectNear(maths::Real3(-leftElbow.x, leftElbow.y, leftElbow.z), Position("RightElbow"), 1e-6);
    ExpectNear(maths::Real3(-leftWrist.x, leftWrist.y, leftWrist.z), Position("RightWrist"), 1e-6);
    // The left side takes the mirror of the right side's former pose.
    ExpectNear(maths::Real3(-rightElbowBefore.x, rightElbowBefore.y, rightElbowBefore.z), Position("LeftElbow"), 1e-6);
    // The second character is not touched.
    ExpectNear(maths::Real3(-0.5, 1.5, 0.01), Position("B_RightElbow"), 1e-9);
}

TEST_F(MirrorTest, RootIsReflectedAcrossXYOnlyWithAFixedPlane)
{
    ComputeMapping();
    const std::string hips = Joint("Hips");
    const maths::Real3 start = CommandRunner::Query([&hips] { return JointImpl::GetLocalTranslation(hips); });
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        JointImpl::SetLocalTranslation(hips, maths::Real3(start.x + 0.3, start.y, start.z + 0.5));
    }
    // Auto: the root stays.
    EXPECT_EQ(0, Mirror::MirrorPose());
    ExpectNear(maths::Real3(start.x + 0.3, start.y, start.z + 0.5),
        CommandRunner::Query([&hips] { return JointImpl::GetLocalTranslation(hips); }));

    EXPECT_EQ(0, Mirror::SetMirrorReferencePlane(3));
    EXPECT_EQ(0, Mirror::MirrorPose());
    ExpectNear(maths::Real3(start.x + 0.3, start.y, -(start.z + 0.5)),
        CommandRunner::Query([&hips] { return JointImpl::GetLocalTranslation(hips); }));
}

TEST_F(MirrorTest, UnsupportedModeIsStoredAndSignalledButNotApplied)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, Mirror::SetMirrorDirection(4));
    EXPECT_EQ("Unsupported mode\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, m_Bus->Count("mirrorSettingMirrorDirectionChanged"));
    EXPECT_EQ(4, static_cast<int>(CommandRunner::Query([] { return SceneImpl::GetMirrorDirection(); })));

    const struct {
        int (*set)(int);
        int mode;
        const char* signal;
    } cases[] = { { &Mirror::SetMirrorOperation, 1, "mirrorSettingMirrorOperationChanged" },
        { &Mirror::SetMirrorReferencePlane, 2, "mirrorSettingMirrorReferencePlaneChanged" } };
    for (const auto& c : cases) {
        EXPECT_EQ(0, c.set(c.mode)) << c.signal;
        EXPECT_EQ(1, m_Bus->Count(c.signal)) << c.signal;
    }
    EXPECT_EQ(1, static_cast<int>(CommandRunner::Query([] { return SceneImpl::GetMirrorOperation(); })));
    EXPECT_EQ(2, static_cast<int>(CommandRunner::Query([] { return SceneImpl::GetMirrorReferencePlane(); })));
}

TEST_F(MirrorTest, SelfReflectsEachBoneAcrossThePlaneThroughItsParent)
{
    ComputeMapping();
    EXPECT_EQ(0, Mirror::SetMirrorDirection(1));
    Rotate("LeftShoulder", maths::Quaternion(maths::Real3(0.0, 0.0, 1.0), 0.6));
    Rotate("LeftElbow", maths::Quaternion(maths::Real3(0.0, 1.0, 0.0), 0.4));
    const maths::Real3 upper = Bone("LeftShoulder", "LeftElbow");
    const maths::Real3 lower = Bone("LeftElbow", "LeftWrist");

    EXPECT_EQ(0, Mirror::MirrorPose());

    // The left arm takes its own pose reflected: it now reaches across the plane.
    ExpectNear(maths::Real3(-upper.x, upper.y, upper.z), Bone("LeftShoulder", "LeftElbow"), 1e-6);
    ExpectNear(maths::Real3(-lower.x, lower.y, lower.z), Bone("LeftElbow", "LeftWrist"), 1e-6);
}

TEST_F(MirrorTest, IdentityCopiesTheCounterpartsBonesWithoutReflectingThem)
{
    ComputeMapping();
    EXPECT_EQ(0, Mirror::SetMirrorOperation(1));
    Rotate("LeftShoulder", maths::Quaternion(maths::Real3(0.0, 0.0, 1.0), 0.6));
    const maths::Real3 leftUpper = Bone("LeftShoulder", "LeftElbow");
    const maths::Real3 rightUpper = Bone("RightShoulder", "RightElbow");
    const maths::Real3 spine = Bone("Spine", "Chest");

    EXPECT_EQ(0, Mirror::MirrorPose());

    // Each side takes the other's bone direction as it is, and the spine keeps its own.
    ExpectNear(leftUpper, Bone("RightShoulder", "RightElbow"), 1e-6);
    ExpectNear(rightUpper, Bone("LeftShoulder", "LeftElbow"), 1e-6);
    ExpectNear(spine, Bone("Spine", "Chest"), 1e-9);
}

TEST_F(MirrorTest, OneSelectedJointCopiesOnlyTheSideItInfluences)
{
    ComputeMapping();
    Rotate("LeftElbow", maths::Quaternion(maths::Real3(0.0, 0.0, 1.0), 0.5));
    Rotate("LeftHip", maths::Quaternion(maths::Real3(1.0, 0.0, 0.0), 0.3));
    Scene::SelectByUuid(Joint("LeftWrist"), true, false);
    const maths::Real3 leftLower = Bone("LeftElbow", "LeftWrist");
    const maths::Real3 rightThigh = Bone("RightHip", "RightKnee");
    const maths::Real3 leftLowerPosition = Position("LeftWrist");

    EXPECT_EQ(0, Mirror::MirrorPose());

    // The right forearm takes the mirror of the selected left one; the selected side and the legs stay.
    ExpectNear(maths::Real3(-leftLower.x, leftLower.y, leftLower.z), Bone("RightElbow", "RightWrist"), 1e-6);
    ExpectNear(leftLowerPosition, Position("LeftWrist"), 1e-9);
    ExpectNear(rightThigh, Bone("RightHip", "RightKnee"), 1e-9);
}

TEST_F(MirrorTest, TwoSelectedJointsMirrorBelowTheirCommonAncestorOnly)
{
    ComputeMapping();
    Rotate("LeftHip", maths::Quaternion(maths::Real3(1.0, 0.0, 0.0), 0.3));
    const maths::Real3 rightThigh = Bone("RightHip", "RightKnee");
    const std::map<std::string, maths::Real3> before = AllPositions();

    // Joints of two skeletons have no common ancestor: nothing is mirrored.
    Scene::SelectByUuids({ Joint("LeftWrist"), Joint("B_RightWrist") }, true, false);
    EXPECT_EQ(0, Mirror::MirrorPose());
    EXPECT_EQ(before.size(), AllPositions().size());
    for (const auto& [joint, position] : AllPositions()) {
        ExpectNear(before.at(joint), position, 1e-12);
    }

    // Both wrists of one character: the walk starts at the chest, so the legs keep their pose.
    Scene::SelectByUuids({ Joint("LeftWrist"), Joint("RightWrist") }, true, false);
    EXPECT_EQ(0, Mirror::MirrorPose());
    ExpectNear(rightThigh, Bone("RightHip", "RightKnee"), 1e-9);
}

TEST_F(MirrorTest, AMappingMadeForAnotherSceneMirrorsNothing)
{
    // The process-wide mapping holds the uuids of an earlier scene (or nothing): none names a joint here.
    const auto mapping = CommandRunner::Query([] { return MirrorImpl::GetMirrorMapping(); });
    EXPECT_EQ(0u, mapping.count(Joint("LeftShoulder")));
    Rotate("LeftShoulder", maths::Quaternion(maths::Real3(0.0, 0.0, 1.0), 0.6));
    const std::map<std::string, maths::Real3> before = AllPositions();

    EXPECT_EQ(0, Mirror::MirrorPose());

    for (const auto& [joint, position] : AllPositions()) {
        ExpectNear(before.at(joint), position, 1e-12);
    }
}

// Opening, merging and importing a file each work out the mapping of the first skeleton they leave.
class MirrorMappingFilesTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        test::CommandHarness::SetUp();
        m_Dir = test::MakeTempDir("mirrorfiles");
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->SetSceneFolder(std::string());
        m_Graph->SetSceneFileName(std::string());
        m_Graph->SetMergedFileFolder(std::string());
    }
    void TearDown() override
    {
        importexport::LoaderQNVR::SetModelImporter(nullptr);
        test::CommandHarness::TearDown();
    }

    // Whether the mapping pairs the two named joints of the open scene.
    bool Maps(const std::string& joint, const std::string& counterpart)
    {
        const auto mapping = CommandRunner::Query([] { return MirrorImpl::GetMirrorMapping(); });
        const std::string from = Scene::GetJointByName(joint);
        const auto found = mapping.find(from);
        return !from.empty() && found != mapping.end() && found->second == Scene::GetJointByName(counterpart);
    }

    std::string m_Dir;
};

TEST_F(MirrorMappingFilesTest, OpenMergeAndImportEachMapTheSkeleton)
{
    ImportCharacter();
    const std::string path = Scene::Save(m_Dir + "/character.qnvr");
    ASSERT_FALSE(path.empty());

    ASSERT_EQ("true", Scene::OpenFile(path));
    EXPECT_TRUE(Maps("LeftElbow", "RightElbow"));

    // A merge brings new uuids: the mapping follows the scene's first skeleton as it now stands.
    ASSERT_EQ("true", Scene::CreateNew());
    EXPECT_FALSE(Maps("LeftElbow", "RightElbow"));
    ASSERT_EQ("true", Scene::MergeFile(path));
    EXPECT_TRUE(Maps("LeftElbow", "RightElbow"));

    // An imported model in an empty scene: a hip with two legs about x = 0.
    ASSERT_EQ("true", Scene::CreateNew());
    importexport::LoaderQNVR::SetModelImporter([](const std::string&, std::string&, importexport::ModelImportSteps&) {
        auto* root = new scene::Transform("Model", scene::NodeTypes::Transform);
        auto* hips = new skeleton::Joint("ModelHips");
        hips->SetCenter(maths::Real3(0.0, 1.0, 0.0));
        root->AddChild(hips);
        for (const double side : { 1.0, -1.0 }) {
            auto* leg = new skeleton::Joint(side > 0.0 ? "ModelLeftLeg" : "ModelRightLeg");
            leg->SetCenter(maths::Real3(0.1 * side, -0.1, 0.0));
            auto* foot = new skeleton::Joint(side > 0.0 ? "ModelLeftFoot" : "ModelRightFoot");
            foot->SetCenter(maths::Real3(0.0, -0.8, 0.0));
            hips->AddChild(leg);
            leg->AddChild(foot);
        }
        return root;
    });
    ASSERT_EQ("true", Scene::ImportFile(m_Dir + "/model.obj"));
    EXPECT_TRUE(Maps("ModelLeftLeg", "ModelRightLeg"));
    EXPECT_TRUE(Maps("ModelRightFoot", "ModelLeftFoot"));
    EXPECT_TRUE(Maps("ModelHips", "ModelHips"));
}

// The matching rule as a plain scan: each joint's reflection against every joint in list order, a joint replacing
// the best only when strictly nearer, a match below 0.01, every nearest distance summed.
std::map<std::string, std::string> MatchByScan(const maths::Real3& normal, const std::vector<std::string>& joints,
    const std::vector<maths::Real3>& positions, double& sum)
{
    std::map<std::string, std::string> map;
    sum = 0.0;
    for (std::size_t j = 0; j < joints.size(); ++j) {
        const maths::Real3 r = positions[j] - normal * (2.0 * positions[j].Dot(normal));
        double best = std::numeric_limits<double>::max();
        std::size_t nearest = joints.size();
        for (std::size_t n = 0; n < joints.size(); ++n) {
            const double distance = (r - positions[n]).Length();
            if (distance < best) {
                best = distance;
                nearest = n;
            }
        }
        if (nearest == joints.size()) {
            continue;
        }
        if (best < 0.01) {
            map[joints[j]] = joints[nearest];
        }
        sum += best;
    }
    return map;
}

// Random skeletons in the shapes the matching meets: mirror pairs across each coordinate plane, joints on the
// plane, pairs off by just under, at and just over the match distance, joints stacked on one place, and
// counterparts at equal distances from a reflection (coordinates on a grid of 1/64), so that the first in list order
// must win the tie. The maps and the sums, which choose the plane, are the scan's to the last bit.
TEST(MirrorMatchingTest, MatchesAsTheScanOverRandomSkeletons)
{
    std::mt19937 random(1216);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto onGrid = [](double v) { return std::round(v * 64.0) / 64.0; };
    const maths::Real3 planes[] = { maths::Real3(1, 0, 0), maths::Real3(0, 1, 0), maths::Real3(0, 0, 1) };
    const double offsets[] = { 0.0, 0.0099, 0.00999999, 0.01, 0.0100001, 0.011, 0.5 };
    for (int round = 0; round < 40; ++round) {
        const int count = round < 8 ? round : 50 + 37 * round;
        const maths::Real3& across = planes[round % 3];
        const bool grid = round % 2 == 0;
        std::vector<maths::Real3> positions;
        while (static_cast<int>(positions.size()) < count) {
            maths::Real3 p(unit(random), unit(random) + 1.0, unit(random));
            if (grid) {
                p = maths::Real3(onGrid(p.x), onGrid(p.y), onGrid(p.z));
            }
            const int kind = static_cast<int>(random() % 6);
            if (kind == 0) {
                positions.push_back(p - across * p.Dot(across)); // on the plane
                continue;
            }
            positions.push_back(p);
            maths::Real3 image = p - across * (2.0 * p.Dot(across));
            if (kind == 1) {
                const double offset = offsets[random() % (sizeof(offsets) / sizeof(offsets[0]))];
                maths::Real3 direction(unit(random), unit(random), unit(random));
                direction.Normalize();
                image = image + direction * offset;
            } else if (kind == 2) {
                positions.push_back(image); // stacked: the same place twice
            } else if (kind == 3) {
                // Two candidates on either side of the reflection, at exactly the same distance from it.
                const maths::Real3 step = planes[(round + 1) % 3] * (1.0 / 256.0);
                positions.push_back(image + step);
                image = image - step;
            }
            positions.push_back(image);
        }
        positions.resize(static_cast<std::size_t>(count));
        // List order is not spatial order: shuffle, so ties are broken by the list alone.
        std::shuffle(positions.begin(), positions.end(), random);
        std::vector<std::string> joints;
        for (int i = 0; i < count; ++i) {
            joints.push_back("joint" + std::to_string(i));
        }
        for (const maths::Real3& normal : planes) {
            double expectedSum = -1.0;
            double sum = -2.0;
            const auto expected = MatchByScan(normal, joints, positions, expectedSum);
            const auto matched = MirrorImpl::MatchAcrossPlane(normal, joints, positions, sum);
            ASSERT_EQ(matched, expected) << "round " << round;
            ASSERT_EQ(sum, expectedSum) << "round " << round;
        }
    }
}

// Without any skeleton the mirror answers -1 and changes nothing.
using MirrorEmptySceneTest = test::CommandHarness;

TEST_F(MirrorEmptySceneTest, NoSkeletonAnswersMinusOne)
{
    const std::size_t nodes = CommandRunner::Query([this] { return m_Graph->GetAllNodeUuids().size(); });
    EXPECT_EQ(-1, Mirror::MirrorPose());
    EXPECT_EQ(0, CommandRunner::Query([] { return MirrorImpl::ComputeMirrorMapping(); }));
    EXPECT_EQ(-1, Mirror::MirrorPose());
    EXPECT_GE(CommandRunner::Query([this] { return m_Graph->GetAllNodeUuids().size(); }), nodes);
}

} // namespace velk::command::mirrortest
