#pragma once

// The small character's left elbow keyed over frames 0 to 24 (a curve on its rotation) with a trail on its wrist,
// and a stroke drawn over the trail by JSON commands alone, as the curve-edit tests and the long-operation tests use
// them.

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Vec2.h"
#include "scene/NodeType.h"
#include "scene/Polyline.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velk::test::keyed_elbow {

inline void KeyElbow(const std::string& elbow, const std::vector<std::pair<double, double>>& keys)
{
    namespace T = velk::scene::NodeTypes;
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    const std::string curve = graph->CreateNode(T::ExpMapAnimCurve, "curve");
    ASSERT_TRUE(graph->Connect(graph->GetDefaultTimeUuid(), "CurrentFrameOut", curve, "Frame"));
    for (const auto& [frame, angle] : keys) {
        const std::string node = graph->CreateNode(T::ExpMapKey, "key");
        graph->SetAttributeValue(node, "KnotValue", frame);
        graph->SetAttributeValue(node, "ParentRotation", maths::QuatExpMap(maths::Quaternion({ 0, 0, 1 }, angle)));
        ASSERT_TRUE(graph->Connect(node, "Self", curve, "ControlPoints"));
    }
    ASSERT_TRUE(graph->Connect(curve, "CurrentR", elbow, "LocalRotation"));
}

// The trail point of a frame, in view pixels.
inline maths::Vec2 TrailPixel(std::size_t frame)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    velk::scene::Polyline trail;
    graph->GetAttributeValue(graph->GetNodesOfType(velk::scene::NodeTypes::Trail).front(), "Polyline", trail);
    return command::SceneImpl::NDCToScreen(trail.GetPoint(frame)->GetPosition());
}

inline std::string PixelText(double pixel)
{
    return std::to_string(static_cast<int>(pixel));
}

inline json::Reply SendPoint(const char* command, const std::string& x, const std::string& y)
{
    return json::Send("scene", command, { { "x", x }, { "y", y } });
}

// Press on the trail at frame 4, a stroke bowed away from it, release on it at frame 12: the reply of the
// release.
inline json::Reply DrawAcrossTheTrail()
{
    const maths::Vec2 from = TrailPixel(4);
    const maths::Vec2 to = TrailPixel(12);
    EXPECT_EQ("true", SendPoint("startCurveEdit", PixelText(from.x), PixelText(from.y)).response);
    for (int i = 1; i < 10; ++i) {
        const double u = i / 10.0;
        const json::Reply point = SendPoint("addLineCurveEdit", PixelText(from.x + (to.x - from.x) * u),
            PixelText(from.y + (to.y - from.y) * u + 40.0 * u * (1.0 - u)));
        EXPECT_EQ("true", point.response);
    }
    return SendPoint("endCurveEdit", PixelText(to.x), PixelText(to.y));
}

// The harness's scene with the keyed elbow and the wrist's trail, one version made, the wrist selected.
class KeyedElbowHarness : public CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        ImportCharacter();
        m_Elbow = command::Scene::GetJointByName("LeftElbow");
        m_Wrist = command::Scene::GetJointByName("LeftWrist");
        KeyElbow(m_Elbow, { { 0.0, 0.0 }, { 8.0, 0.4 }, { 16.0, 0.9 }, { 24.0, 1.2 } });
        SetTimeValue("PlaybackEndFrame", 24.0);
        SetTimeValue("CurrentFrame", 0.0);
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            command::SceneImpl::MarkPosesCacheStale();
        }
        command::Scene::SelectByUuids({ m_Wrist }, true, false);
        ASSERT_TRUE(command::Scene::CreateTrails());
        command::Scene::CreateVersion();
        m_Bus->Clear();
    }

    std::string m_Elbow;
    std::string m_Wrist;
};

} // namespace velk::test::keyed_elbow
