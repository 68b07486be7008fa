// The renderer's copies of the scene on the command layer's two imported characters: render objects made and
// freed through deletion, undo, redo, new scenes and reopened files, the framing of the joints, and meshes that
// cannot be drawn.

#include "SettledTextures.h"

#include "command/CheckedMutex.h"
#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "maths/AABBox.h"
#include "maths/MathsConstants.h"
#include "maths/Matrix4x4.h"
#include "ovra/Library.h"
#include "ovra/ovra.h"
#include "renderer/JointClass.h"
#include "renderer/OVRARenderer.h"
#include "renderer/RendererState.h"
#include "renderer/ShapeInstance.h"
#include "renderer/ViewportClass.h"
#include "scene/Mesh.h"
#include "scene/NodeType.h"
#include "scene/sketch/Stroke.h"
#include "scenegraph/SGValueTypes.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/GlTestContext.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velk::test {

namespace {

namespace T = scene::NodeTypes;
using renderer::OVRARenderer;

// A snapshot of how many objects the ovra library holds. Two equal snapshots mean that nothing was
// left behind on balance; one object freed and another made in between cancel out, so the tests
// also ask for single uuids.
struct OvraCounts {
    std::size_t meshes, polylines, textures;
    bool operator==(const OvraCounts& o) const
    {
        return meshes == o.meshes && polylines == o.polylines && textures == o.textures;
    }
};

// Lets a failed EXPECT_EQ on two snapshots print the three numbers by name.
std::ostream& operator<<(std::ostream& out, const OvraCounts& c)
{
    return out << "meshes " << c.meshes << ", polylines " << c.polylines << ", textures " << c.textures;
}

// Reads the sizes of the library's own tables, so the renderer's own objects count as well as
// those of the scene. A number means something only against an earlier snapshot such as
// m_StartCounts.
OvraCounts CountOvraObjects()
{
    const ovra::Library& L = ovra::library();
    return { L.meshes.size(), L.polylines.size(), L.textures.size() };
}

// The real renderer, started on the test context, installed behind the command layer with the two characters
// queued as the first frame queues them.
class RenderObjectsTest : public CharacterSceneHarness {
protected:
    // Kept apart from SetUp so that a derived fixture can choose its own first update. The nodes
    // are only queued here; their render objects come with a later UpdateRenderer. A failed ASSERT
    // returns from this function alone, so each caller has to look at HasFatalFailure before it
    // goes on.
    void StartRendererWithTheSceneQueued()
    {
        CharacterSceneHarness::SetUp();
        {
            // The views at the size of the test's context: a whole frame at the camera's own size costs the
            // software rasteriser seconds, and nothing here looks at the pixels.
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            const std::string camera = command::SceneImpl::GetDefaultCamera();
            m_Graph->SetAttributeValue(camera, "Width", static_cast<unsigned>(GlTestContext::kWidth));
            m_Graph->SetAttributeValue(camera, "Height", static_cast<unsigned>(GlTestContext::kHeight));
        }
        // OpenGL calls act on the context current on the calling thread, so the context comes
        // before Init. When this fails m_Ovra is still null, which is why TearDown tests the
        // pointer.
        ASSERT_TRUE(GlTestContext::make_current()) << GlTestContext::error();
        m_Ovra = std::make_unique<OVRARenderer>(QStringLiteral(VELK_APP_DIR));
        m_Ovra->Init(GlTestContext::kWidth, GlTestContext::kHeight);
        ASSERT_TRUE(m_Ovra->IsOvraReady());
        command::CommandImpl::SetRenderer(m_Ovra.get());
        m_Ovra->AddPendings(m_Graph->GetAllNodeUuids());
    }

    void SetUp() override
    {
        StartRendererWithTheSceneQueued();
        // Without this return, Update would call through a null m_Ovra after a failed start.
        if (HasFatalFailure())
            return;
        Update();
        // The characters have neither meshes nor lines: what exists now is the renderer's own (the views were
        // laid out by the first update).
        m_StartCounts = CountOvraObjects();
    }

