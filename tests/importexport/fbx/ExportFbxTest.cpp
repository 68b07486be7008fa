/*
 * Checks FBX export end to end: a character is keyed, exported to a temporary folder, and the
 * written file is compared with the scene's own evaluated pose. The fixture poses and keys the
 * joints, sets options straight on the scene's settings nodes and reads poses back. Free helpers
 * then match those poses against what Assimp reads, while FbxObjectList gives the raw objects,
 * connections and global settings. Scene commands run without gSceneMutex held, whereas direct
 * graph and Impl access takes it, so each lock sits in a narrow scope. Later tests cover refused
 * options, failed writes, units, file information and the AnimKey type.
 */
#include "command/AnimLayer.h"
#include "command/CheckedMutex.h"
#include "command/JointImpl.h"
#include "command/NodeImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "importexport/LoaderQNVR.h"
#include "importexport/fbx/AnimKey.h"
#include "importexport/fbx/FbxLoaders.h"
#include "importexport/fbx/LoaderFBX.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "platform/fbx/FbxObjectList.h"
#include "platform/fbx/FbxTimeModes.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/TestEnvironment.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velk {

namespace {

namespace T = scene::NodeTypes;
using command::CheckedMutex;
using command::gSceneMutex;

// One bound serves lengths, matrix entries, key times in frames and QuaternionDistance. For the
// last it is looser than it looks: 1 - cos(angle / 2) = 1e-4 corresponds to about 0.028 radians,
// or 1.6 degrees.
constexpr double kTolerance = 1e-4;

// What the scene says of one joint at one frame, in the exported file's units.
struct JointState {
    // The parent's name, not its node id; empty for a root joint, which is how the checks below
    // recognise the hips.
    std::string parent;
    maths::Real3 translation; // local, centre included
    maths::Quaternion rotation;
    maths::Real3 center; // the rest translation
};
using Pose = std::map<std::string, JointState>;

// The three integers are raw option values: fileFormat 1 is binary and 0 ASCII, fileVersion 0 is
// 7400 and 1 is 7500, bakeMode 0 writes curves and 1 samples. The label also names the exported
// file, so it has to be valid as a file name and differ between cases.
struct ExportCase {
    int fileFormat;
    int fileVersion;
    int bakeMode;
    const char* label;
};

// Multiplies each ancestor in from the left, so the node's own transform applies first. The node
// must not be null; the walk ends at the scene root, whose parent is null.
aiMatrix4x4 GlobalTransform(const aiNode* node)
{
    aiMatrix4x4 global = node->mTransformation;
    for (const aiNode* up = node->mParent; up != nullptr; up = up->mParent) {
        global = up->mTransformation * global;
    }
    return global;
}

// Gives 0 for the same rotation and 1 for rotations half a turn apart, provided both quaternions
// have unit length.
double QuaternionDistance(const maths::Quaternion& ours, const aiQuaternion& theirs)
{
    // q and -q are the same rotation, and a file may hold either sign; without the absolute value
    // below, a sign flip would give 2 instead of 0.
    const double dot = ours.x * theirs.x + ours.y * theirs.y + ours.z * theirs.z + ours.w * theirs.w;
    return 1.0 - std::fabs(dot);
}

// A null animation fails the loop condition before it is dereferenced, so it gives nullptr just as
// an unknown name does. The first channel with the name wins.
const aiNodeAnim* ChannelOf(const aiAnimation* animation, const std::string& name)
{
    for (unsigned i = 0; animation != nullptr && i < animation->mNumChannels; ++i) {
        if (name == animation->mChannels[i]->mNodeName.C_Str()) {
            return animation->mChannels[i];
        }
    }
    return nullptr;
}

// Works for rotation and position keys alike, since both have mTime. Times are compared with a
// tolerance because they have been converted to file time and back, so an exact comparison could
// miss the key. A count of zero gives nullptr.
template <typename Key> const Key* KeyAt(const Key* keys, unsigned count, double frame)
{
    for (unsigned i = 0; i < count; ++i) {
        if (std::fabs(keys[i].mTime - frame) < kTolerance) {
            return &keys[i];
        }
    }
    return nullptr;
}

// Each test starts with an imported character and a temporary folder of its own. m_Graph, m_Bus
// and m_Renderer are inherited from the harness.
class ExportFbxTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        // The harness has to be up before the character can be imported into its scene.
        // ImportCharacter returns the joint whose translation KeyThreePoses animates.
        test::CommandHarness::SetUp();
        importexport::InstallFbxLoaders();
        m_Root = ImportCharacter();
        m_Dir = test::MakeTempDir("fbxexport");
    }

    void TearDown() override
    {
        // Both hooks are set through static calls on LoaderQNVR, so they would outlive this
        // fixture and reach later tests if they were not cleared.
        importexport::LoaderQNVR::SetFbxExporter(nullptr);
        importexport::LoaderQNVR::SetFileInformationReader(nullptr);
        test::CommandHarness::TearDown();
    }

    // Only joins strings: the name may contain a subfolder, and nothing is created on disk.
    std::string PathOf(const std::string& name) const { return m_Dir + "/" + name; }

    // Three keyed poses, at frames 0, 10 and 20: every joint turned about all three axes, the hips moved.
    void KeyThreePoses()
    {
        // The inner block ends the lock before KeySelected, a command that is called without the
        // mutex, as SetCurrentFrame is.
        for (int pose = 0; pose < 3; ++pose) {
            command::Scene::SetCurrentFrame(10.0 * pose);
            {
                std::lock_guard<CheckedMutex> lock(gSceneMutex);
                int index = 0;
                for (const std::string& joint : m_Graph->GetNodesOfType(T::Joint)) {
                    // The angle depends on both pose and joint, so mixed-up joints, frames or axes
                    // give different rotations. For pose 1 and the third joint, a = 0.1 * 2 + 0.03
                    // * 2 = 0.26, giving Euler angles (0.26, -0.13, 0.182).
                    const double a = 0.1 * (pose + 1) + 0.03 * index++;
                    command::JointImpl::SetLocalRotation(joint,
                        maths::QuatExpMap(maths::Real3(a, -0.5 * a, 0.7 * a).EulerToQuaternion(maths::Real3::XYZ)));
                }
                // Set without the centre, which PoseAt adds back. At pose 2, frame 20, this is
                // (0.2, 0.05, -0.4).
                command::JointImpl::SetLocalTranslation(m_Root, maths::Real3(0.1 * pose, 0.05, -0.2 * pose));
            }
            // An ASSERT in a helper only leaves the helper; the calling test carries on and would
            // fail at its later checks.
            ASSERT_GT(command::AnimLayer::KeySelected(), 0);
        }
    }

    // The evaluated pose at a frame, as the sampled export sees it.
    Pose PoseAt(double frame, double unitScale = 1.0)
    {
        // The scene stays at this frame afterwards, so a test that depends on the current frame
        // has to set it after its last PoseAt call. unitScale is a divisor and must not be zero.
        command::Scene::SetCurrentFrame(frame);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // The value read is thrown away: the attribute is pulled so that the IK managers evaluate
        // for the new frame before the joint rotations are read below.
        for (const std::string& manager : m_Graph->GetNodesOfType(T::NumIKManager)) {
            bool ignored = false;
            m_Graph->GetAttributeValue(manager, "ForceUpdate", ignored);
        }
        Pose pose;
        for (const std::string& joint : m_Graph->GetNodesOfType(T::Joint)) {
            // Keyed by name because names, not node ids, are what the file carries. Joints that
            // shared a name would collapse into one entry.
            JointState& state = pose[command::NodeImpl::GetName(joint)];
            const std::string parent = command::JointImpl::GetParent(joint);
            state.parent = parent.empty() ? std::string() : command::NodeImpl::GetName(parent);
            // The local translation is stored relative to the centre, so the sum is the full
            // offset from the parent. With a unit scale of 0.01, an offset of 1.0 becomes 100.
            const maths::Real3 local
                = command::JointImpl::GetLocalTranslation(joint) + command::JointImpl::GetCenter(joint);
            state.translation = maths::Real3(local.x / unitScale, local.y / unitScale, local.z / unitScale);
            // Rotations have no length unit, so unlike the two vectors they are not divided.
            state.rotation = command::JointImpl::GetLocalRotation(joint).GetQuaternion();
            const maths::Real3 center = command::JointImpl::GetCenter(joint);
            state.center = maths::Real3(center.x / unitScale, center.y / unitScale, center.z / unitScale);
        }
        return pose;
    }

    // Takes the lock itself, so it is called with the mutex free. It writes the attribute
    // directly, which lets a test store a value that no export supports, such as 2.
    void SetFbxOption(const char* name, int value)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->SetAttributeValue<int>(command::SceneImpl::GetDefaultFbxOptionsSettings(), name, value);
    }

    // Writes the time node's attribute directly instead of going through a Scene command, so a
    // value such as a negative snapping reaches the exporter unchecked.
    void SetTime(const char* name, double value)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->SetAttributeValue<double>(command::SceneImpl::GetDefaultTime(), name, value);
    }

    // Success is recognised by the exact message, path included. The failure tests call
    // ExportAnimation themselves, because they check that it returns an empty string.
    bool Export(const std::string& path)
    {
        return command::Scene::ExportAnimation(path) == "Animation exported in " + path;
    }

    // The node id of the root joint, not its name; the files know it as "Hips".
    std::string m_Root;
    std::string m_Dir;
};

