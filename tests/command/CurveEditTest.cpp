#include "command/CurveEdit.h"
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/CurveEditImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Vec2.h"
#include "numik/NumIKOpenCL.h"
#include "scene/NodeType.h"
#include "scene/Polyline.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command::curveedittest {

namespace T = scene::NodeTypes;

// A key as the user sees it: where it stands and what it holds.
struct KeyValue {
    double time = 0.0;
    maths::Real3 rotation;
    bool operator==(const KeyValue& o) const { return time == o.time && rotation.Equals(o.rotation, 1e-12); }
};

// The small character with its left elbow keyed over frames 0 to 24 and a trail on its wrist.
class CurveEditTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        CommandRunner::Query([] { return CurveEditImpl::SetPartialCurveEdit(true); });
        ImportCharacter();
        m_Elbow = Joint("LeftElbow");
        m_Wrist = Joint("LeftWrist");
        KeyElbow({ { 0.0, 0.0 }, { 8.0, 0.4 }, { 16.0, 0.9 }, { 24.0, 1.2 } });
        SetTimeValue("PlaybackEndFrame", 24.0);
        SetTimeValue("CurrentFrame", 0.0);
        {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            SceneImpl::MarkPosesCacheStale();
        }
        Scene::SelectByUuids({ m_Wrist }, true, false);
        ASSERT_TRUE(Scene::CreateTrails());
        ASSERT_EQ(m_Graph->GetNodesOfType(T::Trail).size(), 1U);
        Scene::CreateVersion();
        m_Bus->Clear();
    }

    std::string Joint(const std::string& name)
    {
        return CommandRunner::Query([&name] { return SceneImpl::GetJointByName(name); });
    }

    void KeyElbow(const std::vector<std::pair<double, double>>& keys)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const std::string curve = m_Graph->CreateNode(T::ExpMapAnimCurve, "curve");
        ASSERT_TRUE(m_Graph->Connect(m_Graph->GetDefaultTimeUuid(), "CurrentFrameOut", curve, "Frame"));
        for (const auto& key : keys) {
            const std::string node = m_Graph->CreateNode(T::ExpMapKey, "key");
            m_Graph->SetAttributeValue(node, "KnotValue", key.first);
            m_Graph->SetAttributeValue(
                node, "ParentRotation", maths::QuatExpMap(maths::Quaternion({ 0, 0, 1 }, key.second)));
            ASSERT_TRUE(m_Graph->Connect(node, "Self", curve, "ControlPoints"));
        }
        ASSERT_TRUE(m_Graph->Connect(curve, "CurrentR", m_Elbow, "LocalRotation"));
    }

    // Every rotation key of the scene by uuid.
    std::map<std::string, KeyValue> Keys()
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        std::map<std::string, KeyValue> keys;
        for (const std::string& key : m_Graph->GetNodesOfType(T::ExpMapKey)) {
            KeyValue value;
            maths::QuatExpMap rotation;
            m_Graph->GetAttributeValue(key, "KnotValue", value.time);
            m_Graph->GetAttributeValue(key, "ParentRotation", rotation);
            value.rotation = rotation.GetExpMap();
            keys[key] = value;
        }
        return keys;
    }

    // The trail point of a frame on the screen.
    maths::Vec2 Pixel(std::size_t frame)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        scene::Polyline trail;
        m_Graph->GetAttributeValue(m_Graph->GetNodesOfType(T::Trail).front(), "Polyline", trail);
        return SceneImpl::NDCToScreen(trail.GetPoint(frame)->GetPosition());
    }

    // Press on the trail at frame 4, a stroke bowed away from it, release on it at frame 12.
    int DrawAcrossTheTrail()
    {
        const maths::Vec2 from = Pixel(4);
        const maths::Vec2 to = Pixel(12);
        CurveEdit::StartCurveEdit(static_cast<int>(from.x), static_cast<int>(from.y));
        for (int i = 1; i < 10; ++i) {
            const double u = i / 10.0;
            CurveEdit::AddLineCurveEdit(static_cast<int>(from.x + (to.x - from.x) * u),
                static_cast<int>(from.y + (to.y - from.y) * u + 40.0 * u * (1.0 - u)));
        }
        return CurveEdit::EndCurveEdit(static_cast<int>(to.x), static_cast<int>(to.y));
    }

    std::string m_Elbow;
    std::string m_Wrist;
};

TEST_F(CurveEditTest, StrokeAwayFromEveryTrailChangesNothing)
{
    const auto before = Keys();
    CurveEdit::StartCurveEdit(-4000, -4000);
    CurveEdit::AddLineCurveEdit(-3990, -3990);
    EXPECT_EQ(CurveEdit::EndCurveEdit(-3980, -3980), 1);
    EXPECT_EQ(Keys(), before);
    EXPECT_EQ(m_Bus->Count("timelineKeysChanged"), 1);
    EXPECT_EQ(CommandRunner::Query([] { return CurveEditImpl::GetStrokePolyline().GetPointCount(); }), 0U);
}

