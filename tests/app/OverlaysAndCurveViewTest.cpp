// The bones, the annotation and trail overlays and the curve view, drawn by the real renderer in the real
// window: what each frame built, screenshots of what the user sees, and keys picked in the curve view by a click
// and a rectangle.

#include "support/AppHarness.h"
#include "support/ImportedCharacter.h"

#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "renderer/AncurveClass.h"
#include "renderer/BoneRecords.h"
#include "renderer/CurveViewMapping.h"
#include "renderer/CurveViewOverlay.h"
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
#include <mutex>
#include <utility>
#include <vector>

namespace velk::test {

namespace {

namespace T = scene::NodeTypes;

class OverlaysAndCurveViewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        AppHarness::Qml(QStringLiteral("currentScene.setSceneMode(0)"));
        command::Scene::CreateNew();
        AppHarness::WaitForFrames(2);
    }

    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        m_Window = AppHarness::MainWindow();
        m_Renderer = dynamic_cast<renderer::OVRARenderer*>(command::CommandImpl::GetRenderer());
        ASSERT_NE(m_Renderer, nullptr);
        command::Scene::CreateNew();
        AppHarness::Qml(QStringLiteral("currentScene.setSceneMode(0)"));
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
    }

    // The small character, keyed at frames 0, 10 and 20 on its spine, which sways sideways and up and down, handed
    // to the renderer as an import is.
    std::string AddKeyedCharacter()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        ImportSmallCharacter(*graph);
        command::CommandImpl::AddNodesToRenderer(graph->GetNodesOfType(T::Joint));
        // The keying commands queue the curves they make themselves.
        const std::string spine = graph->GetNodeUuidByName(T::Joint, "Spine");
        for (const maths::Real3& key :
            { maths::Real3(-0.25, 0.0, 0.0), maths::Real3(0.0, 0.3, 10.0), maths::Real3(0.25, -0.2, 20.0) })
            command::AnimLayerImpl::AddTKey(spine, "LocalTranslation", key.z, maths::Real3(key.x, key.y, 0.2));
        graph->SetChanged(true);
        return spine;
    }

    // The window point of a key's value on a channel (0 X, 1 Y, 2 Z) in the curve view of the keyed curve.
    QPoint KeyPixel(double frame, int channel)
    {
        const auto lock = m_Renderer->LockRenderer();
        const renderer::ViewportClass& viewport = *m_Renderer->GetViewports().front();
        const renderer::CurveViewSettings& settings = m_Renderer->State().curveViewOverlay.settings;
        const renderer::CurveViewMapping view(
            viewport.m_Width, viewport.m_Height, settings.scale, settings.offset, settings.start, settings.end);
        for (const renderer::AncurveClass* curve : m_Renderer->GetAncurves())
            for (const renderer::AncurveClass::Key& key : curve->m_Keys)
                if (curve->m_Shown && key.time == static_cast<float>(frame)) {
                    const double x = view.TimeToX(frame) + 0.5 * view.Width();
                    const double y = 0.5 * view.Height() - view.ValueToY(key.value[static_cast<std::size_t>(channel)]);
                    const QQuickItem* listener = AppHarness::FindItem(QStringLiteral("userInputListener"));
                    return listener->mapToScene(QPointF(std::round(x), std::round(y))).toPoint();
                }
        ADD_FAILURE() << "no key at frame " << frame;
        return QPoint();
    }

    // The time and channels of the keys the curve view shows selected, as the last update read them.
    std::vector<std::pair<float, int>> ViewSelection()
    {
        const auto lock = m_Renderer->LockRenderer();
        std::vector<std::pair<float, int>> selected;
        for (const renderer::AncurveClass* curve : m_Renderer->GetAncurves())
            for (const renderer::AncurveClass::Key& key : curve->m_Keys)
                if (curve->m_Shown && key.inViewSelection)
                    selected.emplace_back(key.time, key.manipulationMode);
        return selected;
    }

    QQuickWindow* m_Window = nullptr;
    renderer::OVRARenderer* m_Renderer = nullptr;
};

