// Clicks and drags on the real window reach the renderer's pickers: a joint, an effector, a light and a smart
// foot's pivot are picked by a click, a ring of the rotate gizmo lights up under the mouse, and a drag that starts
// on a gizmo axis moves the selection along that axis.

#include "support/AppHarness.h"
#include "support/ImportedCharacter.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Joint.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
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
#include <vector>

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
            // The view solves the IK at each update as it does for a character opened from a file: a query's solve
            // (a rotate drag's press keeps the pose a query answers) finds the pose the view drew.
            command::CommandImpl::AddNodesToRenderer(graph->GetNodesOfType(T::NumIKManager));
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
        // An effector on the left elbow, away from the joints and the foot that the other clicks aim at.
        command::Scene::SelectByUuid(NodeNamed(T::Joint, "PickLeftElbow"), true, false);
        const std::vector<std::string> effectors = command::Joint::AttachNumIKEffector();
        ASSERT_EQ(effectors.size(), 1u);
        EffectorUuid() = effectors.front();
        command::Scene::DeselectAll();
        ASSERT_TRUE(AppHarness::WaitForFrames(3));
    }

    static std::string& LightUuid()
    {
        static std::string gLight;
        return gLight;
    }
    static std::string& EffectorUuid()
    {
        static std::string gEffector;
        return gEffector;
    }

    // The window point of a local point of the gizmo drawn at the selection with that table index.
    QPoint OnGizmo(int gizmo, const maths::Real3& local)
    {
        const auto lock = m_Renderer->LockRenderer();
        renderer::GizmoMgr& gizmos = m_Renderer->GetGizmos();
        const auto record = std::find_if(gizmos.m_MainList.begin(), gizmos.m_MainList.end(),
            [gizmo](const renderer::GizmoMgr::DrawRecord& r) { return r.gizmo == gizmo; });
        if (record == gizmos.m_MainList.end()) {
            ADD_FAILURE() << "gizmo " << gizmo << " is not drawn at the selection";
            return QPoint();
        }
        renderer::GizmoView view;
        view.eye = m_Renderer->GetViewports().front()->GetCameraPosition();
        double s = 0.0;
        const maths::Matrix4x4 t
            = gizmos.GizmoTransform(gizmos.m_Gizmos[static_cast<std::size_t>(gizmo)], &record->frame, view, s);
        return ToWindow(m_Renderer->GetViewports().front()->ProjectToPixels(local * t));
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

TEST_F(PickingWindowTest, AClickSelectsTheJointEffectorLightOrFootPivotUnderIt)
{
    const std::string foot = NodeNamed(T::SmartFoot, "PickRightAnkle_SmartFoot");
    const struct {
        const char* name;
        std::string node;
        std::string selectedBefore; // a foot shows its pivots while it is selected
    } rows[] = {
        { "joint", NodeNamed(T::Joint, "PickLeftWrist"), "" },
        { "effector", EffectorUuid(), "" },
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
    const QPoint onArrow = OnGizmo(1, maths::Real3(0.84, 0.0, 0.0));
    ASSERT_FALSE(onArrow.isNull());
    // The hover pick runs in the update that follows the mouse move.
    QTest::mouseMove(m_Window, onArrow);
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    EXPECT_TRUE(m_Renderer->GetGizmos().IsGizmoHovered());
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

// A press inside the camera-plane ring, or a few pixels beside the Y arrow's shaft, takes that handle, whatever the
// last drag constrained; with the rotate brush, a hip a smart foot holds says the IK turns it back.
TEST_F(PickingWindowTest, EveryHandleDragsWhatItShowsOrSaysWhyNot)
{
    command::Scene::SelectByUuid(m_Hips, true, false);
    SetBrush(1);
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    const auto mode = [] {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scene::ManipulationMode value {};
        scenegraph::SceneGraph::GetInstance()->GetAttributeValue(
            command::SceneImpl::GetDefaultToolSettings(), "ManipulationMode", value);
        return static_cast<int>(value);
    };
    // A press, moves of `step` pixels, the release, as a user drags.
    const auto drag = [this](const QPoint& from, const QPoint& step) {
        QTest::mouseMove(m_Window, from);
        ASSERT_TRUE(AppHarness::WaitForFrames(3));
        QTest::mousePress(m_Window, Qt::LeftButton, Qt::NoModifier, from);
        for (int move = 1; move <= 4; ++move) {
            const QPoint at = from + step * move;
            QMouseEvent event(QEvent::MouseMove, at, m_Window->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(m_Window, &event);
            AppHarness::Spin(20);
        }
        QTest::mouseRelease(m_Window, Qt::LeftButton, Qt::NoModifier, from + step * 4);
        AppHarness::Spin(10);
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
    };

    // The X arrow first: the drag after it starts off any handle's exact shape.
    drag(OnGizmo(1, maths::Real3(0.84, 0.0, 0.0)), QPoint(5, 0));
    ASSERT_EQ(mode(), 1);
    const struct {
        const char* handle;
        int gizmo;
        maths::Real3 local; // the press, a point of that gizmo, then some pixels beside it
        QPoint beside;
        QPoint step;
        int mode;
        bool alongY; // the drag moves along the Y axis alone; otherwise in the camera's plane
    } rows[] = {
        { "inside the camera-plane ring", 0, maths::Real3(0.04, 0.03, 0.0), QPoint(0, 0), QPoint(0, -10), 0, false },
        { "beside the Y arrow", 2, maths::Real3(0.0, 0.55, 0.0), QPoint(4, 0), QPoint(6, 10), 2, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.handle);
        const maths::Real3 before = WorldOf(m_Hips).GetTranslation();
        drag(OnGizmo(row.gizmo, row.local) + row.beside, row.step);
        EXPECT_EQ(mode(), row.mode);
        const maths::Real3 moved = WorldOf(m_Hips).GetTranslation() - before;
        EXPECT_GT(moved.Length(), 0.01);
        if (row.alongY) {
            EXPECT_NEAR(moved.x, 0.0, 1e-9);
            EXPECT_NEAR(moved.z, 0.0, 1e-9);
        }
        EXPECT_EQ(Selected(), std::vector<std::string>({ m_Hips }));
    }
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("translate-gizmo-handles-dragged"));

    const std::string hip = NodeNamed(T::Joint, "PickRightHip");
    command::Scene::SelectByUuid(hip, true, false);
    SetBrush(4);
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    drag(OnGizmo(renderer::kFirstRotateGizmo + 2, maths::Real3(std::sqrt(0.5), -std::sqrt(0.5), 0.0)), QPoint(5, 0));
    EXPECT_TRUE(command::gLogger.GetLastMessage().contains(
        QStringLiteral("PickRightHip is held by PickRightAnkle_SmartFoot: the IK turns it back to keep "
                       "PickRightAnkle_SmartFoot on its "
                       "target.")))
        << command::gLogger.GetLastMessage().toStdString();
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("rotate-gizmo-held-hip"));
    // The four drags undone, the next cases find the scene as they would without this one.
    for (int drag = 0; drag < 4; ++drag) {
        EXPECT_TRUE(command::Scene::Undo());
    }
    command::Scene::SelectByUuid(m_Hips, true, false);
    SetBrush(0);
}

TEST_F(PickingWindowTest, TheRotateGizmoRingUnderTheMouseLightsUp)
{
    command::Scene::SelectByUuid(m_Hips, true, false);
    SetBrush(4);
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    // Half way between the X and Y axes on the ring about Z, the only ring through that point.
    const QPoint onRing = OnGizmo(renderer::kFirstRotateGizmo + 2, maths::Real3(std::sqrt(0.5), std::sqrt(0.5), 0.0));
    ASSERT_FALSE(onRing.isNull());
    QTest::mouseMove(m_Window, onRing);
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    EXPECT_TRUE(m_Renderer->GetGizmos().IsGizmoHovered());
    {
        const auto lock = m_Renderer->LockRenderer();
        EXPECT_EQ(m_Renderer->GetGizmos().GetHoveredGizmo(), renderer::kFirstRotateGizmo + 2);
    }
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("rotate-gizmo-z-hovered"));
    QTest::mouseMove(m_Window, onRing + QPoint(0, 200));
    SetBrush(0);
}

// Clicks, a hover and gizmo drags while playback makes the render thread update and draw every frame: the
// pickers on the GUI thread and the render thread share the render objects, the gizmos and the foot controls
// (the case the ThreadSanitizer build runs for the renderer's lock order).
TEST_F(PickingWindowTest, ClicksAndDragsWhilePlaybackRedrawsTheView)
{
    AppHarness::Qml(QStringLiteral("currentScene.togglePlayPause()"));
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.getPlaybackState()")).toBool());
    const std::string wrist = NodeNamed(T::Joint, "PickLeftWrist");
    for (int round = 0; round < 3; ++round) {
        SetBrush(0);
        // The renderer drops the gizmo of the brush before from its update on; a click on a handle still listed
        // would start a manipulation instead of picking.
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        for (const std::string& node : { wrist, LightUuid(), EffectorUuid() }) {
            QTest::mouseClick(m_Window, Qt::LeftButton, Qt::NoModifier, PixelOf(WorldOf(node).GetTranslation()));
            AppHarness::Spin(5);
            EXPECT_EQ(Selected(), std::vector<std::string>({ node })) << "round " << round;
        }
        command::Scene::SelectByUuid(m_Hips, true, false);
        SetBrush(1);
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        const QPoint onArrow = OnGizmo(1, maths::Real3(0.84, 0.0, 0.0));
        QTest::mouseMove(m_Window, onArrow);
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        QTest::mousePress(m_Window, Qt::LeftButton, Qt::NoModifier, onArrow);
        for (int step = 1; step <= 3; ++step) {
            const QPoint at = onArrow + QPoint(8 * step, 0);
            QMouseEvent move(QEvent::MouseMove, at, m_Window->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(m_Window, &move);
            AppHarness::Spin(5);
        }
        QTest::mouseRelease(m_Window, Qt::LeftButton, Qt::NoModifier, onArrow + QPoint(24, 0));
        AppHarness::Spin(5);
        EXPECT_EQ(Selected(), std::vector<std::string>({ m_Hips })) << "round " << round;
    }
    AppHarness::Qml(QStringLiteral("currentScene.togglePlayPause()"));
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.getPlaybackState()")).toBool());
    SetBrush(0);
}

} // namespace

} // namespace velk::test
