// The bones, the annotation and trail overlays and the curve view, drawn by the real renderer in the real
// window: what each frame built, and screenshots of what the user sees.

#include "support/AppHarness.h"
#include "support/ImportedCharacter.h"

#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "renderer/AncurveClass.h"
#include "renderer/BoneRecords.h"
#include "renderer/OVRARenderer.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

#include <mutex>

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
        m_Renderer = dynamic_cast<renderer::OVRARenderer*>(command::CommandImpl::GetRenderer());
        ASSERT_NE(m_Renderer, nullptr);
        command::Scene::CreateNew();
        AppHarness::Qml(QStringLiteral("currentScene.setSceneMode(0)"));
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
    }

    // The small character, keyed at frames 0, 10 and 20 on its spine, handed to the renderer as an import is.
    std::string AddKeyedCharacter()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        ImportSmallCharacter(*graph);
        command::CommandImpl::AddNodesToRenderer(graph->GetNodesOfType(T::Joint));
        // The keying commands queue the curves they make themselves.
        const std::string spine = graph->GetNodeUuidByName(T::Joint, "Spine");
        for (const auto& [frame, y] : { std::pair { 0.0, 0.0 }, std::pair { 10.0, 0.3 }, std::pair { 20.0, -0.2 } })
            command::AnimLayerImpl::AddTKey(spine, "LocalTranslation", frame, maths::Real3(0.1, y, 0.2));
        graph->SetChanged(true);
        return spine;
    }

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
}

} // namespace

} // namespace velk::test