    // Cleanup runs first, under the scene mutex and with the renderer still whole. The object
    // itself is destroyed only after the base class has torn down, because the command layer was
    // handed its raw pointer.
    void TearDown() override
    {
        if (m_Ovra) {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Ovra->Cleanup();
        }
        CharacterSceneHarness::TearDown();
        m_Ovra.reset();
    }

    // One full update. The graph is marked as changed first, since an update of an unchanged graph
    // stops before the camera step. The function takes the scene mutex itself, so the tests close
    // their own lock scopes before they call it.
    void Update()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetChanged(true);
        m_Ovra->UpdateRenderer();
    }

    std::string Joint(const std::string& name) const { return m_Graph->GetNodeUuidByName(T::Joint, name); }

    // A small skinned mesh over two joints of the first character, its bind pose read from a DeltaPose node as
    // an import makes it; the uuid. Queued for the renderer as a creation command queues it.
    std::string AddSkinnedMesh(const std::vector<unsigned>& faces, float secondJoint = 1.0f)
    {
        // Held over the creation of both nodes and their queueing, so that a concurrent user of
        // the mutex cannot see a mesh whose attributes are half set.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::string pose = m_Graph->CreateNode(T::DeltaPose, "skinPose");
        m_Graph->SetAttributeValue(pose, "JointNames", std::vector<std::string> { "Hips", "Spine" });
        // One matrix for each of the two joint names above; the two lists go together by index.
        m_Graph->SetAttributeValue(pose, "Froms", std::vector<maths::Matrix4x4>(2));
        const std::string mesh = m_Graph->CreateNode(T::Mesh, "skin");
        // Four vertices of four floats each, the corners of a unit square. The faces 0, 1, 2 and
        // 2, 1, 3 cover it, and the highest valid index is 3.
        const std::vector<float> positions = { 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1 };
        std::vector<scene::Mesh::WeightsInfos> weights;
        // Each vertex hangs half on joint 0 and half on secondJoint, both being positions in
        // JointNames, given as floats. With two names the valid positions are 0 and 1, so passing
        // 2 makes a mesh that names a joint it does not have.
        for (int v = 0; v < 4; ++v)
            weights.emplace_back(v, std::vector<float> { 0.5f, 0.5f }, std::vector<float> { 0.0f, secondJoint });
        m_Graph->SetAttributeValue(mesh, "Positions", positions);
        m_Graph->SetAttributeValue(mesh, "Normals", std::vector<float>(16, 0.0f));
        m_Graph->SetAttributeValue(mesh, "FacesIndices", std::vector<unsigned int>(faces.begin(), faces.end()));
        m_Graph->SetAttributeValue(mesh, "WeightsInfos", weights);
        // The mesh refers to its pose by uuid through this attribute, so the pose node has to
        // exist before this line.
        m_Graph->SetAttributeValue(mesh, "Strings", std::vector<std::string> { pose });
        m_Graph->CommitDiff();
        m_Ovra->AddPendings({ pose, mesh });
        return mesh;
    }

    std::unique_ptr<OVRARenderer> m_Ovra;
    // Taken by SetUp after the first update. A fixture that replaces SetUp without taking it
    // leaves the zeros.
    OvraCounts m_StartCounts {};
};

// 0 means the node is not in the renderer, 1 that it is there once; 2 would mean that a node was
// made again without its old object being freed.
std::size_t CountOf(const OVRARenderer& renderer, const std::string& uuid)
{
    return renderer.GetSceneRenderObjectCount(uuid);
}

