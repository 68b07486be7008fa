// The update steps that copy lines, effectors, selection groups, planes, annotations, polylines and the sketch
// stroke into the real renderer's objects and icon lists, on the command layer's scene.

#include "InstalledRenderer.h"
#include "RendererFixture.h"
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"
#include "maths/QuatExpMap.h"
#include "ovra/Library.h"
#include "ovra/engine/Polyline.h"
#include "renderer/AncurveClass.h"
#include "renderer/BoneRecords.h"
#include "renderer/CurveViewOverlay.h"
#include "renderer/OVRARenderer.h"
#include "renderer/OverlayShapes.h"
#include "renderer/RendererPolylines.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/ViewportClass.h"
#include "scene/NodeType.h"
#include "scene/Polyline.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/GlTestContext.h"

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace velk::test {

namespace {

namespace T = scene::NodeTypes;
using renderer::OVRARenderer;

// Points are row vectors here: the last row holds the translation, so a node with this as its
// parent transform has its local origin moved to (x, y, z).
maths::Matrix4x4 Translation(double x, double y, double z)
{
    maths::Matrix4x4 m;
    m.SetTranslation(maths::Real3(x, y, z));
    return m;
}

// The points lie one unit apart on the x axis, so Points(3) has them at x = 0, 1 and 2. The tests
// that use it compare only the number of points, which makes the count the part that matters.
scene::Polyline Points(int count)
{
    std::vector<scene::Point> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(maths::Real3(i, 0.0, 0.0), scene::Color(1.0, 0.0, 0.0, 1.0));
    return scene::Polyline("Points", points, 2.0);
}

// The cast gives null when the id names an object that is not a wide line. The callers dereference
// the result at once, so they must pass an id that the renderer has already filled in.
const ovra::engine::WideLine* WideLine(int id)
{
    return dynamic_cast<const ovra::engine::WideLine*>(ovra::library().polylines.find(id));
}

// The real renderer on the test context behind the command layer's default scene.
class OverlayStepsTest : public InstalledRendererTest {
protected:
    void SetUp() override
    {
        InstalledRendererTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function. Without this test the
        // next line would go on with a renderer that may never have been made.
        if (HasFatalFailure())
            return;
        // The default scene is queued and brought over first, so that a later Update in a test has
        // only the test's own nodes to add.
        m_Ovra->AddPendings(m_Graph->GetAllNodeUuids());
        Update();
    }

    // A node made and queued for the renderer as the creation commands do.
    std::string Create(int type, const std::string& name)
    {
        // One lock spans both steps, so an update cannot run between the creation and the
        // queueing. The renderer has no object for the node until the next Update, which takes
        // this same mutex; the caller must not hold it.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::string uuid = m_Graph->CreateNode(type, name);
        m_Ovra->AddPendings({ uuid });
        return uuid;
    }

    template <typename V> void Set(const std::string& uuid, const char* name, const V& value)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        // ASSERT needs a function returning void, and on failure it leaves only Set: the calling
        // test runs on with the attribute unset. The attribute's name is added to the message to
        // tell the calls apart.
        ASSERT_TRUE(m_Graph->SetAttributeValue(uuid, name, value)) << name;
    }
};

TEST_F(OverlayStepsTest, ALineNodeIsDrawnWhereItsWorldTransformPutsIt)
{
    const std::string line = Create(T::Line, "Line");
    Set(line, "A", maths::Real3(0, 0, 0));
    Set(line, "B", maths::Real3(1, 0, 0));
    Set(line, "ColorA", scene::Color(1, 0, 0, 1));
    Set(line, "ParentTransform", Translation(0, 2, 0));
    Update();
    auto* polyline
        = dynamic_cast<ovra::engine::Polyline*>(ovra::library().polylines.find(m_Ovra->GetLinePolyline(line)));
    ASSERT_NE(polyline, nullptr);
    const float* p = polyline->positions();
    // Two vertices of four floats, x, y, z and w = 1. The ends (0, 0, 0) and (1, 0, 0) are raised
    // by the parent's translation of 2 in y, which gives (0, 2, 0) and (1, 2, 0).
    const float expected[8] = { 0, 2, 0, 1, 1, 2, 0, 1 };
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(p[i], expected[i]) << i;
    // Only red and green of the first vertex are compared, as the test sets no colour for the end
    // B.
    EXPECT_FLOAT_EQ(polyline->colors()[0], 1.0f);
    EXPECT_FLOAT_EQ(polyline->colors()[1], 0.0f);
}

TEST_F(OverlayStepsTest, IconsOfEffectorsSelectionGroupsAndPlanes)
{
    const std::string hidden = Create(T::NumIKEffector, "Hidden");
    const std::string pinned = Create(T::NumIKEffector, "Pinned");
    const std::string group = Create(T::SelectionGroup, "Group");
    const std::string plane = Create(T::Plane, "Plane");
    Set(hidden, "Visible", false);
    Set(pinned, "PinningMode", scene::PinningMode::T);
    Set(pinned, "ParentTransform", Translation(0, 1, 0));
    Set(group, "Visible", false);
    Set(plane, "Center", maths::Real3(1, 2, 3));
    Set(plane, "Normal", maths::Real3(0, 0, 1));
    Update();
    // Taken after Update has returned and let go of the scene mutex. The icons hold pointers to
    // their world matrices and objects, so the lock is kept until the last expectation has read
    // through them.
    const auto lock = m_Ovra->LockRenderer();
    // The hidden effector keeps its object but gets no icon; a hidden group still does.
    EXPECT_EQ(m_Ovra->GetEffectors().size(), 2u);
    ASSERT_EQ(m_Ovra->GetEffectorIcons().size(), 1u);
    // The icon's kind is the pinning mode as a number. Expecting T here also shows that the one
    // icon left is the pinned effector's and not the hidden one's.
    EXPECT_EQ(m_Ovra->GetEffectorIcons()[0].kind, static_cast<int>(scene::PinningMode::T));
    EXPECT_EQ(m_Ovra->GetEffectorIcons()[0].world->GetTranslation(), maths::Real3(0, 1, 0));
    const auto& groups = m_Ovra->GetSelectionGroupIcons();
    // Counted by uuid rather than by the size of the list, so that other groups in the scene
    // cannot change the result.
    EXPECT_EQ(
        std::count_if(groups.begin(), groups.end(), [&](const auto& icon) { return icon.object->m_Uuid == group; }), 1);
    ASSERT_EQ(m_Ovra->GetPlaneIcons().size(), 1u);
    EXPECT_EQ(m_Ovra->GetPlaneIcons()[0].world->GetTranslation(), maths::Real3(1, 2, 3));
    // Row 1 is the up axis of the icon's matrix. The plane's normal (0, 0, 1) must land there, as
    // FacingTransform lays a normal on the up axis.
    EXPECT_EQ(m_Ovra->GetPlaneIcons()[0].world->GetRow(1), maths::Real3(0, 0, 1));
}

TEST_F(OverlayStepsTest, AnnotationStrokesFollowTheAnnotationAndTakeItsColour)
{
    const std::string annotation = command::Scene::CreateNewAnnotation();
    // The second segment starts at (30, 20), where the first one ends. The two therefore join into
    // one stroke of three points, which is how the loop below recognises it.
    command::Scene::AddStroke(annotation, { { 10, 10, 30, 20 }, { 30, 20, 50, 10 } });
    Set(annotation, "Color", scene::Color(0, 1, 0, 1));
    Update();
    // Read before the renderer's lock: the update takes the scene's lock first, and so does everything else.
    scene::Color shown;
    {
        std::lock_guard<command::CheckedMutex> sceneLock(command::gSceneMutex);
        // The expected colour is read back from the scene instead of being taken as the green set
        // above, since the colour shown need not equal the stored one.
        m_Graph->GetAttributeValue(annotation, "CurrentColor", shown);
    }
    const auto lock = m_Ovra->LockRenderer();
    ASSERT_EQ(m_Ovra->GetAnnotations().size(), 1u);
    const renderer::AnnotationClass& object = m_Ovra->GetAnnotations()[0];
    EXPECT_TRUE(object.m_InScene);
    // Recoloured with the annotation's colour as it is shown.
    const ovra::Library& L = ovra::library();
    int strokes = 0;
    for (const auto& entry : L.polylines) {
        auto* polyline = dynamic_cast<ovra::engine::Polyline*>(entry.get());
        // Polylines of other objects share this library. The stroke is the one with 3 vertices:
        // (10, 10), (30, 20) and (50, 10).
        if (polyline == nullptr || polyline->num_vertices() != 3)
            continue;
        ++strokes;
        EXPECT_FLOAT_EQ(polyline->colors()[1], static_cast<float>(shown.GetG()));
    }
    // Guards the loop above, which would pass without comparing a colour if no stroke had been
    // found.
    EXPECT_EQ(strokes, 1);
}

TEST_F(OverlayStepsTest, APolylineOverTheLimitStaysEmptyAndTheNextOnesKeepTheirPoints)
{
    const std::string first = Create(T::Polyline, "First");
    const std::string second = Create(T::Polyline, "Second");
    Set(first, "Polyline", Points(3));
    Set(second, "Polyline", Points(2));
    Update();
    // Looks the object up afresh at each call, so it sees the state after the latest update. A
    // uuid without an object gives 99, which no expectation uses, so a missing polyline fails the
    // test instead of passing as empty.
    const auto points = [this](const std::string& uuid) {
        for (const renderer::PolylineClass& line : m_Ovra->GetPolylines())
            if (line.m_Uuid == uuid)
                return WideLine(line.m_WideLineId)->num_points();
        return std::size_t(99);
    };
    EXPECT_EQ(points(first), 3u);
    EXPECT_EQ(points(second), 2u);

    // One point over the limit of 10000, the smallest count that is refused.
    Set(first, "Polyline", Points(10001));
    Set(second, "Polyline", Points(4));
    // The second round shows that the refusal is not a one-off: the message comes again and the
    // counts stay as they were.
    for (int frame = 0; frame < 2; ++frame) {
        // Capturing starts anew in each round and ends with GetCapturedStdout, so a message
        // printed in the first round cannot satisfy the second.
        testing::internal::CaptureStdout();
        Update();
        EXPECT_NE(testing::internal::GetCapturedStdout().find(
                      "Number of vertices in polyline is exceeding the limit authorized: 10001/10000"),
            std::string::npos);
        EXPECT_EQ(points(first), 0u);
        // Second was given 4 points but still shows the 2 of the earlier update: the refused
        // polyline also keeps the one made after it from being refreshed.
        EXPECT_EQ(points(second), 2u);
    }
}

TEST_F(OverlayStepsTest, ASketchInProgressIsCopiedEvenWhenTheSceneDidNotChange)
{
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        command::SketchImpl::GetState().sketchPolyline = Points(3);
        m_Ovra->SetSketching(true);
        // This is why the update is called directly: the Update helper marks the graph as changed,
        // and then the copy would prove nothing about an unchanged scene.
        m_Graph->SetChanged(false);
        m_Ovra->UpdateRenderer();
        // The sketch state is shared and outlives this test, so it is emptied again. It also means
        // that the 3 points counted below can only come from the renderer's own copy.
        command::SketchImpl::GetState().sketchPolyline = scene::Polyline();
        m_Ovra->SetSketching(false);
    }
    EXPECT_EQ(m_Ovra->State().sketchPolyline.m_PointCount, 3u);
    EXPECT_EQ(WideLine(m_Ovra->State().sketchLine)->num_points(), 3u);
}

