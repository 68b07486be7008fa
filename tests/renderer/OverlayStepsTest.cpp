// The update steps that copy lines, effectors, selection groups, planes, annotations, polylines and the sketch
// stroke into the real renderer's objects and icon lists, on the command layer's scene.

#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"
#include "ovra/Library.h"
#include "ovra/engine/Polyline.h"
#include "renderer/AncurveClass.h"
#include "renderer/OVRARenderer.h"
#include "renderer/RendererPolylines.h"
#include "renderer/RendererState.h"
#include "renderer/ViewportClass.h"
#include "scene/NodeType.h"
#include "scene/Polyline.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/GlTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace velk::test {

namespace {

namespace T = scene::NodeTypes;
using renderer::OVRARenderer;

maths::Matrix4x4 Translation(double x, double y, double z)
{
    maths::Matrix4x4 m;
    m.SetTranslation(maths::Real3(x, y, z));
    return m;
}

scene::Polyline Points(int count)
{
    std::vector<scene::Point> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(maths::Real3(i, 0.0, 0.0), scene::Color(1.0, 0.0, 0.0, 1.0));
    return scene::Polyline("Points", points, 2.0);
}

const ovra::engine::WideLine* WideLine(int id)
{
    return dynamic_cast<const ovra::engine::WideLine*>(ovra::library().polylines.find(id));
}

// The real renderer on the test context behind the command layer's default scene.
class OverlayStepsTest : public CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        ASSERT_TRUE(GlTestContext::make_current()) << GlTestContext::error();
        m_Ovra = std::make_unique<OVRARenderer>(QStringLiteral(VELK_APP_DIR));
        m_Ovra->Init(GlTestContext::kWidth, GlTestContext::kHeight);
        command::CommandImpl::SetRenderer(m_Ovra.get());
        m_Ovra->AddPendings(m_Graph->GetAllNodeUuids());
        Update();
    }

    void TearDown() override
    {
        if (m_Ovra) {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Ovra->Cleanup();
        }
        CommandHarness::TearDown();
        m_Ovra.reset();
    }

    void Update()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetChanged(true);
        m_Ovra->UpdateRenderer();
    }

    // A node made and queued for the renderer as the creation commands do.
    std::string Create(int type, const std::string& name)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::string uuid = m_Graph->CreateNode(type, name);
        m_Ovra->AddPendings({ uuid });
        return uuid;
    }

    template <typename V> void Set(const std::string& uuid, const char* name, const V& value)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        ASSERT_TRUE(m_Graph->SetAttributeValue(uuid, name, value)) << name;
    }

    std::unique_ptr<OVRARenderer> m_Ovra;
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
    const float expected[8] = { 0, 2, 0, 1, 1, 2, 0, 1 };
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(p[i], expected[i]) << i;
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
    const auto lock = m_Ovra->LockRenderer();
    // The hidden effector keeps its object but gets no icon; a hidden group still does.
    EXPECT_EQ(m_Ovra->GetEffectors().size(), 2u);
    ASSERT_EQ(m_Ovra->GetEffectorIcons().size(), 1u);
    EXPECT_EQ(m_Ovra->GetEffectorIcons()[0].kind, static_cast<int>(scene::PinningMode::T));
    EXPECT_EQ(m_Ovra->GetEffectorIcons()[0].world->GetTranslation(), maths::Real3(0, 1, 0));
    const auto& groups = m_Ovra->GetSelectionGroupIcons();
    EXPECT_EQ(
        std::count_if(groups.begin(), groups.end(), [&](const auto& icon) { return icon.object->m_Uuid == group; }), 1);
    ASSERT_EQ(m_Ovra->GetPlaneIcons().size(), 1u);
    EXPECT_EQ(m_Ovra->GetPlaneIcons()[0].world->GetTranslation(), maths::Real3(1, 2, 3));
    EXPECT_EQ(m_Ovra->GetPlaneIcons()[0].world->GetRow(1), maths::Real3(0, 0, 1));
}