// The rest pose's global transform of a joint: its centre, then its rotation, under its parent's.
aiMatrix4x4 RestTransform(const Pose& pose, const std::string& name)
{
    // Recurses up the parent names until one is empty. The pose must therefore hold every
    // ancestor, since at() throws for a name that is not in the map.
    const JointState& state = pose.at(name);
    // Assimp's constructor takes w first. Passing x, y, z, w would compile and give a wrong
    // rotation.
    aiMatrix4x4 local(aiQuaternion(static_cast<ai_real>(state.rotation.w), static_cast<ai_real>(state.rotation.x),
        static_cast<ai_real>(state.rotation.y), static_cast<ai_real>(state.rotation.z))
                          .GetMatrix());
    // The translation sits in the fourth column, so a point is rotated first and then moved. The
    // centre is used rather than the animated translation, because node transforms are compared at
    // rest.
    local.a4 = static_cast<ai_real>(state.center.x);
    local.b4 = static_cast<ai_real>(state.center.y);
    local.c4 = static_cast<ai_real>(state.center.z);
    return state.parent.empty() ? local : RestTransform(pose, state.parent) * local;
}

// Hierarchy, names and rest pose as Assimp reads them back: every joint under its parent, where its centre and
// rotation put it (which fails when the rest rotation's order or unit is wrong).
void ExpectSkeleton(const aiScene* scene, const Pose& rest, const std::string& label)
{
    // Global transforms are compared, so an error in one joint also shows in all joints below it.
    // The checks take the translation column and the diagonal of the rotation part.
    for (const auto& [name, state] : rest) {
        const aiNode* node = scene->mRootNode->FindNode(name.c_str());
        ASSERT_NE(node, nullptr) << label << " " << name;
        // Holds for the root joint too: the importer's own root node lies above it. That node's
        // name is not part of the pose, hence the check for an empty parent below.
        ASSERT_NE(node->mParent, nullptr) << label << " " << name;
        if (!state.parent.empty()) {
            EXPECT_EQ(state.parent, node->mParent->mName.C_Str()) << label << " " << name;
        }
        const aiMatrix4x4 global = GlobalTransform(node);
        const aiMatrix4x4 expected = RestTransform(rest, name);
        EXPECT_NEAR(global.a4, expected.a4, kTolerance) << label << " " << name;
        EXPECT_NEAR(global.b4, expected.b4, kTolerance) << label << " " << name;
        EXPECT_NEAR(global.c4, expected.c4, kTolerance) << label << " " << name;
        EXPECT_NEAR(global.a1, expected.a1, kTolerance) << label << " " << name;
        EXPECT_NEAR(global.b2, expected.b2, kTolerance) << label << " " << name;
        EXPECT_NEAR(global.c3, expected.c3, kTolerance) << label << " " << name;
    }
}