// The small character keyed on its spine, queued for the renderer as an import queues it; the spine's uuid.
class CharacterFrameTest : public OverlayStepsTest {
protected:
    // Finds the imported nodes by comparing the graph's uuids before and after the import, then
    // queues just those. The default scene was already queued by SetUp.
    std::string AddKeyedCharacter()
    {
        std::vector<std::string> before = m_Graph->GetAllNodeUuids();
        ImportCharacter();
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        std::vector<std::string> imported;
        for (const std::string& uuid : m_Graph->GetAllNodeUuids())
            if (std::find(before.begin(), before.end(), uuid) == before.end())
                imported.push_back(uuid);
        m_Ovra->AddPendings(imported);
        // The keying commands queue the curves they make themselves.
        const std::string spine = m_Graph->GetNodeUuidByName(T::Joint, "Spine");
        // x and z stay at 0.1 and 0.2 at each key and only y moves, through 0, 0.3 and -0.2. The
        // curve tests further down compute their pixels and the framed range from these numbers,
        // so a change here must be carried over to them.
        for (const auto& [frame, y] : { std::pair { 0.0, 0.0 }, std::pair { 10.0, 0.3 }, std::pair { 20.0, -0.2 } })
            command::AnimLayerImpl::AddTKey(spine, "LocalTranslation", frame, maths::Real3(0.1, y, 0.2));
        return spine;
    }