TEST_F(OverlayStepsTest, AnnotationStrokesFollowTheAnnotationAndTakeItsColour)
{
    const std::string annotation = command::Scene::CreateNewAnnotation();
    command::Scene::AddStroke(annotation, { { 10, 10, 30, 20 }, { 30, 20, 50, 10 } });
    Set(annotation, "Color", scene::Color(0, 1, 0, 1));
    Update();
    const auto lock = m_Ovra->LockRenderer();
    ASSERT_EQ(m_Ovra->GetAnnotations().size(), 1u);
    const renderer::AnnotationClass& object = m_Ovra->GetAnnotations()[0];
    EXPECT_TRUE(object.m_InScene);
    // Recoloured with the annotation's colour as it is shown.
    scene::Color shown;
    {
        std::lock_guard<command::CheckedMutex> sceneLock(command::gSceneMutex);
        m_Graph->GetAttributeValue(annotation, "CurrentColor", shown);
    }
    const ovra::Library& L = ovra::library();
    int strokes = 0;
    for (const auto& entry : L.polylines) {
        auto* polyline = dynamic_cast<ovra::engine::Polyline*>(entry.get());
        if (polyline == nullptr || polyline->num_vertices() != 3)
            continue;
        ++strokes;
        EXPECT_FLOAT_EQ(polyline->colors()[1], static_cast<float>(shown.GetG()));
    }
    EXPECT_EQ(strokes, 1);
}

TEST_F(OverlayStepsTest, APolylineOverTheLimitStaysEmptyAndTheNextOnesKeepTheirPoints)
{
    const std::string first = Create(T::Polyline, "First");
    const std::string second = Create(T::Polyline, "Second");
    Set(first, "Polyline", Points(3));
    Set(second, "Polyline", Points(2));
    Update();
    const auto points = [this](const std::string& uuid) {
        for (const renderer::PolylineClass& line : m_Ovra->GetPolylines())
            if (line.m_Uuid == uuid)
                return WideLine(line.m_WideLineId)->num_points();
        return std::size_t(99);
    };
    EXPECT_EQ(points(first), 3u);
    EXPECT_EQ(points(second), 2u);

    Set(first, "Polyline", Points(10001));
    Set(second, "Polyline", Points(4));
    for (int frame = 0; frame < 2; ++frame) {
        testing::internal::CaptureStdout();
        Update();
        EXPECT_NE(testing::internal::GetCapturedStdout().find(
                      "Number of vertices in polyline is exceeding the limit authorized: 10001/10000"),
            std::string::npos);
        EXPECT_EQ(points(first), 0u);
        EXPECT_EQ(points(second), 2u);
    }
}

TEST_F(OverlayStepsTest, ASketchInProgressIsCopiedEvenWhenTheSceneDidNotChange)
{
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        command::SketchImpl::GetState().sketchPolyline = Points(3);
        m_Ovra->SetSketching(true);
        m_Graph->SetChanged(false);
        m_Ovra->UpdateRenderer();
        command::SketchImpl::GetState().sketchPolyline = scene::Polyline();
        m_Ovra->SetSketching(false);
    }
    EXPECT_EQ(renderer::gSketchPolyline.m_PointCount, 3u);
    EXPECT_EQ(WideLine(renderer::gSketchLine)->num_points(), 3u);
}

// The small character keyed on its spine, queued for the renderer as an import queues it; the spine's uuid.
class CharacterFrameTest : public OverlayStepsTest {
protected:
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
        for (const auto& [frame, y] : { std::pair { 0.0, 0.0 }, std::pair { 10.0, 0.3 }, std::pair { 20.0, -0.2 } })
            command::AnimLayerImpl::AddTKey(spine, "LocalTranslation", frame, maths::Real3(0.1, y, 0.2));
        return spine;
    }

    // The update, then the bone pass and the curve view of the main view as its frame draws them (the whole
    // frame would first warm every view up a hundred times).
    void Frame()
    {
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
    const std::size_t joints = m_Ovra->GetJoints().size();
    ASSERT_GT(joints, 5u);
    std::size_t shapes = 0, bones = 0;
    for (const renderer::BoneRecord& record : m_Ovra->GetBoneRecords()) {
        const bool bone = record.kind == renderer::BoneRecord::kClipSpaceBone
            || record.kind == renderer::BoneRecord::kWorldSpaceBone;
        (bone ? bones : shapes)++;
        // Nothing is selected or hovered: the plain joint colour, faded towards grey along the view.
        const float t
            = (renderer::gPalette[0][1] - record.colour[1]) / (renderer::gPalette[0][1] - renderer::gPalette[6][1]);
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(record.colour[c], renderer::gPalette[0][c] * (1 - t) + renderer::gPalette[6][c] * t, 1e-5);
    }
    EXPECT_EQ(shapes, joints);
    EXPECT_GT(bones, 0u);
    EXPECT_LT(bones, joints);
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
        EXPECT_GE(renderer::gAncurvePolylines[0].m_PointCount, curve->m_Samples.size() + 1);
        if (curve->IsTranslation() && curve->m_Keys.size() == 3)
            ++keyed;
    }
    EXPECT_EQ(keyed, 1);
    EXPECT_NE(renderer::gAncurvePolylines[0].m_WideLineId, 0);
}

} // namespace

} // namespace velk::test