// Takes four kinds of node through delete, undo, redo and undo, with an update after each step so
// that the renderer follows the graph. Both the node's own count and the total are checked, since
// a leftover or a lost object of another node shows only in the total.
TEST_F(RenderObjectsTest, DeleteUndoRedoLeaveExactlyTheRenderObjectsOfTheScene)
{
    const std::string light = command::Scene::CreateLight("lamp").second;
    const std::string mesh = AddSkinnedMesh({ 0, 1, 2, 2, 1, 3 });
    // The new group's uuid is not taken from CreateSelectionGroup; it is found as the one group
    // that was not in this list. If none was added, group stays empty and the ASSERT on the uuid
    // stops the test.
    const std::vector<std::string> groupsBefore = m_Graph->GetNodesOfType(T::SelectionGroup);
    command::Scene::SelectByUuid(Joint("B_LeftWrist"), true, false);
    command::Scene::CreateSelectionGroup();
    std::string group;
    for (const std::string& uuid : m_Graph->GetNodesOfType(T::SelectionGroup))
        if (std::find(groupsBefore.begin(), groupsBefore.end(), uuid) == groupsBefore.end())
            group = uuid;
    command::Scene::DeselectAll();
    Update();
    const std::string pose = m_Graph->GetNodeUuidByName(T::StaticPose, "defaultPose");
    const struct {
        const char* what;
        std::string uuid;
    } cases[] = { { "light", light }, { "skinned mesh", mesh }, { "selection group", group }, { "ghost pose", pose } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.uuid.empty());
        ASSERT_EQ(CountOf(*m_Ovra, c.uuid), 1u);
        // Measured anew for each case. It can serve as the target of both undos because the node
        // is present at this point.
        const std::size_t total = m_Ovra->GetSceneRenderObjectCount();

        command::Scene::DeleteNode(c.uuid);
        Update();
        EXPECT_EQ(CountOf(*m_Ovra, c.uuid), 0u) << "a deleted node is no longer drawn nor picked";
        // Only a drop is asked for, not a drop of exactly one; the exact comparison is made after
        // the undo, when the total must be back.
        EXPECT_LT(m_Ovra->GetSceneRenderObjectCount(), total);

        ASSERT_TRUE(command::Scene::Undo());
        Update();
        EXPECT_EQ(CountOf(*m_Ovra, c.uuid), 1u);
        EXPECT_EQ(m_Ovra->GetSceneRenderObjectCount(), total);

        ASSERT_TRUE(command::Scene::Redo());
        Update();
        EXPECT_EQ(CountOf(*m_Ovra, c.uuid), 0u);
        // Besides checking for a double, this undo puts the node back, so the next case starts
        // with the whole scene.
        ASSERT_TRUE(command::Scene::Undo());
        Update();
        EXPECT_EQ(CountOf(*m_Ovra, c.uuid), 1u) << "undo after redo draws it once, not twice";
        EXPECT_EQ(m_Ovra->GetSceneRenderObjectCount(), total);
    }
}

// RemoveResource acts on the renderer alone and the graph keeps its node. That is why the wrist
// can be made again from the graph's list of uuids at the end.
TEST_F(RenderObjectsTest, ARemovedJointLeavesTheSkeletonAndAQueuedAgainNodeIsNotMadeTwice)
{
    const std::string wrist = Joint("B_LeftWrist");
    const std::size_t joints = m_Ovra->GetJoints().size();
    ASSERT_EQ(joints, m_Graph->GetNodesOfType(T::Joint).size());
    m_Ovra->RemoveResource(wrist);
    // The second call finds the same uuid already asked for; the joint count below must fall by
    // one, not by two.
    m_Ovra->RemoveResource(wrist);
    Update();
    EXPECT_EQ(m_Ovra->GetJoints().size(), joints - 1);
    EXPECT_EQ(CountOf(*m_Ovra, wrist), 0u);

    const std::size_t total = m_Ovra->GetSceneRenderObjectCount();
    // Queues the whole scene although all but the wrist already have render objects. A node made
    // twice would push the total past the one extra object expected.
    m_Ovra->AddPendings(m_Graph->GetAllNodeUuids());
    Update();
    EXPECT_EQ(m_Ovra->GetSceneRenderObjectCount(), total + 1) << "only the wrist is new";
    EXPECT_EQ(CountOf(*m_Ovra, wrist), 1u);
}