    // The update, then the bone pass and the curve view of the main view as its frame draws them (the whole
    // frame would first warm every view up a hundred times).
    void Frame()
    {
        // Update takes the scene mutex and releases it before the renderer's lock is taken below,
        // so the two are not held together here. This Frame hides the one of InstalledRendererTest
        // for the tests of this class.
        Update();
        const auto lock = m_Ovra->LockRenderer();
        renderer::ViewportClass* view = m_Ovra->GetViewports().front();
        m_Ovra->RenderBones(view->m_PerspectiveCamera, view, nullptr);
        m_Ovra->RenderAncurves(0, 0, view);
    }
};

TEST_F(CharacterFrameTest, AFrameDrawsAShapeForEveryJointAndTheBonesBetweenThem)
{
    AddKeyedCharacter();
    Frame();
    const auto lock = m_Ovra->LockRenderer();
    // Read under the same lock as the records, so both describe one state of the scene.
    const std::size_t joints = m_Ovra->GetJoints().size();
    ASSERT_GT(joints, 5u);
    std::size_t shapes = 0, bones = 0;
    for (const renderer::BoneRecord& record : m_Ovra->GetBoneRecords()) {
        const bool bone = record.kind == renderer::BoneRecord::kClipSpaceBone
            || record.kind == renderer::BoneRecord::kWorldSpaceBone;
        (bone ? bones : shapes)++;
        // Nothing is selected or hovered: the plain joint colour, faded towards grey along the view.
        const float t = (m_Ovra->State().palette[0][1] - record.colour[1])
            / (m_Ovra->State().palette[0][1] - m_Ovra->State().palette[6][1]);
        // The fade t was solved from the green channel alone, so green agrees by construction and
        // the other channels carry the check. If green ran from 0.8 to 0.4 and the record had 0.6,
        // t would be 0.5, and red, blue and alpha would have to lie halfway between their two
        // palette entries as well.
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(
                record.colour[c], m_Ovra->State().palette[0][c] * (1 - t) + m_Ovra->State().palette[6][c] * t, 1e-5);
    }
    EXPECT_EQ(shapes, joints);
    EXPECT_GT(bones, 0u);
    // A bone joins a joint to its parent, so a tree of joints has fewer bones than joints: six
    // joints have at most five.
    EXPECT_LT(bones, joints);
}

// A colour framebuffer of the main view's size, bound while it lives, read back as RGBA rows.
class ViewFramebuffer {
public:
    // Needs a current context. The binding found here is kept for the destructor, and the new
    // framebuffer is left bound, so whatever is drawn next goes into it. It has no depth
    // attachment: overlaps are settled by the order of drawing alone.
    ViewFramebuffer(int width, int height)
        : m_Width(width)
        , m_Height(height)
    {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_Previous);
        glGenRenderbuffers(1, &m_Colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Colour);
    }
    ~ViewFramebuffer()
    {
        // The earlier binding comes back before the deletion. Deleting a framebuffer that is still
        // bound would leave binding 0, which need not be the one that was there before.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_Previous));
        glDeleteFramebuffers(1, &m_Framebuffer);
        glDeleteRenderbuffers(1, &m_Colour);
    }
    bool Complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
    void Clear() const
    {
        // Blue 0.2 is stored as 0.2 × 255 = 51 in eight bits. Compare knows the background by that
        // value, so the two must change together.
        glClearColor(0.0f, 0.0f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    std::vector<unsigned char> Read() const
    {
        // Four bytes a pixel make each row a multiple of four, so the default pack alignment adds
        // no padding. The first row is the bottom one, as OpenGL counts rows upwards, and the
        // framebuffer must still be bound.
        std::vector<unsigned char> rgba(static_cast<std::size_t>(4 * m_Width * m_Height));
        glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

private:
    int m_Width;
    int m_Height;
    GLint m_Previous = 0;
    GLuint m_Colour = 0;
    GLuint m_Framebuffer = 0;
};

// Pixels of a that differ from the background, and those of them that differ from b by more than one step.
std::pair<int, int> Compare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int drawn = 0, different = 0;
    // Steps through whole pixels of a and reads b at the same index, so b must be at least as
    // large.
    for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
        const bool background = a[i] == 0 && a[i + 1] == 0 && a[i + 2] == 51;
        drawn += background ? 0 : 1;
        // Alpha is left out. This also runs where a shows the background, so a pixel drawn only in
        // b counts as different while adding nothing to the drawn count.
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 1) {
                ++different;
                // Leaves after the first differing channel, so a pixel counts once even if all
                // three differ.
                break;
            }
    }
    return { drawn, different };
}