TEST_F(CurveEditTest, ClickWithoutDragIsTooShortToFit)
{
    const auto before = Keys();
    const maths::Vec2 at = Pixel(6);
    CurveEdit::StartCurveEdit(static_cast<int>(at.x), static_cast<int>(at.y));
    EXPECT_EQ(CurveEdit::EndCurveEdit(static_cast<int>(at.x), static_cast<int>(at.y)), 2);
    EXPECT_EQ(Keys(), before);
}

// The default PFIK mode is 0: the edit stops before the solve, tells why and leaves every key as it was.
TEST_F(CurveEditTest, WithoutTheMultiFrameSolveEveryKeyStays)
{
    const auto before = Keys();
    EXPECT_EQ(DrawAcrossTheTrail(), -4);
    EXPECT_EQ(Keys(), before);
    EXPECT_EQ(m_Bus->CountReports("multi-frame IK solve"), 1);
    EXPECT_TRUE(m_Graph->GetNodesOfType(T::NumIKEffector).empty());
}

TEST_F(CurveEditTest, EditRewritesTheKeysOfTheEditedRangeOnlyInOneUndoStep)
{
    setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
    numik::NumIKOpenCL::Release();
    ASSERT_EQ(Scene::SetPFIKMode(1), 1);
    Scene::CreateVersion();
    const auto before = Keys();
    const std::size_t effectors = m_Graph->GetNodesOfType(T::NumIKEffector).size();

    EXPECT_EQ(DrawAcrossTheTrail(), 0);
    const auto after = Keys();
    EXPECT_NE(after, before);
    // Keys outside frames 4 to 13 are the very same keys with the same values.
    for (const auto& [uuid, key] : before) {
        if (key.time < 3.0 || key.time > 14.0) {
            ASSERT_EQ(after.count(uuid), 1U) << key.time;
            EXPECT_EQ(after.at(uuid), key) << key.time;
        }
    }
    for (const auto& [uuid, key] : after) {
        if (before.count(uuid) == 0) {
            EXPECT_GE(key.time, 3.0);
            EXPECT_LE(key.time, 14.0);
        }
    }
    EXPECT_EQ(m_Graph->GetNodesOfType(T::NumIKEffector).size(), effectors);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        ASSERT_TRUE(m_Graph->Undo());
    }
    EXPECT_EQ(Keys(), before);
    numik::NumIKOpenCL::Release();
    unsetenv(numik::NumIKOpenCL::kAllowCpuVariable);
}

// The multi-frame solve of a release reports the frames it has solved to the progress panel, with the scene
// mutex held as a file operation's reports are, and lets the interface breathe meanwhile: a command that arrives
// then stands back with one warning, and the panel goes once the solve is over.
TEST_F(CurveEditTest, EditShowsTheSolvesProgressWhileCommandsStandBack)
{
    setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
    numik::NumIKOpenCL::Release();
    ASSERT_EQ(Scene::SetPFIKMode(1), 1);
    Scene::CreateVersion();
    m_Bus->Clear();
    struct Step {
        double percent;
        std::string text;
        bool locked;
    };
    std::vector<Step> steps;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&steps](double percent, const QString& text) {
            steps.push_back({ percent, text.toStdString(), gSceneMutex.IsHeldByCurrentThread() });
        });
    // A frame change and a second stroke's release, queued to run while the solve lets events through.
    double frameDuringSolve = -1.0;
    int releaseDuringSolve = -1;
    const maths::Vec2 elsewhere = Pixel(20);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            frameDuringSolve = Scene::SetCurrentFrame(7.0);
            CurveEdit::AddLineCurveEdit(static_cast<int>(elsewhere.x), static_cast<int>(elsewhere.y));
            releaseDuringSolve = CurveEdit::EndCurveEdit(static_cast<int>(elsewhere.x), static_cast<int>(elsewhere.y));
        },
        Qt::QueuedConnection);
    const auto before = Keys();

    EXPECT_EQ(DrawAcrossTheTrail(), 0);
    ASSERT_GE(steps.size(), 2U);
    EXPECT_EQ(steps.front().percent, 0.0);
    for (const Step& step : steps) {
        EXPECT_EQ(step.text.rfind("Multi-frame IK: ", 0), 0U) << step.text;
        EXPECT_NE(step.text.find(" frames solved"), std::string::npos) << step.text;
        EXPECT_TRUE(step.locked) << step.text;
    }
    const std::vector<std::string> signalNames = m_Bus->Signals();
    EXPECT_EQ(m_Bus->Count("progressFinished"), 1);
    const auto lastStep = std::find(signalNames.rbegin(), signalNames.rend(), "progressChanged").base();
    EXPECT_NE(std::find(lastStep, signalNames.end(), "progressFinished"), signalNames.end());
    EXPECT_EQ(frameDuringSolve, 0.0);
    EXPECT_EQ(releaseDuringSolve, 1);
    EXPECT_NE(Keys(), before);
    EXPECT_EQ(m_Bus->Count("timelineKeysChanged"), 1);
    EXPECT_EQ(m_Bus->CountReports("the IK solve is still running"), 1);
    EXPECT_EQ(m_Bus->CountReports("a file is being read or written"), 0);
    EXPECT_EQ(Scene::SetCurrentFrame(7.0), 7.0);
    numik::NumIKOpenCL::Release();
    unsetenv(numik::NumIKOpenCL::kAllowCpuVariable);
}

} // namespace velk::command::curveedittest
