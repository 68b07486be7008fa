// Clicks and drags on the real window reach the renderer's pickers: a joint, a light and a smart foot's pivot are
// picked by a click, and a drag that starts on a gizmo axis moves the selection along that axis.

#include "support/AppHarness.h"
#include "support/ImportedCharacter.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Joint.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "renderer/GizmoMgr.h"
#include "renderer/OVRARenderer.h"
#include "renderer/ViewportClass.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <mutex>
#include <string>

namespace velk::test {

namespace {

namespace T = scene::NodeTypes;

std::string NodeNamed(int type, const std::string& name)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    return scenegraph::SceneGraph::GetInstance()->GetNodeUuidByName(type, name);
}

maths::Matrix4x4 WorldOf(const std::string& uuid)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    maths::Matrix4x4 world;
    scenegraph::SceneGraph::GetInstance()->GetAttributeValue(uuid, "WorldTransform", world);
    return world;
}

class PickingWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        m_Window = AppHarness::MainWindow();
        m_Renderer = dynamic_cast<renderer::OVRARenderer*>(command::CommandImpl::GetRenderer());
        ASSERT_NE(m_Renderer, nullptr);
        AppHarness::Qml(QStringLiteral("currentScene.setSceneMode(0)"));
        SetBrush(0);
        BuildScene();
        m_Hips = NodeNamed(T::Joint, "PickHips");
        ASSERT_FALSE(m_Hips.empty());
    }

    // The small character close to the camera, with a smart foot on its right foot; made once per process.
    void BuildScene()
    {
        if (!NodeNamed(T::Joint, "PickHips").empty())
            return;
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
            ImportSmallCharacter(*graph, "Pick");
            const std::string camera = command::SceneImpl::GetDefaultCamera();
            graph->SetAttributeValue(camera, "Position", maths::Real3(0.0, 0.8, 3.5));
            graph->SetAttributeValue(camera, "LookAt", maths::Real3(0.0, 0.8, 0.0));
            command::CommandImpl::AddNodesToRenderer(graph->GetNodesOfType(T::Joint));
            graph->SetChanged(true);
        }
        const auto [lightTransform, light] = command::Scene::CreateLight("PickLight");
        ASSERT_FALSE(light.empty());
        LightUuid() = light;
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            scenegraph::SceneGraph::GetInstance()->SetAttributeValue(
                lightTransform, "LocalTranslation", maths::Real3(1.2, 2.0, 0.0));
        }
        command::Scene::SelectByUuid(NodeNamed(T::Joint, "PickRightAnkle"), true, false);
        command::Scene::SelectByUuid(NodeNamed(T::Joint, "PickRightBall"), false, false);
        ASSERT_FALSE(command::Joint::AttachSmartFoot().empty());
        ASSERT_TRUE(AppHarness::WaitForFrames(3));
    }

    static std::string& LightUuid()
    {
        static std::string gLight;
        return gLight;
    }

    void SetBrush(int brush)
    {
        AppHarness::Qml(QStringLiteral("setBrush(%1)").arg(brush));
        AppHarness::Spin(10);
    }

    // The window point over a renderer pixel: the view's pixels start at the top left of the input listener.
    static QPoint ToWindow(const maths::Vec2& pixel)
    {
        const QQuickItem* listener = AppHarness::FindItem(QStringLiteral("userInputListener"));
        return listener->mapToScene(QPointF(std::round(pixel.x), std::round(pixel.y))).toPoint();
    }

    QPoint PixelOf(const maths::Real3& point) const
    {
        const auto lock = m_Renderer->LockRenderer();
        return ToWindow(m_Renderer->GetViewports().front()->ProjectToPixels(point));
    }

    static std::vector<std::string> Selected() { return command::Scene::GetSelectedNodes(0); }

    QQuickWindow* m_Window = nullptr;
    renderer::OVRARenderer* m_Renderer = nullptr;
    std::string m_Hips;
};