// Key times in frames and values against the scene's own pose at each frame.
// Only the six-degrees-of-freedom hips carry translation keys, in either mode.
void ExpectKeys(const aiScene* scene, const std::map<double, Pose>& poses, const std::string& label)
{
    // The frame number is looked up directly as a key time. This works only while the exported
    // range starts at frame 0, because Assimp counts key times from the start of the range.
    ASSERT_GE(scene->mNumAnimations, 1U) << label;
    const aiAnimation* animation = scene->mAnimations[0];
    for (const auto& [frame, pose] : poses) {
        for (const auto& [name, state] : pose) {
            const aiNodeAnim* channel = ChannelOf(animation, name);
            ASSERT_NE(channel, nullptr) << label << " " << name;
            const aiQuatKey* rotation = KeyAt(channel->mRotationKeys, channel->mNumRotationKeys, frame);
            ASSERT_NE(rotation, nullptr) << label << " " << name << " at " << frame;
            // Evaluated rotations are compared instead of Euler angles, so a different but
            // equivalent set of angles still passes.
            EXPECT_LT(QuaternionDistance(state.rotation, rotation->mValue), kTolerance) << label << " " << name;
            if (state.parent.empty()) {
                const aiVectorKey* position = KeyAt(channel->mPositionKeys, channel->mNumPositionKeys, frame);
                ASSERT_NE(position, nullptr) << label << " " << name << " at " << frame;
                EXPECT_NEAR(position->mValue.x, state.translation.x, kTolerance) << label << " " << name;
                EXPECT_NEAR(position->mValue.y, state.translation.y, kTolerance) << label << " " << name;
                EXPECT_NEAR(position->mValue.z, state.translation.z, kTolerance) << label << " " << name;
            }
        }
    }
}