// The debug switch (Trigger4) makes the joint update hand every joint's world frame to the gizmo pass, which
// draws axes on them; switched off, the next update hands none.
TEST_F(RenderObjectsTest, TheDebugSwitchGivesTheGizmoPassEveryJointFrame)
{
    ASSERT_FALSE(m_Ovra->IsDebugFlagSet());
    EXPECT_TRUE(m_Ovra->GetJointDebugFrames().empty());
    m_Ovra->Trigger4();
    Update();
    const std::vector<renderer::JointClass*>& joints = m_Ovra->GetJoints();
    const std::vector<maths::Matrix4x4>& frames = m_Ovra->GetJointDebugFrames();
    // Fatal on a mismatch, because the loop below uses one index for both vectors: frame i must
    // belong to joint i.
    ASSERT_EQ(frames.size(), joints.size());
    for (std::size_t i = 0; i < joints.size(); ++i)
        EXPECT_EQ(frames[i].GetTranslation(), joints[i]->m_WorldMatrix.GetTranslation()) << joints[i]->m_Uuid;
    command::Command::RenderGL(0); // a whole frame draws the axes
    m_Ovra->Trigger4();
    Update();
    EXPECT_FALSE(m_Ovra->IsDebugFlagSet());
    EXPECT_TRUE(m_Ovra->GetJointDebugFrames().empty());
}

// Follows the ovra counts through load, new scene, reopen and new scene again. The first new scene
// is compared with the renderer's own objects, the second with the first, so that anything a
// reopened file leaves behind shows up as a difference.
TEST_F(RenderObjectsTest, NewSceneAndReopenReleaseEveryOvraObjectOfTheOldScene)
{
    const std::string file = MakeTempDir("renderer-reopen") + "/two.qnvr";
    command::Scene::CreateLight("lamp");
    AddSkinnedMesh({ 0, 1, 2, 2, 1, 3 });
    const std::string annotation = command::Scene::CreateNewAnnotation();
    ASSERT_FALSE(annotation.empty());
    Update();
    {
        // Two 3D strokes and a line node, whose ovra polylines a new scene used to leave behind.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scene::Stroke stroke;
        stroke.AddLine(scene::Line(maths::Real3(0, 0, 0), maths::Real3(1, 0, 0)));
        stroke.AddLine(scene::Line(maths::Real3(1, 0, 0), maths::Real3(1, 1, 0)));
        m_Graph->SetAttributeValue(
            annotation, "Strokes3D", std::vector<scenegraph::StringStrokePair> { { "first", stroke } });
        // The stroke has to be in the graph's Strokes3D before this call, which passes only the
        // annotation's uuid and the stroke's name.
        m_Ovra->AddStroke3D(annotation, "first");
        m_Ovra->AddStroke3D(annotation, "first");
        const std::string line = m_Graph->CreateNode(T::Line, "line");
        m_Ovra->AddPendings({ line });
    }
    Update();
    // Taken after the update that makes the queued line node, so that its polyline is in the count
    // of three below.
    const OvraCounts loaded = CountOvraObjects();
    const std::size_t objects = m_Ovra->GetSceneRenderObjectCount();
    EXPECT_GT(loaded.meshes, m_StartCounts.meshes);
    EXPECT_EQ(loaded.polylines, m_StartCounts.polylines + 3);
    ASSERT_FALSE(command::Scene::Save(file).empty());

    command::Scene::CreateNew();
    Update();
    // Not assumed to be zero, as a new scene may have nodes of its own that are drawn. The number
    // serves as the baseline for the second new scene.
    const std::size_t emptyScene = m_Ovra->GetSceneRenderObjectCount();
    EXPECT_LT(emptyScene, objects);
    EXPECT_TRUE(m_Ovra->GetJoints().empty());
    EXPECT_TRUE(m_Ovra->GetGhostPoses().empty());
    EXPECT_TRUE(m_Ovra->State().skinnedMeshes.empty());
    const OvraCounts cleared = CountOvraObjects();
    EXPECT_EQ(cleared.meshes, m_StartCounts.meshes);
    EXPECT_EQ(cleared.polylines, m_StartCounts.polylines);
    EXPECT_EQ(cleared.textures, m_StartCounts.textures) << "the default texture stays, nothing else was loaded";

    ASSERT_EQ(command::Scene::OpenFile(file), "true");
    Update();
    EXPECT_EQ(m_Ovra->GetJoints().size(), m_Graph->GetNodesOfType(T::Joint).size());
    EXPECT_EQ(m_Ovra->State().skinnedMeshes.size(), 1u);
    // Only the meshes are held against the first load here; the polylines are not compared after
    // reopening.
    EXPECT_EQ(CountOvraObjects().meshes, loaded.meshes);

    command::Scene::CreateNew();
    Update();
    EXPECT_EQ(m_Ovra->GetSceneRenderObjectCount(), emptyScene);
    EXPECT_EQ(CountOvraObjects(), cleared);
}