TEST_F(PickingWindowTest, AClickSelectsTheJointLightOrFootPivotUnderIt)
{
    const std::string foot = NodeNamed(T::SmartFoot, "PickRightAnkle_SmartFoot");
    const struct {
        const char* name;
        std::string node;
        std::string selectedBefore; // a foot shows its pivots while it is selected
    } rows[] = {
        { "joint", NodeNamed(T::Joint, "PickLeftWrist"), "" },
        { "light", LightUuid(), "" },
        { "heel pivot", NodeNamed(T::Pivot, "PickRightAnkle_HeelPivot"), foot },
    };
    for (const auto& row : rows) {
        ASSERT_FALSE(row.node.empty()) << row.name;
        if (row.selectedBefore.empty())
            command::Scene::DeselectAll();
        else
            command::Scene::SelectByUuid(row.selectedBefore, true, false);
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        QTest::mouseClick(m_Window, Qt::LeftButton, Qt::NoModifier, PixelOf(WorldOf(row.node).GetTranslation()));
        AppHarness::Spin(10);
        EXPECT_EQ(Selected(), std::vector<std::string>({ row.node })) << row.name;
    }
    // The picked pivot is the foot's hovered part from the next update on.
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    int part = -1;
    {
        const auto lock = m_Renderer->LockRenderer();
        for (const renderer::FootControlClass& control : m_Renderer->GetFootControls())
            if (control.m_Uuid == foot)
                part = static_cast<int>(control.m_HoveredPart);
    }
    EXPECT_EQ(part, 1) << "the heel of the foot is the hovered part";
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("smart-foot-pivots"));
    // Nothing there: the click clears the selection.
    QTest::mouseClick(m_Window, Qt::LeftButton, Qt::NoModifier, PixelOf(maths::Real3(-1.5, 1.8, 0.0)));
    AppHarness::Spin(10);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(PickingWindowTest, DragOnTheGizmoXAxisMovesTheSelectionAlongX)
{
    command::Scene::SelectByUuid(m_Hips, true, false);
    SetBrush(1);
    ASSERT_TRUE(AppHarness::WaitForFrames(3));

    // The cone of the X arrow drawn at the hips, its thickest part.
    QPoint onArrow;
    {
        const auto lock = m_Renderer->LockRenderer();
        renderer::GizmoMgr& gizmos = m_Renderer->GetGizmos();
        const auto record = std::find_if(gizmos.m_MainList.begin(), gizmos.m_MainList.end(),
            [](const renderer::GizmoMgr::DrawRecord& r) { return r.gizmo == 1; });
        ASSERT_NE(record, gizmos.m_MainList.end()) << "the translate gizmo is drawn at the selection";
        renderer::GizmoView view;
        view.eye = m_Renderer->GetViewports().front()->GetCameraPosition();
        double s = 0.0;
        const maths::Matrix4x4 t = gizmos.GizmoTransform(gizmos.m_Gizmos[1], &record->frame, view, s);
        const maths::Vec2 pixel = m_Renderer->GetViewports().front()->ProjectToPixels(maths::Real3(0.84, 0.0, 0.0) * t);
        onArrow = ToWindow(pixel);
    }
    // The hover pick runs in the update that follows the mouse move.
    QTest::mouseMove(m_Window, onArrow);
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    EXPECT_TRUE(renderer::IsGizmoHovered());
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("translate-gizmo-x-hovered"));

    const maths::Real3 before = WorldOf(m_Hips).GetTranslation();
    QTest::mousePress(m_Window, Qt::LeftButton, Qt::NoModifier, onArrow);
    scene::ManipulationMode mode {};
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph::GetInstance()->GetAttributeValue(
            command::SceneImpl::GetDefaultToolSettings(), "ManipulationMode", mode);
    }
    EXPECT_EQ(static_cast<int>(mode), 1) << "the press on the X arrow constrains the drag to X";
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = onArrow + QPoint(10 * step, 4 * step);
        QMouseEvent move(QEvent::MouseMove, at, m_Window->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_Window, &move);
        AppHarness::Spin(20);
    }
    QTest::mouseRelease(m_Window, Qt::LeftButton, Qt::NoModifier, onArrow + QPoint(40, 16));
    AppHarness::Spin(10);
    const maths::Real3 after = WorldOf(m_Hips).GetTranslation();
    EXPECT_GT(after.x - before.x, 0.01);
    EXPECT_NEAR(after.y, before.y, 1e-6);
    EXPECT_NEAR(after.z, before.z, 1e-6);
    EXPECT_EQ(Selected(), std::vector<std::string>({ m_Hips }));
    SetBrush(0);
}

} // namespace

} // namespace velk::test