// The three poses are evaluated once and serve all five cases, since an export must not alter the
// animation. Each file is read by Assimp, by FbxObjectList and by the file information command,
// and after the loop by the import layer.
TEST_F(ExportFbxTest, RoundTripThroughAssimpAndOurReaderInEveryFormVersionAndMode)
{
    KeyThreePoses();
    SetTime("PlaybackEndFrame", 20.0);
    SetTime("EndFrame", 20.0);
    std::map<double, Pose> keyed;
    for (const double frame : { 0.0, 10.0, 20.0 }) {
        keyed[frame] = PoseAt(frame);
    }
    // Five of the eight combinations, chosen so that both modes meet both formats and both
    // versions.
    const ExportCase cases[] = {
        { 0, 0, 0, "ascii 7.4 curves" },
        { 1, 0, 0, "binary 7.4 curves" },
        { 0, 1, 0, "ascii 7.5 curves" },
        { 1, 1, 1, "binary 7.5 sampled" },
        { 0, 0, 1, "ascii 7.4 sampled" },
    };
    std::vector<std::pair<std::string, Pose>> exported;
    for (const ExportCase& c : cases) {
        SetFbxOption("FileFormat", c.fileFormat);
        SetFbxOption("FbxFileVersion", c.fileVersion);
        SetFbxOption("BakeMode", c.bakeMode);
        // The export takes its rest rotations from the frame the scene is showing, so the frame is
        // set again for each case and the expected pose is read at that same frame.
        command::Scene::SetCurrentFrame(20.0);
        const Pose rest = PoseAt(20.0);
        const std::string path = PathOf(std::string(c.label) + ".fbx");
        ASSERT_TRUE(Export(path)) << c.label;

        Assimp::Importer importer;
        // Flags of 0 ask for no post-processing, so nodes and keys stay as they were read. The
        // scene belongs to the importer and is valid only while the importer lives.
        const aiScene* scene = importer.ReadFile(path, 0);
        ASSERT_NE(scene, nullptr) << c.label << ": " << importer.GetErrorString();
        ExpectSkeleton(scene, rest, c.label);
        ExpectKeys(scene, keyed, c.label);

        platform::fbx::FbxObjectList list;
        std::string error;
        ASSERT_TRUE(list.ReadFile(path, error)) << c.label << ": " << error;
        EXPECT_EQ(list.GetFormat(),
            c.fileFormat == 1 ? platform::fbx::FbxFileFormat::Binary : platform::fbx::FbxFileFormat::Ascii);
        EXPECT_EQ(list.GetVersion(), c.fileVersion == 0 ? 7400 : 7500) << c.label;
        // One root and 16 limbs make up the 17 joints that the file information reports below.
        int roots = 0;
        int limbs = 0;
        for (const platform::fbx::FbxObject* model : list.GetModels()) {
            const platform::fbx::FbxObject* attribute = list.GetNodeAttribute(*model);
            ASSERT_NE(attribute, nullptr) << c.label << " " << model->name;
            roots += attribute->subclass == "Root" ? 1 : 0;
            limbs += attribute->subclass == "LimbNode" ? 1 : 0;
            ASSERT_NE(attribute->FindProperty("Size"), nullptr);
            EXPECT_DOUBLE_EQ(attribute->FindProperty("Size")->Real(), 270.424);
        }
        EXPECT_EQ(roots, 1) << c.label;
        EXPECT_EQ(limbs, 16) << c.label;
        // Metres: the scene's default unit scale of 1.
        ASSERT_NE(list.FindGlobalSetting("UnitScaleFactor"), nullptr);
        // FBX states this factor in centimetres per unit, so one metre is 100.
        EXPECT_DOUBLE_EQ(list.FindGlobalSetting("UnitScaleFactor")->Real(), 100.0) << c.label;

        const std::map<QString, QString> info = command::Scene::GetFBXFileInformations(QString::fromStdString(path));
        // Seven of the eight entries have fixed values. The eighth, CreationDate, changes with
        // every run, so it is only checked not to be "Unknown".
        const std::map<QString, QString> expected {
            { "CoordinateSystem", "Y-Up" },
            { "FBXVersion", c.fileVersion == 0 ? "7.4.0" : "7.5.0" },
            { "FileFormat", c.fileFormat == 1 ? "Binary" : "ASCII" },
            { "FrameRate", "24" },
            { "NbJoints", "17" },
            { "NbNodes", "18" },
            { "Unit", "Meters" },
        };
        for (const auto& [key, value] : expected) {
            // The count guards at(), which would throw on an absent key; this way the failure
            // shows "missing" and the other keys are still checked.
            EXPECT_EQ(info.count(key) ? info.at(key) : QString("missing"), value)
                << c.label << " " << key.toStdString();
        }
        EXPECT_EQ(info.size(), 8U);
        EXPECT_NE(info.at("CreationDate"), "Unknown");
        exported.emplace_back(path, rest);
    }

    // Our import layer brings each file back as the same skeleton: names, parents, centres and rotations.
    for (const auto& [path, rest] : exported) {
        // CreateNew discards the keyed scene that the exports above depend on, which is why the
        // imports wait in a loop of their own.
        command::Scene::CreateNew();
        ASSERT_EQ(command::Scene::ImportFile(path), "true") << path;
        // Frame 0 of the imported scene is compared with the pose at frame 20 that the file stored
        // as rest. The two match only if the node transforms pose the joints: at frame 0 the first
        // joint was keyed with a = 0.1, at frame 20 with 0.3.
        const Pose imported = PoseAt(0.0);
        ASSERT_EQ(imported.size(), rest.size()) << path;
        for (const auto& [name, state] : rest) {
            ASSERT_EQ(imported.count(name), 1U) << path << " " << name;
            const JointState& back = imported.at(name);
            EXPECT_EQ(back.parent, state.parent) << path << " " << name;
            EXPECT_NEAR(back.center.x, state.center.x, kTolerance) << path << " " << name;
            EXPECT_NEAR(back.center.y, state.center.y, kTolerance) << path << " " << name;
            EXPECT_NEAR(back.center.z, state.center.z, kTolerance) << path << " " << name;
            const aiQuaternion rotation(static_cast<ai_real>(back.rotation.w), static_cast<ai_real>(back.rotation.x),
                static_cast<ai_real>(back.rotation.y), static_cast<ai_real>(back.rotation.z));
            EXPECT_LT(QuaternionDistance(state.rotation, rotation), kTolerance) << path << " " << name;
        }
        // Taken only after PoseAt has returned, because PoseAt locks the same mutex.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        EXPECT_DOUBLE_EQ(command::SceneImpl::GetUnitSystemScale(), 1.0) << path;
    }
}