TEST_F(RenderObjectsTest, FramingEnclosesEveryJointOrOnlyTheSelectedOnes)
{
    const std::string camera = command::SceneImpl::GetDefaultCamera();
    // Frames the joints and reads back where the camera went. The order matters: the first update
    // brings the selection into the renderer, FrameJoints only queues the framing, and the second
    // UpdateRenderer carries it out and writes the camera's attributes. The inner scope frees the
    // mutex before it is locked again for reading.
    const auto frameAndReadLookAt = [&] {
        Update(); // counts the selected joints
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Ovra->FrameJoints(camera);
            m_Ovra->UpdateRenderer(); // a queued framing runs even on an unchanged graph
        }
        maths::Real3 lookAt, position;
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->GetAttributeValue(camera, "LookAt", lookAt);
        m_Graph->GetAttributeValue(camera, "Position", position);
        return std::make_pair(lookAt, position);
    };
    const auto jointPosition = [&](const std::string& uuid) {
        maths::Matrix4x4 world;
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->GetAttributeValue(uuid, "WorldTransform", world);
        return world.GetTranslation();
    };

    // The expected box is built from the graph's world transforms, independently of the renderer's
    // own joint copies.
    maths::AABBox all;
    for (const std::string& joint : m_Graph->GetNodesOfType(T::Joint))
        all.Extend(jointPosition(joint));
    const auto [centre, eye] = frameAndReadLookAt();
    EXPECT_NEAR((centre - all.GetCenter()).Length(), 0.0, 1e-9);
    // The eye stands R / tan(h) from the centre, h half the view's field of view.
    const double half = m_Ovra->GetViewports().front()->m_FieldOfView * 0.5 * maths::Pi / 180.0;
    const double radius = all.GetSize().Length();
    // The distance has a lower limit of 1, so that a box without extent does not put the eye on
    // the point it looks at.
    EXPECT_NEAR((eye - centre).Length(), std::max(radius / std::tan(half), 1.0), 1e-4);
    ASSERT_EQ(m_Ovra->GetFrameObjects().size(), 1u);

    const std::string hand = Joint("B_LeftWrist");
    // With one joint selected the box shrinks to a point: the radius is 0, 0 / tan(h) is 0, and
    // the lower limit gives the distance of 1 expected below.
    command::Scene::SelectByUuid(hand, true, false);
    const auto [selected, selectedEye] = frameAndReadLookAt();
    EXPECT_NEAR((selected - jointPosition(hand)).Length(), 0.0, 1e-9);
    EXPECT_NEAR((selectedEye - selected).Length(), 1.0, 1e-9) << "one point: the joints' display size";
}