// The bone pass draws all its records in one batch placed on the CPU: it must cover the pixels, in the colours,
// that drawing each record on its own through the bone program covers. Seen from the front, and from beside the
// left arm, whose forearm then passes behind the camera and is drawn in world space.
TEST_F(CharacterFrameTest, TheBatchedBonePassDrawsWhatOneDrawPerRecordWithTheBoneProgramDraws)
{
    AddKeyedCharacter();
    // A selected arm: other shapes and colours.
    command::Scene::SelectByUuid(m_Graph->GetNodeUuidByName(T::Joint, "LeftElbow"), true, false);
    const struct {
        maths::Real3 position, lookAt;
    } cameras[] = { { { 0.4, 1.0, 2.2 }, { 0.0, 0.9, 0.0 } }, { { 0.36, 1.5, 0.1 }, { -1.0, 1.45, 0.0 } } };
    std::array<int, 3> kinds { 0, 0, 0 }; // clip-space bones, world-space bones, joint shapes
    for (const auto& camera : cameras) {
        {
            // The scope ends before Update below, which locks the same mutex itself.
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            const std::string node = command::SceneImpl::GetDefaultCamera();
            m_Graph->SetAttributeValue(node, "Position", camera.position);
            m_Graph->SetAttributeValue(node, "LookAt", camera.lookAt);
        }
        Update();
        const auto lock = m_Ovra->LockRenderer();
        renderer::ViewportClass* view = m_Ovra->GetViewports().front();
        ViewFramebuffer framebuffer(static_cast<int>(view->m_Width), static_cast<int>(view->m_Height));
        ASSERT_TRUE(framebuffer.Complete());
        // Without the depth test a later draw covers an earlier one, so both images depend on the
        // same back-to-front order.
        ovra::renderer_depth_test(false);
        ovra::camera_bind(view->m_PerspectiveCamera);

        framebuffer.Clear();
        // Drawn first, since the comparison below replays the records read from the renderer after
        // this pass.
        m_Ovra->RenderBones(view->m_PerspectiveCamera, view, nullptr);
        const std::vector<unsigned char> batched = framebuffer.Read();

        // The same records in the pass's order, one draw each with the bone program's placement modes.
        std::vector<renderer::BoneIcon> icons;
        // The icons point at the records and their matrices instead of copying them, so the list
        // of records must stay as it is until the loop below has drawn them. The lock held since
        // the update sees to that.
        for (const renderer::BoneRecord& record : m_Ovra->GetBoneRecords())
            icons.push_back(
                { nullptr, &record.matrix, record.kind == renderer::BoneRecord::kClipSpaceBone ? 5 : 0, &record });
        renderer::BoneRecordBuilder::SortBackToFront(icons, view->GetCameraPosition());
        // From a record's kind to the index of its mesh in GetEngineMeshes; kinds 2 and 3 share
        // index 0. The lookup uses at(), which throws for a kind not listed, so a new kind stops
        // the test instead of drawing a wrong mesh.
        const std::map<int, int> meshSlots { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 3, 0 }, { 4, 10 }, { 5, 11 }, { 6, 12 },
            { 7, 13 }, { 10, 14 }, { 11, 15 } };
        const int program = m_Ovra->State().programs.Id(renderer::Program::BonesShader);
        m_Ovra->State().programs.Bind(program);
        float noParameter[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        // Wipes the batched image, which has already been read, so that both drawings start from
        // the same background.
        framebuffer.Clear();
        for (const renderer::BoneIcon& icon : icons) {
            const renderer::BoneRecord& r = *icon.record;
            const int mesh = m_Ovra->GetEngineMeshes()[static_cast<std::size_t>(meshSlots.at(r.kind))];
            // Takes the record's eye point into the mesh's own space by a row vector times the
            // inverse matrix. InverseRigid is a true inverse only for a rotation with a
            // translation, so the record's matrix must carry no scale.
            const maths::Real3 eye = maths::Real3(r.eye[0], r.eye[1], r.eye[2]) * r.matrix.InverseRigid();
            const auto& c = r.colour;
            ovra::gpu_program_set_uniform_4f(program, "materialDiffuse", c[0], c[1], c[2], c[3]);
            ovra::gpu_program_set_uniform_4f(program, "ModelPos", float(eye.x), float(eye.y), float(eye.z), 1.0f);
            ovra::gpu_program_set_uniform_4fv(program, "FragParam", noParameter, 1);
            // Indexes both the tallies and the modes: 0 for a clip-space bone, 1 for a world-space
            // bone, 2 for a joint shape. The mode values are not in rising order: a world-space
            // bone takes 0.3 and a joint shape 0.2.
            const int kind = r.kind == renderer::BoneRecord::kClipSpaceBone
                ? 0
                : (r.kind == renderer::BoneRecord::kWorldSpaceBone ? 1 : 2);
            ++kinds[static_cast<std::size_t>(kind)];
            const float modes[3] = { 0.1f, 0.3f, 0.2f };
            ovra::gpu_program_set_uniform_4f(
                program, "VertParam00", modes[kind], 0.0f, 0.0f, static_cast<float>(m_Ovra->GetJointShapeSize()));
            std::array<float, 16> transform = r.matrix.ToFloatArray();
            ovra::object_set_transform(mesh, transform.data());
            ovra::object_render(mesh);
        }
        const std::vector<unsigned char> oneByOne = framebuffer.Read();
        // The reference goes in first, so drawn counts its pixels and the limit below is a share
        // of what should be there.
        const auto [drawn, different] = Compare(oneByOne, batched);
        EXPECT_GT(drawn, 200);
        // One pixel in 200 may differ, in whole numbers: 1000 drawn pixels allow 5. The check
        // above wants more than 200 drawn, so an empty picture cannot pass as a match.
        EXPECT_LE(different, drawn / 200) << "of " << drawn << " drawn pixels";
    }
    // The tallies run over both cameras together, so they show that each way of placing a record
    // was really compared.
    EXPECT_GT(kinds[0], 5) << "clip-space bones";
    EXPECT_GT(kinds[1], 0) << "world-space bones";
    EXPECT_GT(kinds[2], 5) << "joint shapes";
}

TEST_F(CharacterFrameTest, TheCurveViewShowsTheSelectedNodesCurvesWithTheirKeys)
{
    const std::string spine = AddKeyedCharacter();
    command::Scene::SelectByUuid(spine, true, false);
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetAttributeValue(command::SceneImpl::GetDefaultSceneSettings(), "SceneMode", 1);
    }
    Frame();
    Frame();
    const auto lock = m_Ovra->LockRenderer();
    int keyed = 0;
    for (const renderer::AncurveClass* curve : m_Ovra->GetAncurves()) {
        if (!curve->m_Shown)
            continue;
        EXPECT_FALSE(curve->m_Samples.empty());
        // A lower bound for each curve on its own: the polyline must hold its samples and at least
        // one point more, and may hold the points of other curves besides.
        EXPECT_GE(m_Ovra->State().ancurvePolylines[0].m_PointCount, curve->m_Samples.size() + 1);
        // The three keys at frames 0, 10 and 20 single out the translation curve that
        // AddKeyedCharacter made.
        if (curve->IsTranslation() && curve->m_Keys.size() == 3)
            ++keyed;
    }
    EXPECT_EQ(keyed, 1);
    EXPECT_NE(m_Ovra->State().ancurvePolylines[0].m_WideLineId, 0);
}