// The time mode by frame rate: a rate the format names keeps its keys' times, any other one is written as 24
// frames a second with one Warning, frame numbers unchanged.
TEST_F(ExportFbxTest, FrameRateSelectsTheTimeModeOrFallsBackTo24WithAWarning)
{
    KeyThreePoses();
    // fps is what the scene is set to; timeMode, rate and warnings are what the export should make
    // of it. Rates 15 and 24 share mode 11, since 15 falls back to 24, so only the warning tells
    // them apart.
    struct Case {
        double fps;
        int timeMode;
        double rate;
        int warnings;
    };
    const Case cases[] = { { 25.0, 10, 25.0, 0 }, { 15.0, 11, 24.0, 1 }, { 30.0, 6, 30.0, 0 }, { 24.0, 11, 24.0, 0 } };
    for (const Case& c : cases) {
        command::Scene::SetFPS(c.fps);
        // Clears the reports of the previous case, so the count below belongs to this export
        // alone. The same path is reused, so each later case also replaces an existing file.
        m_Bus->Clear();
        const std::string path = PathOf("rate.fbx");
        ASSERT_TRUE(Export(path)) << c.fps;
        EXPECT_EQ(m_Bus->CountReports("Current FPS is not FBX-Compliant."), c.warnings) << c.fps;
        platform::fbx::FbxObjectList list;
        std::string error;
        ASSERT_TRUE(list.ReadFile(path, error)) << error;
        ASSERT_NE(list.FindGlobalSetting("TimeMode"), nullptr);
        EXPECT_EQ(list.FindGlobalSetting("TimeMode")->Real(), c.timeMode) << c.fps;
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        ASSERT_EQ(scene->mNumAnimations, 1U);
        const aiNodeAnim* hips = ChannelOf(scene->mAnimations[0], "Hips");
        ASSERT_NE(hips, nullptr);
        // The frame-10 key lies at 10 frames of the written rate.
        ASSERT_NE(KeyAt(hips->mRotationKeys, hips->mNumRotationKeys, 10.0), nullptr) << c.fps;
        // With ticks equal to frames, frame 10 stays at tick 10 while its time in seconds follows
        // the written rate: 0.4 s at 25, and for a scene at 15 about 0.417 s at the written 24
        // instead of 0.667 s.
        EXPECT_NEAR(scene->mAnimations[0]->mTicksPerSecond, c.rate, 1e-6) << c.fps;
    }
}

TEST_F(ExportFbxTest, KeysOutsideTheRangeAreLeftOutButEveryKeyedJointKeepsSixCurves)
{
    KeyThreePoses();
    // Of the keys at 0, 10 and 20, only the one at 10 lies between 5 and 15.
    SetTime("PlaybackStartFrame", 5.0);
    SetTime("PlaybackEndFrame", 15.0);
    const std::string path = PathOf("range.fbx");
    ASSERT_TRUE(Export(path));
    platform::fbx::FbxObjectList list;
    std::string error;
    ASSERT_TRUE(list.ReadFile(path, error)) << error;
    int curves = 0;
    for (const platform::fbx::FbxObject& object : list.GetObjects()) {
        curves += object.className == "AnimationCurve" ? 1 : 0;
    }
    // 102 curves: dropping two keys out of three must not drop a curve.
    EXPECT_EQ(curves, 17 * 6);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    const aiNodeAnim* hips = ChannelOf(scene->mAnimations[0], "Hips");
    ASSERT_NE(hips, nullptr);
    // Assimp counts key times from the range's start: the frame-10 key alone, at 5.
    ASSERT_EQ(hips->mNumRotationKeys, 1U);
    EXPECT_NEAR(hips->mRotationKeys[0].mTime, 5.0, kTolerance);
}

// The sampled export steps by the snapping from the range's start to its end, gives the user's frame back and
// keys translation only where a joint can move.
TEST_F(ExportFbxTest, SampledExportStepsBySnappingAndKeepsTheUsersFrame)
{
    KeyThreePoses();
    // Samples fall at 0, 2.5, 5, 7.5 and 10, so both ends of the range are included and each
    // channel gets five keys.
    SetFbxOption("BakeMode", 1);
    SetTime("PlaybackEndFrame", 10.0);
    command::Scene::SetSnapping(2.5);
    // A frame inside the range, so an export that left the scene at its first or last sample would
    // be noticed.
    command::Scene::SetCurrentFrame(5.0);
    const std::string path = PathOf("sampled.fbx");
    ASSERT_TRUE(Export(path));
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        EXPECT_DOUBLE_EQ(command::SceneImpl::GetCurrentFrame(), 5.0);
    }
    platform::fbx::FbxObjectList list;
    std::string error;
    ASSERT_TRUE(list.ReadFile(path, error)) << error;
    int translationCurveNodes = 0;
    for (const platform::fbx::FbxConnection& link : list.GetConnections()) {
        // Counts the links made to a model's translation property; a joint without translation
        // keys has none.
        translationCurveNodes += link.property == "Lcl Translation" ? 1 : 0;
    }
    EXPECT_EQ(translationCurveNodes, 1); // the hips alone
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    const aiNodeAnim* knee = ChannelOf(scene->mAnimations[0], "LeftKnee");
    ASSERT_NE(knee, nullptr);
    ASSERT_EQ(knee->mNumRotationKeys, 5U);
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_NEAR(knee->mRotationKeys[i].mTime, 2.5 * i, kTolerance);
    }
}