TEST_F(RenderObjectsTest, MaterialTextureUsagesOneToFiveFillSlotsZeroToFour)
{
    const std::string folder = MakeTempDir("renderer-textures");
    std::vector<std::string> paths;
    // Six copies of one image under different names, so that every path can be looked up as a
    // texture of its own although the pixels are the same.
    for (int i = 0; i < 6; ++i) {
        paths.push_back(folder + "/map" + std::to_string(i) + ".png");
        std::filesystem::copy_file(std::string(VELK_APP_DIR) + "/Assets/Engine/Black2x2.png", paths.back());
    }
    const std::string mesh = AddSkinnedMesh({ 0, 1, 2 });
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::string material = m_Graph->CreateNode(T::Material, "painted");
        m_Graph->SetAttributeValue(material, "Textures", paths);
        // Parallel to the paths: path i has usage i of this list, and usage u goes to slot u - 1.
        // Path 0 with usage 5 lands in slot 4, path 1 with usage 1 in slot 0. Path 5 has usage 0
        // and gets no slot.
        m_Graph->SetAttributeValue(material, "TexturesUsage", std::vector<int> { 5, 1, 4, 2, 3, 0 });
        m_Graph->SetAttributeValue(mesh, "Material", material);
    }
    // One update may not be enough for the textures, so updates are repeated until they have
    // settled; the slots are read only after that.
    UpdateUntilTexturesSettled(*m_Ovra, [this] { Update(); });
    ASSERT_EQ(m_Ovra->State().skinnedMeshes.size(), 1u);
    const std::array<int, 5>& textures = m_Ovra->State().skinnedMeshes.front().m_Textures;
    // The usage list turned round, giving the path for each slot: slot 0 wants usage 1, which is
    // path 1; slot 1 wants usage 2, which is path 3; slot 4 wants usage 5, which is path 0.
    const std::array<std::size_t, 5> fromPath = { 1, 3, 4, 2, 0 };
    for (std::size_t slot = 0; slot < 5; ++slot) {
        // Checked apart from the comparison below, which would also hold if the slot and the
        // lookup were both 0.
        EXPECT_GT(textures[slot], 0) << "slot " << slot;
        EXPECT_EQ(textures[slot], m_Ovra->GetSceneTextures().TextureOf(paths[fromPath[slot]])) << "slot " << slot;
    }
}

TEST_F(RenderObjectsTest, AMeshThatNamesMissingVerticesOrJointsIsNotUploadedAndReportedOnce)
{
    // Each row breaks one rule only: the first has a face index of 4 where 3 is the last vertex,
    // the second a joint 2 where 1 is the last joint. The reason text shows that the mesh was
    // refused for that rule.
    const struct {
        const char* what;
        std::vector<unsigned> faces;
        float secondJoint;
        const char* reason;
    } cases[] = { { "face past the vertices", { 0, 1, 4 }, 1.0f, "past its 4 vertices" },
        { "weight past the joints", { 0, 1, 2 }, 2.0f, "names joint 2 of its 2 joints" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t meshes = CountOvraObjects().meshes;
        // Capturing starts before the mesh is made and ends after the second request, so both
        // chances to report fall into the same text.
        testing::internal::CaptureStdout();
        const std::string mesh = AddSkinnedMesh(c.faces, c.secondJoint);
        Update();
        m_Ovra->AddPendings({ mesh }); // asked again: not reported again
        Update();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(CountOf(*m_Ovra, mesh), 0u);
        EXPECT_EQ(CountOvraObjects().meshes, meshes);
        std::size_t reports = 0;
        // Counts the occurrences of the reason; the search goes on one character after the last
        // hit, and npos ends it.
        for (std::size_t at = out.find(c.reason); at != std::string::npos; at = out.find(c.reason, at + 1))
            ++reports;
        EXPECT_EQ(reports, 1u) << out;
    }
}

TEST_F(RenderObjectsTest, ASceneWithoutCurveViewSettingsLogsOneErrorAndKeepsDrawing)
{
    FatalCapture fatal;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        // Deleted straight from the graph, without a command, so the renderer meets a scene that
        // lacks the node on its next update.
        m_Graph->DeleteNode(command::SceneImpl::GetDefaultAnimCurvesViewSettings());
    }
    const QString log = command::gLogger.GetLogFilePath();
    // The log may already hold text from earlier, so its length is noted and only what is written
    // after it is read.
    const qint64 mark = QFile(log).size();
    const int updates = m_Ovra->GetUpdateCount();
    Update();
    Update();
    EXPECT_TRUE(FatalCapture::Messages().empty());
    // Both updates have to be counted as run; together with the single log entry this shows that
    // the second one met the same lack without reporting it again.
    EXPECT_EQ(m_Ovra->GetUpdateCount(), updates + 2);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    file.seek(mark);
    EXPECT_EQ(QString::fromUtf8(file.readAll()).count(QStringLiteral("no curve-view settings")), 1);
}