// The keyed spine selected in the curve view.
class CurveKeysTest : public CharacterFrameTest {
protected:
    void SetUp() override
    {
        CharacterFrameTest::SetUp();
        m_Spine = AddKeyedCharacter();
        command::Scene::SelectByUuid(m_Spine, true, false);
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Graph->SetAttributeValue(command::SceneImpl::GetDefaultSceneSettings(), "SceneMode", 1);
        }
        Frame();
        Frame();
        {
            // As after the first drawn frame: only the main view takes clicks.
            const auto lock = m_Ovra->LockRenderer();
            // Starts at 1 because the front view is the main one, which Pixel and the tests
            // measure in.
            for (std::size_t i = 1; i < m_Ovra->GetViewports().size(); ++i)
                m_Ovra->GetViewports()[i]->m_Disabled = true;
        }
        // If several curves have this type the last one wins; if none has, m_Curve stays empty.
        for (const std::string& curve : command::Node::GetAnimCurves(m_Spine))
            if (command::Node::GetType(curve) == "TAnimCurve")
                m_Curve = curve;
    }

    std::string Key(double frame)
    {
        // Locks for itself, so it is called only where the scene mutex is not held. The tests that
        // already hold it ask AnimLayerImpl for the key directly.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return command::AnimLayerImpl::GetKey(m_Curve, frame);
    }

    // The window pixel of a key's value in the main view, as the curve view draws it.
    maths::Vec2 Pixel(double frame, double value)
    {
        // Takes the renderer's lock, so the tests work out their pixels before taking that lock
        // for themselves. The settings are those of the last update: after changing the range of
        // the view a Frame must come first.
        const auto lock = m_Ovra->LockRenderer();
        const renderer::ViewportClass& main = *m_Ovra->GetViewports().front();
        const renderer::CurveViewSettings& s = m_Ovra->State().curveViewOverlay.settings;
        const renderer::CurveViewMapping view(main.m_Width, main.m_Height, s.scale, s.offset, s.start, s.end);
        // The mapping measures from the centre of the view. Time runs to the right and is added,
        // while values run upwards and window rows downwards, so the value's part is subtracted.
        return { main.m_X + 0.5 * main.m_Width + view.TimeToX(frame),
            main.m_Y + 0.5 * main.m_Height - view.ValueToY(value) };
    }

    double CurveSetting(const char* name)
    {
        // Reads the scene graph and not the renderer's copy, so a value that FrameKeys has just
        // written is seen without another update.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        double value = 0.0;
        m_Graph->GetAttributeValue(command::SceneImpl::GetDefaultAnimCurvesViewSettings(), name, value);
        return value;
    }

    std::string m_Spine;
    std::string m_Curve;
};

// Keys at frames 0, 10 and 20 with the values (0.1, y, 0.2), y = 0, 0.3, -0.2.
TEST_F(CurveKeysTest, AClickPicksTheKeyChannelUnderItAndARectangleSelectsOnItsRelease)
{
    ASSERT_FALSE(m_Curve.empty());
    {
        const auto lock = m_Ovra->LockRenderer();
        // The view has to be wide enough for the keys to stand apart. The scope lets the lock go
        // before Pixel takes it again.
        ASSERT_GT(m_Ovra->GetViewports().front()->m_Width, 200.0f);
    }
    const maths::Vec2 y10 = Pixel(10.0, 0.3);
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const auto picked = m_Ovra->Pick(y10.x, y10.y, T::NoType, 5.0);
        EXPECT_EQ(picked.uuid, command::AnimLayerImpl::GetKey(m_Curve, 10.0));
        // The channels are bits: y alone is 2, and the rectangle's 7 further down is 1 + 2 + 4,
        // all three channels.
        EXPECT_EQ(picked.components, 2);
        // Far from every key, and outside every view.
        EXPECT_TRUE(m_Ovra->Pick(y10.x, y10.y - 200.0, T::NoType, 5.0).uuid.empty());
        EXPECT_TRUE(m_Ovra->Pick(-50.0, -50.0, T::NoType, 5.0).uuid.empty());
    }

    // Frames 0 and 10 over every value: shown while dragging, selected on release.
    const maths::Vec2 a = Pixel(-1.0, 0.5), b = Pixel(11.0, -0.5);
    // In the order of a real drag: first the rectangle moves and returns no keys, then the release
    // hides it and returns two.
    const std::vector<std::tuple<bool, std::size_t>> cases = { { true, 0u }, { false, 2u } };
    for (const auto& [dragging, count] : cases) {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const auto keys = m_Ovra->SelectKeysInRect(a.x, a.y, b.x, b.y, dragging);
        EXPECT_EQ(m_Ovra->State().selectionRectangleVisible, dragging);
        EXPECT_EQ(m_Ovra->State().curveViewOverlay.rectangle.shown, dragging);
        EXPECT_DOUBLE_EQ(m_Ovra->State().curveViewOverlay.rectangle.x1, b.x);
        // An ASSERT, because the loop below indexes the keys up to the expected count.
        ASSERT_EQ(keys.size(), count) << dragging;
        for (std::size_t i = 0; i < count; ++i) {
            // The keys come back in order of time. The rectangle runs from frame -1 to 11, so the
            // key at frame 20 is left out.
            EXPECT_EQ(keys[i].uuid, command::AnimLayerImpl::GetKey(m_Curve, i == 0 ? 0.0 : 10.0));
            EXPECT_EQ(keys[i].components, 7);
        }
    }
}