// Every key of a sampled export, by joint: time, rotation and position, as Assimp reads them.
std::map<std::string, std::vector<double>> SampledKeys(const std::string& path)
{
    // The numbers are copied out because the importer, and the scene with it, is destroyed on
    // return.
    std::map<std::string, std::vector<double>> keys;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // here and an empty map is returned below.
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    if (scene == nullptr || scene->mNumAnimations == 0) {
        return keys;
    }
    const aiAnimation* animation = scene->mAnimations[0];
    for (unsigned c = 0; c < animation->mNumChannels; ++c) {
        const aiNodeAnim* channel = animation->mChannels[c];
        // One flat list per joint: five numbers for each rotation key, then four for each position
        // key. Two exports can be compared index by index only if their lists have equal lengths.
        std::vector<double>& values = keys[channel->mNodeName.C_Str()];
        for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) {
            const aiQuatKey& key = channel->mRotationKeys[k];
            values.insert(values.end(), { key.mTime, key.mValue.x, key.mValue.y, key.mValue.z, key.mValue.w });
        }
        for (unsigned k = 0; k < channel->mNumPositionKeys; ++k) {
            const aiVectorKey& key = channel->mPositionKeys[k];
            values.insert(values.end(), { key.mTime, key.mValue.x, key.mValue.y, key.mValue.z });
        }
    }
    return keys;
}

// The sample scene's legs are posed by the IK alone: what a sampled export keys at a frame is the frame's own
// pose, whichever frames were shown before.
TEST_F(ExportFbxTest, ASampledExportKeysTheSamePosesHoweverTheSceneWasScrubbed)
{
    // Reopens the sample scene from scratch each time, so nothing carries over from the other run.
    // It uses EXPECT because the lambda returns a value.
    const auto exportAfter = [this](const std::vector<double>& frames, const std::string& name) {
        command::Scene::CreateNew();
        EXPECT_EQ(command::Scene::OpenFile(std::string(VELK_SAMPLE_SCENE_DIR) + "/003_Qnvro.qnvr"), "true");
        m_Renderer->RenderUpdate();
        for (const double frame : frames) {
            command::Scene::SetCurrentFrame(frame);
            // Each frame is actually rendered, so any state the IK keeps between evaluations gets
            // its chance to build up before the export.
            m_Renderer->RenderUpdate();
        }
        // Set after opening, since the options live in the scene and OpenFile brings in another
        // one.
        SetFbxOption("BakeMode", 1);
        const std::string path = PathOf(name);
        EXPECT_TRUE(Export(path)) << name;
        return SampledKeys(path);
    };
    const auto forwards = exportAfter({ 10.0, 30.0, 50.0, 77.0 }, "forwards.fbx");
    // Differs from the first run in order, in repeated visits and in the last frame shown, 23
    // instead of 77.
    const auto backwards = exportAfter({ 94.0, 77.0, 1.0, 77.0, 1.0, 23.0 }, "backwards.fbx");
    // Rules out a pass on two empty maps, which is what SampledKeys returns for unreadable files.
    ASSERT_GE(forwards.size(), 20U);
    ASSERT_EQ(forwards.size(), backwards.size());
    int differing = 0;
    for (const auto& [joint, values] : forwards) {
        const auto other = backwards.find(joint);
        ASSERT_NE(other, backwards.end()) << joint;
        // A single rotation key gives exactly five numbers, so a joint that has only that fails
        // here.
        ASSERT_GT(values.size(), 5U) << joint;
        ASSERT_EQ(values.size(), other->second.size()) << joint;
        double largest = 0.0;
        for (std::size_t k = 0; k < values.size(); ++k) {
            largest = std::max(largest, std::fabs(values[k] - other->second[k]));
        }
        differing += largest > 0.0 ? 1 : 0;
        // Compared with zero, not kTolerance: the same frame must give the same numbers whatever
        // was shown before.
        EXPECT_EQ(largest, 0.0) << joint;
    }
    EXPECT_EQ(differing, 0) << "joints whose keys differ";
}

// A step a stored scene may carry that the setter refuses: every frame is sampled, with one Warning.
TEST_F(ExportFbxTest, AnInvalidSnappingSamplesEveryFrameWithOneWarning)
{
    KeyThreePoses();
    SetFbxOption("BakeMode", 1);
    SetTime("PlaybackEndFrame", 4.0);
    // Zero would never advance, -1 would step backwards, and NaN fails every ordered comparison.
    // 0.001 is positive but still refused; taken as it is, it would give 4001 samples over this
    // range.
    for (const double snapping : { 0.0, -1.0, 0.001, std::nan("") }) {
        SetTime("Snapping", snapping);
        m_Bus->Clear();
        const std::string path = PathOf("step.fbx");
        ASSERT_TRUE(Export(path)) << snapping;
        EXPECT_EQ(m_Bus->CountReports("cannot step the export"), 1) << snapping;
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        const aiNodeAnim* hips = ChannelOf(scene->mAnimations[0], "Hips");
        ASSERT_NE(hips, nullptr);
        // Whole frames 0 to 4, the end included.
        EXPECT_EQ(hips->mNumRotationKeys, 5U) << snapping;
    }
}