// Empty uuids from the graph are reported and skipped: nothing is made or removed, and the frames go on.
TEST_F(RenderObjectsTest, EmptyUuidsAreSkippedAndTheFramesGoOn)
{
    FatalCapture fatal;
    const std::size_t objects = m_Ovra->GetSceneRenderObjectCount();
    const int updates = m_Ovra->GetUpdateCount();
    m_Ovra->AddPendings({ std::string() });
    m_Ovra->RemoveResource(std::string());
    m_Ovra->RemoveResources({ std::string(), std::string() });
    Update();
    command::Command::RenderGL(0);
    EXPECT_TRUE(FatalCapture::Messages().empty());
    EXPECT_EQ(m_Ovra->GetSceneRenderObjectCount(), objects);
    // Asks for more updates, not for exactly one more, because RenderGL may update the renderer
    // too.
    EXPECT_GT(m_Ovra->GetUpdateCount(), updates);
}

// The command layer's commands on this thread while a render thread updates and draws through the real render
// entry, as the window does; the ThreadSanitizer build runs it to check the renderer lock and the scene mutex.
TEST_F(RenderObjectsTest, CommandsRunWhileTheRenderThreadDraws)
{
    // A GL context can be current on only one thread at a time, so this thread gives it up before
    // the render thread takes it.
    GlTestContext::release();
    std::atomic<bool> stop { false };
    std::atomic<int> frames { 0 };
    // Until the join below, the test uses no ASSERT on this thread: an early return would destroy
    // a joinable std::thread, which ends the whole process through std::terminate.
    std::thread renderThread([&] {
        if (!GlTestContext::make_current()) {
            // Also releases waitFrames, which would otherwise wait for frames that never come.
            stop = true;
            return;
        }
        while (!stop) {
            command::Command::RenderGL(0);
            ++frames;
        }
        GlTestContext::release();
    });
    // Waits for that many more finished frames. A frame may be under way when the wait begins, so
    // the first one counted may have started before the last command; with a count of 2 at least
    // one frame has both begun and ended after it.
    const auto waitFrames = [&](int count) {
        const int target = frames + count;
        while (frames < target && renderThread.joinable() && !stop)
            std::this_thread::yield();
    };

    const std::string wrist = Joint("B_LeftWrist");
    for (int round = 0; round < 3; ++round) {
        const std::string light = command::Scene::CreateLight("lamp").second;
        command::Scene::SelectByUuid(wrist, true, false);
        command::Scene::RendererFrameJoints();
        command::Scene::SetManipulating(true);
        command::Scene::RendererTrigger2();
        command::Scene::SetManipulating(false);
        int translation = 0, rotation = 0, scale = 0;
        m_Ovra->GetManipulationMode(0.0, 0.0, translation, rotation, scale);
        EXPECT_EQ(translation, 7);
        // The width goes 320, 321, 322 over the rounds, so each round asks for a size different
        // from the one before.
        command::Command::ResizeView(0, 130, 320 + round, 240);
        waitFrames(2);
        command::Scene::DeleteNode(light);
        command::Scene::Undo();
        command::Scene::DeselectAll();
        waitFrames(2);
    }
    command::Scene::CreateNew();
    // Gives the render thread a full frame with the new scene before it is stopped; the check for
    // an empty joint list at the end depends on it.
    waitFrames(2);
    stop = true;
    renderThread.join();
    // The render thread has released the context and ended, so it can be taken back here, where
    // TearDown will clean up the renderer.
    ASSERT_TRUE(GlTestContext::make_current());
    // Three rounds of two waits for 2 frames make 12, and the last wait makes 14. If the render
    // thread got no context, the count stays 0 and the test fails here.
    EXPECT_GT(frames.load(), 10);
    EXPECT_TRUE(m_Ovra->GetJoints().empty()) << "the new scene reached the renderer";
}