// The key icons, drawn in one batch per curve: each at its key in its channel's colour, white on the selected
// channel of a selected key.
TEST_F(CurveKeysTest, KeyIconsStandAtTheirKeysInTheirChannelColoursAndTheSelectedChannelIsWhite)
{
    const maths::Vec2 y10 = Pixel(10.0, 0.3);
    // The click picks y alone at frame 10, which leaves that key's x unselected. The Frame after
    // it carries the selection to the renderer, where the icons take their colours.
    EXPECT_EQ(command::Scene::SelectByClick(y10.x, y10.y, true, false, false), Key(10.0));
    Frame();
    using RGB = std::array<int, 3>;
    const struct {
        const char* name;
        maths::Vec2 pixel;
        RGB colour;
    } keys[] = {
        { "X at frame 0", Pixel(0.0, 0.1), { 255, 0, 0 } },
        { "Y at frame 0", Pixel(0.0, 0.0), { 0, 255, 0 } },
        { "Y at frame 20", Pixel(20.0, -0.2), { 0, 255, 0 } },
        { "the selected Y of frame 10", y10, { 255, 255, 255 } },
        { "the unselected X of frame 10", Pixel(10.0, 0.1), { 255, 0, 0 } },
    };
    const auto lock = m_Ovra->LockRenderer();
    renderer::ViewportClass* view = m_Ovra->GetViewports().front();
    const int width = static_cast<int>(view->m_Width), height = static_cast<int>(view->m_Height);
    ViewFramebuffer framebuffer(width, height);
    ASSERT_TRUE(framebuffer.Complete());
    framebuffer.Clear();
    // The mouse far from every key.
    m_Ovra->RenderAncurves(-1000, -1000, view);
    const std::vector<unsigned char> image = framebuffer.Read();
    for (const auto& key : keys) {
        // The image's first row is the bottom one while the pixel's y counts from the top, so the
        // row is turned over. In a view 100 high, y = 20 is row 79. The fraction of a pixel is cut
        // off.
        const std::size_t i = 4
            * (static_cast<std::size_t>(height - 1 - static_cast<int>(key.pixel.y)) * static_cast<std::size_t>(width)
                + static_cast<std::size_t>(key.pixel.x));
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((RGB { image[i], image[i + 1], image[i + 2] }), key.colour) << key.name;
    }
}

// The key icons go in a few instanced draws: they must cover the pixels, in the colours, that one draw per icon
// through the icon program covers, with icons overlapping, near the mouse, inside the shown rectangle and on a
// selected key, on translation and rotation curves.
TEST_F(CurveKeysTest, InstancedKeyIconsDrawWhatOneDrawPerIconDraws)
{
    {
        // Keys at every frame from 21 to 80, a few pixels apart, in translation and in small rotations.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        std::vector<double> frames;
        std::vector<maths::Real3> translations;
        std::vector<maths::QuatExpMap> rotations;
        // Both ends count, so this makes 60 frames, all after the existing keys at 0, 10 and 20.
        for (int f = 21; f <= 80; ++f) {
            frames.push_back(f);
            translations.emplace_back(0.1 + 0.05 * std::sin(0.3 * f), 0.3 * std::cos(0.2 * f), 0.2);
            rotations.emplace_back(0.002 * std::sin(0.2 * f), 0.002 * std::cos(0.3 * f), 0.001);
        }
        command::AnimLayerImpl::AddTKeys(m_Spine, "LocalTranslation", frames, translations);
        command::AnimLayerImpl::AddRKeys(m_Spine, "LocalRotation", frames, rotations);
        const std::string settings = command::SceneImpl::GetDefaultAnimCurvesViewSettings();
        // The range from 0 to 90 takes in all the keys, up to frame 80, so that their icons fall
        // inside the view.
        m_Graph->SetAttributeValue(settings, "AcvPlaybackStart", 0.0);
        m_Graph->SetAttributeValue(settings, "AcvPlaybackEnd", 90.0);
    }
    // Brings the new range into the renderer's settings. Pixel would otherwise place frame 10 by
    // the old range and the click would miss.
    Frame();
    const maths::Vec2 y10 = Pixel(10.0, 0.3);
    EXPECT_EQ(command::Scene::SelectByClick(y10.x, y10.y, true, false, false), Key(10.0));
    Frame();
    const maths::Vec2 x10 = Pixel(10.0, 0.1);

    const auto lock = m_Ovra->LockRenderer();
    renderer::ViewportClass* view = m_Ovra->GetViewports().front();
    const int width = static_cast<int>(view->m_Width), height = static_cast<int>(view->m_Height);
    // Pixel answers in window coordinates while the pass takes the mouse relative to its view, so
    // the view's corner is subtracted below.
    const maths::Vec2 origin(view->m_X, view->m_Y);
    const renderer::CurveViewRectangle hidden;
    renderer::CurveViewRectangle overKeys = hidden;
    {
        const renderer::CurveViewSettings& s = m_Ovra->State().curveViewOverlay.settings;
        const renderer::CurveViewMapping mapping(view->m_Width, view->m_Height, s.scale, s.offset, s.start, s.end);
        // In the view's own coordinates, over its full height, so only time decides which icons
        // lie inside: frames 45 to 60, which is 16 keys of each new run.
        overKeys = { 0.5 * width + mapping.TimeToX(45.0), 0.0, 0.5 * width + mapping.TimeToX(60.0),
            static_cast<double>(height), true };
    }
    const struct {
        const char* name;
        maths::Vec2 mouse;
        renderer::CurveViewRectangle rectangle;
    } cases[] = {
        { "mouse far", { -1000.0, -1000.0 }, hidden },
        { "mouse on the unselected X of frame 10", x10 - origin, hidden },
        { "rectangle over frames 45 to 60", { -1000.0, -1000.0 }, overKeys },
    };
    ViewFramebuffer framebuffer(width, height);
    ASSERT_TRUE(framebuffer.Complete());
    // With no instanced program both drawings would go icon by icon, and the comparison would hold
    // without testing anything.
    ASSERT_GT(m_Ovra->State().programs.Id(renderer::Program::Icons3dInstanced), 0);
    const auto draw = [&](const maths::Vec2& mouse) {
        framebuffer.Clear();
        m_Ovra->RenderAncurves(static_cast<int>(mouse.x), static_cast<int>(mouse.y), view);
        return framebuffer.Read();
    };
    // Filled by the first case and compared with the later ones, so the case with the mouse far
    // away and no rectangle has to stay first.
    std::vector<unsigned char> farFromKeys;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Ovra->State().curveViewOverlay.rectangle = c.rectangle;
        const std::vector<unsigned char> instanced = draw(c.mouse);
        // Read between the two drawings, so the number of draws belongs to the instanced one.
        int draws = 0;
        std::size_t icons = 0;
        for (const renderer::AncurveClass* curve : m_Ovra->GetAncurves()) {
            draws += curve->m_Shown ? curve->m_KeyIconDraws : 0;
            icons += curve->m_Shown ? curve->m_Keys.size() : 0;
        }
        const int program = m_Ovra->State().programs.Id(renderer::Program::Icons3dInstanced);
        // With the id at 0 the pass falls back to one draw per icon. The id is put back straight
        // after the drawing, before any expectation, so the next case starts instanced again.
        m_Ovra->State().programs.ids[static_cast<std::size_t>(renderer::Program::Icons3dInstanced)] = 0;
        const std::vector<unsigned char> oneByOne = draw(c.mouse);
        m_Ovra->State().programs.ids[static_cast<std::size_t>(renderer::Program::Icons3dInstanced)] = program;
        // Stricter than Compare: all four bytes must be equal, with no tolerance.
        const auto differing = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
            int count = 0;
            for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
                count += std::equal(&a[i], &a[i] + 4, &b[i]) ? 0 : 1;
            return count;
        };
        EXPECT_EQ(differing(oneByOne, instanced), 0);
        // The near keys light up.
        if (farFromKeys.empty())
            farFromKeys = oneByOne;
        else
            EXPECT_GT(differing(oneByOne, farFromKeys), 50);
        // 60 new keys on the translation curve and 60 on the rotation curve. Together with the
        // next line it shows that many icons share few draws.
        EXPECT_GE(icons, 120u);
        EXPECT_LT(draws, 10);
    }
    m_Ovra->State().curveViewOverlay.rectangle = hidden;
}