// A choice the option setters take but no export has: an Error that names it, and no file.
TEST_F(ExportFbxTest, AThirdExportChoiceIsRefusedByName)
{
    // Each option in turn is set to 2, a value the attribute stores but the export does not
    // support.
    for (const char* option : { "FileFormat", "BakeMode", "FramesRangeMode" }) {
        SetFbxOption(option, 2);
        m_Bus->Clear();
        const std::string path = PathOf("refused.fbx");
        EXPECT_EQ(command::Scene::ExportAnimation(path), "") << option;
        EXPECT_EQ(m_Bus->CountReports(std::string("Cannot export: ") + option + " 2"), 1) << option;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path))) << option;
        // Restored so that the next pass is refused because of its own option, not this one.
        SetFbxOption(option, 0);
    }
}

// A file that cannot be written is an Error with nothing left behind, and an older file stays whole.
TEST_F(ExportFbxTest, AFailedWriteIsAnErrorAndLeavesNothingBehind)
{
    // The export must neither create the folder nor leave part of a file in it.
    const std::string missingFolder = PathOf("no such folder/take.fbx");
    EXPECT_EQ(command::Scene::ExportAnimation(missingFolder), "");
    EXPECT_EQ(m_Bus->CountReports("take.fbx cannot be written"), 1);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(PathOf("no such folder"))));

    // A folder in the file's place cannot be replaced by it.
    const std::string folder = PathOf("folder.fbx");
    // The inner folder makes "folder.fbx" a directory with content, and its survival is checked
    // below.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "/inside")));
    EXPECT_EQ(command::Scene::ExportAnimation(folder), "");
    EXPECT_EQ(m_Bus->CountReports("folder.fbx cannot be written"), 1);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder + "/inside")).isDir());
    // Hidden entries are listed too, so a leftover temporary file with a dotted name would be
    // counted. The filter skips folders, so "folder.fbx" itself is not.
    EXPECT_EQ(QDir(QString::fromStdString(m_Dir)).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(ExportFbxTest, NonAsciiPathsAreWrittenAndRead)
{
    KeyThreePoses();
    // The name mixes an umlaut with Japanese characters, so no single Western code page can hold
    // it. The path travels as UTF-8 bytes in a std::string and is decoded with fromUtf8 for Qt.
    const std::string path = PathOf("Präsentation ジョイント.fbx");
    ASSERT_TRUE(Export(path));
    EXPECT_TRUE(QFileInfo::exists(QString::fromUtf8(path.c_str())));
    const std::map<QString, QString> info = command::Scene::GetFBXFileInformations(QString::fromUtf8(path.c_str()));
    EXPECT_EQ(info.size(), 8U);
}

// The file declares the unit its numbers are in: metres divided by the scene's unit scale.
TEST_F(ExportFbxTest, TranslationsAreDividedByTheUnitScaleAndTheFileSaysWhichUnit)
{
    // unitScale is stored in the scene, and divisor is what the export should really divide by.
    // They differ only for 0.0, which is treated as 1. unitScaleFactor is 100 times the divisor:
    // 0.01 gives 1, a file in centimetres.
    struct Case {
        double unitScale;
        double divisor;
        double unitScaleFactor;
        const char* unit;
    };
    const Case cases[] = { { 1.0, 1.0, 100.0, "Meters" }, { 0.01, 0.01, 1.0, "Centimeters" },
        { 100.0, 100.0, 10000.0, "Custom unit" }, { 0.0, 1.0, 100.0, "Meters" } };
    for (const Case& c : cases) {
        {
            // The block ends the lock before PoseAt, which takes it again.
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            m_Graph->SetAttributeValue<double>(
                command::SceneImpl::GetDefaultSceneSettings(), "UnitSystemScale", c.unitScale);
        }
        // Also moves the scene to frame 0, so the export below sees the pose that is expected
        // here.
        const Pose rest = PoseAt(0.0, c.divisor);
        const std::string path = PathOf("unit.fbx");
        ASSERT_TRUE(Export(path)) << c.unitScale;
        platform::fbx::FbxObjectList list;
        std::string error;
        ASSERT_TRUE(list.ReadFile(path, error)) << error;
        EXPECT_DOUBLE_EQ(list.FindGlobalSetting("UnitScaleFactor")->Real(), c.unitScaleFactor) << c.unitScale;
        for (const platform::fbx::FbxObject* model : list.GetModels()) {
            const platform::fbx::FbxProperty* translation = model->FindProperty("Lcl Translation");
            ASSERT_NE(translation, nullptr);
            // Index 1 is the y component. The bound can be far tighter than kTolerance because the
            // value is read as a double, without passing through Assimp.
            EXPECT_NEAR(translation->Real(1), rest.at(model->name).translation.y, 1e-9) << c.unitScale << model->name;
        }
        EXPECT_EQ(command::Scene::GetFBXFileInformations(QString::fromStdString(path)).at("Unit"), c.unit);
    }
}

// Files that are no FBX scene give no information, with the console and log lines.
TEST_F(ExportFbxTest, FileInformationOfAnUnreadableFileIsEmpty)
{
    QFile empty(QString::fromStdString(PathOf("empty.fbx")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile text(QString::fromStdString(PathOf("text.fbx")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some words\n");
    text.close();
    KeyThreePoses();
    // Binary, so that cutting the file in half below leaves a valid beginning with the rest of its
    // records gone.
    SetFbxOption("FileFormat", 1);
    ASSERT_TRUE(Export(PathOf("whole.fbx")));
    QFile whole(QString::fromStdString(PathOf("whole.fbx")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    QFile truncated(QString::fromStdString(PathOf("truncated.fbx")));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    truncated.write(bytes.left(bytes.size() / 2));
    truncated.close();
    // "missing.fbx" is never created; the other three exist but hold no complete scene.
    for (const char* name : { "missing.fbx", "empty.fbx", "text.fbx", "truncated.fbx" }) {
        EXPECT_TRUE(command::Scene::GetFBXFileInformations(QString::fromStdString(PathOf(name))).empty()) << name;
    }
}

// COLLADA and OBJ files through the import layer: no FBX version, date or frame rate of their own.
TEST_F(ExportFbxTest, FileInformationOfColladaAndObjFiles)
{
    // The OBJ text is a single triangle that states no unit or axis. The COLLADA text is a chain
    // of two joints that declares 0.01 metres per unit and Z up, which the last two checks expect
    // back.
    const std::pair<const char*, const char*> files[] = {
        { "triangle.obj", "o Triangle\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n" },
        { "chain.dae",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
            "<asset><unit name=\"centimeter\" meter=\"0.01\"/><up_axis>Z_UP</up_axis></asset>\n"
            "<library_visual_scenes><visual_scene id=\"Scene\" name=\"Scene\">\n"
            "<node id=\"Hips\" name=\"Hips\" type=\"JOINT\"><node id=\"Spine\" name=\"Spine\" type=\"JOINT\"/></node>\n"
            "</visual_scene></library_visual_scenes>\n"
            "<scene><instance_visual_scene url=\"#Scene\"/></scene>\n</COLLADA>\n" },
    };
    for (const auto& [name, text] : files) {
        QFile file(QString::fromStdString(PathOf(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        const std::map<QString, QString> info = command::Scene::GetFBXFileInformations(file.fileName());
        // All eight entries are present even where the format has no such data; those read
        // "Unknown".
        ASSERT_EQ(info.size(), 8U) << name;
        EXPECT_EQ(info.at("FileFormat"), "ASCII") << name;
        EXPECT_EQ(info.at("FBXVersion"), "Unknown") << name;
        EXPECT_EQ(info.at("CreationDate"), "Unknown") << name;
    }
    const std::map<QString, QString> collada
        = command::Scene::GetFBXFileInformations(QString::fromStdString(PathOf("chain.dae")));
    EXPECT_EQ(collada.at("Unit"), "Centimeters");
    EXPECT_EQ(collada.at("CoordinateSystem"), "Z-Up");
}

// Code 4 puts its value in rotation y and code 0 in translation x. Set adds to the key rather than
// replacing it: the time becomes 5, the flag of the new part is raised, and type stays at the 4
// given on construction.
TEST(AnimKeyTest, AKeyHoldsOneComponentPerCodeAndKeepsItsFirstCode)
{
    importexport::AnimKey key(3.0, 4, 90.0);
    EXPECT_EQ(key.rotation, maths::Real3(0.0, 90.0, 0.0));
    EXPECT_EQ(key.translation, maths::Real3(0.0, 0.0, 0.0));
    EXPECT_TRUE(key.hasRotation);
    EXPECT_FALSE(key.hasTranslation);
    EXPECT_EQ(key.type, 4);
    key.Set(5.0, 0, 1.5);
    EXPECT_EQ(key.translation, maths::Real3(1.5, 0.0, 0.0));
    EXPECT_TRUE(key.hasTranslation);
    EXPECT_EQ(key.type, 4);
    EXPECT_DOUBLE_EQ(key.time, 5.0);
}

// The capture has to exist before the key is built, because the constructor itself reports the
// fatal message. Code 6 then sets neither flag, so the key carries no component.
TEST(AnimKeyTest, AnUnknownCodeIsABrokenInvariant)
{
    test::FatalCapture capture;
    importexport::AnimKey key(0.0, 6, 1.0);
    ASSERT_EQ(test::FatalCapture::Messages().size(), 1U);
    EXPECT_NE(test::FatalCapture::Messages().front().find("Wrong AnimkeyType"), std::string::npos);
    EXPECT_FALSE(key.hasRotation);
    EXPECT_FALSE(key.hasTranslation);
}

} // namespace

} // namespace velk