// The window may draw before the first update has laid out the views (a file opened at start holds the update
// back): every view is still without a camera, whose matrices are all zeros.
class RendererBeforeTheFirstLayout : public RenderObjectsTest {
protected:
    // Leaves out RenderObjectsTest::SetUp on purpose: its Update marks the graph as changed, which
    // would lay out the views and take away the state these tests need.
    void SetUp() override
    {
        StartRendererWithTheSceneQueued();
        if (HasFatalFailure())
            return;
        // An unchanged scene: the update makes the queued joints and stops before the camera step lays out the
        // views.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetChanged(false);
        m_Ovra->UpdateRenderer();
    }
};

TEST_F(RendererBeforeTheFirstLayout, BonesAndPicksInvertNoEmptyCameraAndGiveFiniteValues)
{
    // The text counted on standard output as the sign that a matrix with determinant 0 was
    // inverted.
    static const std::string kSingular = "Determinant is 0";
    ASSERT_FALSE(m_Ovra->GetJoints().empty());
    renderer::ViewportClass* main = m_Ovra->GetViewports().front();
    ASSERT_EQ(main->m_PerspectiveCamera, 0) << "the views are already laid out";
    // Turns the joints' display on, so that the frames below have bones to draw.
    m_Ovra->State().displayFlags.joints = true;

    // Each caller on its own: the frames' bone passes, then the unprojection and a pick through it.
    const auto printedBy = [](const std::function<void()>& call) {
        testing::internal::CaptureStdout();
        call();
        const std::string printed = testing::internal::GetCapturedStdout();
        std::size_t count = 0;
        for (std::size_t at = printed.find(kSingular); at != std::string::npos; at = printed.find(kSingular, at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(printedBy([this] {
        m_Ovra->Render(); // the first frame: every view, many times over
        m_Ovra->Render();
    }),
        0u);
    maths::Real3 points[2];
    EXPECT_EQ(printedBy([&] {
        points[0] = main->UnprojectFromPixels(maths::Vec2(0.0, 0.0), -1.0, true);
        points[1] = main->UnprojectFromPixels(maths::Vec2(0.0, 0.0), 1.0, true);
        m_Ovra->Pick(0.0, 0.0, T::Joint, 5.0);
    }),
        0u);
    // A division by a zero determinant would show up here as infinity or NaN, even if nothing had
    // been printed.
    for (const maths::Real3& p : points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            << p.x << ", " << p.y << ", " << p.z;

    // The first update lays the views out; from then on the same calls draw and unproject through real cameras.
    Update();
    ASSERT_GT(main->m_PerspectiveCamera, 0);
    // Both points come from the same middle pixel and differ only in depth, -1 and 1, the two ends
    // of OpenGL's normalised depth range. Views with real cameras must therefore give two points
    // well apart.
    maths::Real3 near, far;
    EXPECT_EQ(printedBy([&] {
        m_Ovra->Render();
        near = main->UnprojectFromPixels(maths::Vec2(main->m_Width / 2.0, main->m_Height / 2.0), -1.0, true);
        far = main->UnprojectFromPixels(maths::Vec2(main->m_Width / 2.0, main->m_Height / 2.0), 1.0, true);
    }),
        0u);
    EXPECT_GT((far - near).Length(), 1.0) << "a real ray through the middle of the view";
}

} // namespace

} // namespace velk::test