TEST_F(CurveKeysTest, FramingFitsTheShownKeysOrWritesNothingWithoutThem)
{
    // The shown values run from -0.2 to 0.3: scale 1 / 0.5, centred on 0.05; the keys' frames become the view.
    const double height = [this] {
        // The lambda limits the lock to this one reading, so it is free again when FrameKeys runs.
        const auto lock = m_Ovra->LockRenderer();
        return static_cast<double>(m_Ovra->GetViewports().front()->m_Height);
    }();
    m_Ovra->FrameKeys();
    EXPECT_NEAR(CurveSetting("Scale"), 2.0, 1e-5);
    // The centre 0.05 times the scale 2 is 0.1, and a quarter of that is 0.025. A view 400 high is
    // thus expected to get an offset of -10.
    EXPECT_NEAR(CurveSetting("Offset"), -0.025 * height, 1e-3);
    EXPECT_DOUBLE_EQ(CurveSetting("AcvPlaybackStart"), 0.0);
    EXPECT_DOUBLE_EQ(CurveSetting("AcvPlaybackEnd"), 20.0);
    EXPECT_GT(CurveSetting("AcvPlaybackZoom"), 0.0);

    // Every channel hidden: no key widens the range and nothing is written.
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::string settings = command::SceneImpl::GetDefaultAnimCurvesViewSettings();
        for (const char* name :
            { "TxVisibility", "TyVisibility", "TzVisibility", "RxVisibility", "RyVisibility", "RzVisibility" })
            m_Graph->SetAttributeValue(settings, name, false);
        // 5 and 7 differ from what the first framing wrote, so a second write of those results
        // would show.
        m_Graph->SetAttributeValue(settings, "Scale", 5.0);
        m_Graph->SetAttributeValue(settings, "Offset", 7.0);
    }
    // The hidden channels must reach the renderer first, since framing goes by the curves as
    // shown.
    Frame();
    m_Ovra->FrameKeys();
    EXPECT_DOUBLE_EQ(CurveSetting("Scale"), 5.0);
    EXPECT_DOUBLE_EQ(CurveSetting("Offset"), 7.0);
    // Still the 20 of the first framing, as this part of the test does not set it again.
    EXPECT_DOUBLE_EQ(CurveSetting("AcvPlaybackEnd"), 20.0);
}

// An effector on a joint, a light, a reference plane and an annotation at the origin, drawn by the overlay passes
// into the test framebuffer through a camera looking down -Z at the unit square.
class OverlayPassesTest : public OverlayStepsTest {
protected:
    void SetUp() override
    {
        OverlayStepsTest::SetUp();
        // The joint comes first because the effector refers to it by uuid. Neither gets a
        // transform, so both stand at the origin and the distance between them is zero, the case
        // the dash test starts from.
        m_Joint = Create(T::Joint, "Wrist");
        m_Effector = Create(T::NumIKEffector, "Hand");
        Set(m_Effector, "PinningMode", scene::PinningMode::TR);
        Set(m_Effector, "AttachedJoint", m_Joint);
        Create(T::Light, "Lamp");
        const std::string plane = Create(T::Plane, "Floor");
        Set(plane, "Normal", maths::Real3(0, 0, 1));
        m_Annotation = Create(T::Annotation, "Note");
        Set(m_Annotation, "StoredCameraPosition", maths::Real3(0, 0, 5));
        Set(m_Annotation, "StoredCameraLookAt", maths::Real3(0, 0, 0));
        // The annotation has no strokes, so its plane is all that the annotation pass can draw.
        Set(m_Annotation, "PlaneVisibility", true);
        Update();
        m_Camera = MakeUnitCamera();
    }

    // Pixels the pass leaves different from the cleared background.
    int Drawn(void (OVRARenderer::*pass)())
    {
        // Draws one pass by itself into the cleared target, so the pixels counted are that pass's
        // alone. It locks the renderer, so the caller must not be holding that lock.
        const auto lock = m_Ovra->LockRenderer();
        ovra::render_target_bind(0);
        ovra::renderer_clear_color_depth_buffers(0.0f, 0.0f, 0.2f, 1.0f, 1.0f);
        ovra::camera_bind(m_Camera);
        // Bound here because the pass is run outside a whole frame, where nothing before it has
        // chosen a program.
        m_Ovra->State().programs.Bind(m_Ovra->State().programs.Id(renderer::Program::Color));
        (m_Ovra.get()->*pass)();
        // Turned on again so that a pass that switches it off does not affect the next one.
        ovra::renderer_depth_test(true);
        // The clear colour in bytes, 0.2 × 255 = 51, so it has to follow the clear above.
        return GlTestContext::count_pixels_not({ 0, 0, 51 });
    }