TEST_F(OverlaysAndCurveViewTest, DrawsBonesAnAnnotationATrailAndTheCurveView)
{
    const std::string spine = AddKeyedCharacter();
    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(QString::fromStdString(spine)));
    AppHarness::Qml(QStringLiteral("currentScene.createTrails()"));
    AppHarness::Qml(QStringLiteral(
        "(function() { var a = currentScene.getAnnotationByUUID(currentScene.createNewAnnotation());"
        " a.addStroke([[300, 200, 420, 260], [420, 260, 520, 220]]); a.showAnnotationPlane(true); })()"));
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    {
        const auto lock = m_Renderer->LockRenderer();
        const std::vector<renderer::BoneRecord>& records = m_Renderer->GetBoneRecords();
        int shapes = 0, bones = 0;
        for (const renderer::BoneRecord& record : records)
            (record.kind == renderer::BoneRecord::kClipSpaceBone || record.kind == renderer::BoneRecord::kWorldSpaceBone
                    ? bones
                    : shapes)++;
        EXPECT_GT(shapes, 5);
        EXPECT_GT(bones, 5);
        // The spine's trail over the keyed frames, and the annotation with its stroke.
        const std::vector<renderer::PolylineClass>& lines = m_Renderer->GetPolylines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
            [](const renderer::PolylineClass& line) { return line.m_Visible && line.m_PointCount > 10; }));
        ASSERT_EQ(m_Renderer->GetAnnotations().size(), 1u);
        EXPECT_TRUE(m_Renderer->GetAnnotations()[0].m_InScene);
    }
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("bones-annotation-and-trail"));

    {
        // Two keys selected in the curve view, moved on all channels by the curve editor.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        std::vector<std::string> keys;
        for (const std::string& curve : graph->GetNodesOfType(T::TAnimCurve))
            for (const std::string& key : command::AnimLayerImpl::GetKeys(curve))
                if (keys.size() < 2) {
                    graph->SetAttributeValue(key, "KeyManipulationMode", static_cast<scene::KeyManipulationMode>(7));
                    keys.push_back(key);
                }
        graph->SetAttributeValue(command::SceneImpl::GetDefaultKeysInACVSelectionGroup(), "Nodes", keys);
    }
    AppHarness::Qml(QStringLiteral("currentScene.setSceneMode(1)"));
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    {
        const auto lock = m_Renderer->LockRenderer();
        int keyed = 0, selected = 0;
        for (const renderer::AncurveClass* curve : m_Renderer->GetAncurves()) {
            if (!curve->m_Shown || curve->m_Keys.size() != 3)
                continue;
            ++keyed;
            for (const renderer::AncurveClass::Key& key : curve->m_Keys)
                selected += key.inViewSelection ? 1 : 0;
        }
        EXPECT_EQ(keyed, 1);
        EXPECT_EQ(selected, 2);
    }
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("curve-view-selected-keys"));

    // A click on the Y value of the key at frame 10 selects that key alone, on Y only.
    QTest::mouseClick(m_Window, Qt::LeftButton, Qt::NoModifier, KeyPixel(10.0, 1));
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    EXPECT_EQ(ViewSelection(), (std::vector<std::pair<float, int>> { { 10.0f, 2 } }));

    // A rectangle drawn with the right button around the three values of the key at frame 20 selects that key on
    // all three channels in place of the clicked one.
    const QPoint x20 = KeyPixel(20.0, 0), y20 = KeyPixel(20.0, 1), z20 = KeyPixel(20.0, 2);
    const QPoint from(x20.x() - 8, std::min({ x20.y(), y20.y(), z20.y() }) - 8);
    const QPoint to(x20.x() + 8, std::max({ x20.y(), y20.y(), z20.y() }) + 8);
    QTest::mousePress(m_Window, Qt::RightButton, Qt::NoModifier, from);
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        QMouseEvent move(QEvent::MouseMove, at, m_Window->mapToGlobal(at), Qt::NoButton, Qt::RightButton, {});
        QCoreApplication::sendEvent(m_Window, &move);
        AppHarness::Spin(20);
    }
    QTest::mouseRelease(m_Window, Qt::RightButton, Qt::NoModifier, to);
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    EXPECT_EQ(ViewSelection(), (std::vector<std::pair<float, int>> { { 20.0f, 7 } }));
}

} // namespace

} // namespace velk::test