    // The 2-vertex polylines of the dashes' colour.
    std::vector<const ovra::engine::Polyline*> DashLines() const
    {
        // The pointers belong to the library, so they are gathered after the drawing and used
        // before another one can change its polylines.
        std::vector<const ovra::engine::Polyline*> lines;
        for (const auto& entry : ovra::library().polylines) {
            auto* polyline = dynamic_cast<ovra::engine::Polyline*>(entry.get());
            if (polyline != nullptr && polyline->num_vertices() == 2
                && polyline->colors()[0] == m_Ovra->State().palette[5][0]
                && polyline->colors()[1] == m_Ovra->State().palette[5][1])
                lines.push_back(polyline);
        }
        return lines;
    }

    std::string m_Joint;
    std::string m_Effector;
    std::string m_Annotation;
    int m_Camera = 0;
};

TEST_F(OverlayPassesTest, EachPassDrawsItsIconsAndNothingWithItsDisplaySettingOff)
{
    struct Case {
        const char* name;
        void (OVRARenderer::*pass)();
        // Points into the renderer's live state, so a change takes effect at the next drawing
        // without an update. Null marks a pass that is tested without a setting.
        bool* setting;
    };
    const Case cases[] = {
        { "planes", &OVRARenderer::RenderPlanes, nullptr },
        { "lights", &OVRARenderer::RenderLightIcons, &m_Ovra->State().displayFlags.lights },
        { "effectors", &OVRARenderer::RenderEffectors, &m_Ovra->State().displayFlags.effectors },
        { "annotation icons", &OVRARenderer::RenderAnnotationIcons, nullptr },
        { "annotation planes", &OVRARenderer::RenderAnnotations, nullptr },
    };
    for (const Case& c : cases) {
        EXPECT_GT(Drawn(c.pass), 0) << c.name;
        if (c.setting == nullptr)
            continue;
        *c.setting = false;
        EXPECT_EQ(Drawn(c.pass), 0) << c.name;
        *c.setting = true;
    }
    // A hidden annotation plane leaves nothing to draw: the annotation has no strokes.
    Set(m_Annotation, "PlaneVisibility", false);
    // Unlike the display flags above, this value lives in the scene graph and reaches the pass
    // only through an update.
    Update();
    EXPECT_EQ(Drawn(&OVRARenderer::RenderAnnotations), 0);
}

TEST_F(OverlayPassesTest, AnEffectorOnItsJointDrawsItsIconWithoutDashesAndDashesReachAJointApart)
{
    // Eight floats are the two vertices of a dash. With the effector on its joint the distance is
    // zero, and dividing by it would give values that are not finite.
    const auto finite = [](const ovra::engine::Polyline* line) {
        for (int i = 0; i < 8; ++i)
            if (!std::isfinite(line->positions()[i]))
                return false;
        return true;
    };
    EXPECT_GT(Drawn(&OVRARenderer::RenderEffectors), 0);
    // There may be no dash line at all here, which is fine; one that exists must hold finite
    // numbers.
    for (const ovra::engine::Polyline* line : DashLines())
        EXPECT_TRUE(finite(line));
    EXPECT_TRUE(renderer::EffectorDashes(maths::Real3(1, 2, 3), maths::Real3(1, 2, 3)).empty());

    // Ten dashes and nine gaps of one length; the last dash ends on the joint.
    Set(m_Joint, "ParentTransform", Translation(0.95, 0, 0));
    Update();
    Drawn(&OVRARenderer::RenderEffectors);
    const auto lines = DashLines();
    // Ten dashes but one polyline: it is filled again for each dash, so after the pass it holds
    // the last one.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(finite(lines[0]));
    // Ten dashes and nine gaps share 0.95, so each is 0.95 / 19 = 0.05 long. The last dash starts
    // after 18 of them, at 0.9, and ends at 0.95.
    EXPECT_FLOAT_EQ(lines[0]->positions()[0], 0.9f);
    EXPECT_FLOAT_EQ(lines[0]->positions()[4], 0.95f);
    const auto dashes = renderer::EffectorDashes(maths::Real3(0, 0, 0), maths::Real3(0.95, 0, 0));
    ASSERT_EQ(dashes.size(), 10u);
    // The first dash ends at 0.05 and the second starts at 0.1, so the gap is as long as a dash.
    EXPECT_NEAR(dashes[1].first.x - dashes[0].second.x, 0.05, 1e-12);
}

TEST(OverlayShapes, FacingTransformTurnsUpOntoTheNormal)
{
    // The awkward cases are (0, -2, 0), which is opposite to up and not of unit length, so no
    // single turning axis follows from the two, and the zero vector, which has no direction at
    // all.
    const maths::Real3 normals[] = { { 0, 1, 0 }, { 0, 0, 1 }, { 0, -2, 0 }, { 1, 1, 0 }, { 0, 0, 0 } };
    for (const maths::Real3& normal : normals) {
        const maths::Matrix4x4 m = renderer::FacingTransform(normal, maths::Real3(1, 2, 3));
        maths::Real3 expected = normal;
        // Normalize works in place and reports failure for the zero vector. The transform is then
        // expected to keep the plain up axis.
        if (!expected.Normalize())
            expected = maths::Real3(0, 1, 0);
        const maths::Real3 up = m.GetRow(1);
        EXPECT_NEAR((up - expected).Length(), 0.0, 1e-9) << normal.x << " " << normal.y << " " << normal.z;
        // The length of the normal must not leak into the matrix as a scale, which (0, -2, 0) and
        // (1, 1, 0) would reveal.
        EXPECT_NEAR(m.GetRow(0).Length(), 1.0, 1e-9);
        EXPECT_EQ(m.GetTranslation(), maths::Real3(1, 2, 3));
    }
}

} // namespace

} // namespace velk::test
