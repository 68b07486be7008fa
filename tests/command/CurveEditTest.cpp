#include "command/CurveEdit.h"
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/CurveEditImpl.h"
#include "command/Joint.h"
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
#include "support/DocumentSnapshot.h"
#include "support/OpenCLDevices.h"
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
    void SetUp() override { SetUpTake({ { 0.0, 0.0 }, { 8.0, 0.4 }, { 16.0, 0.9 }, { 24.0, 1.2 } }); }

    // The elbow's keys (frame, turn) and a playback range from frame 0 to the last key.
    void SetUpTake(const std::vector<std::pair<double, double>>& keys)
    {
        CommandHarness::SetUp();
        CommandRunner::Query([] { return CurveEditImpl::SetPartialCurveEdit(true); });
        ImportCharacter();
        m_Elbow = Joint("LeftElbow");
        m_Wrist = Joint("LeftWrist");
        KeyElbow(keys);
        SetTimeValue("EndFrame", keys.back().first);
        SetTimeValue("PlaybackEndFrame", keys.back().first);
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

    // Press on the trail at frame 4, a stroke bowed away from it by `bow` pixels, release on it at frame 12.
    int DrawAcrossTheTrail(std::size_t from = 4, std::size_t to = 12, double bow = 40.0)
    {
        const maths::Vec2 start = Pixel(from);
        const maths::Vec2 end = Pixel(to);
        CurveEdit::StartCurveEdit(static_cast<int>(start.x), static_cast<int>(start.y));
        for (int i = 1; i < 10; ++i) {
            const double u = i / 10.0;
            CurveEdit::AddLineCurveEdit(static_cast<int>(start.x + (end.x - start.x) * u),
                static_cast<int>(start.y + (end.y - start.y) * u + bow * u * (1.0 - u)));
        }
        return CurveEdit::EndCurveEdit(static_cast<int>(end.x), static_cast<int>(end.y));
    }

    // The multi-frame solve on the OpenCL device (PoCL on the CPU), with this starting point made a version.
    void AllowTheMultiFrameSolve()
    {
        test::AllowOpenCLOnTheCpu();
        ASSERT_EQ(Scene::SetPFIKMode(1), 1);
        Scene::CreateVersion();
        m_Bus->Clear();
    }

    // Every node of the scene whose changes the history keeps, as its document holds it.
    QJsonObject Document()
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return test::NormalisedDocument(m_Graph->ToJsonDocument());
    }

    scenegraph::SGNumIKManager* Manager()
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return dynamic_cast<scenegraph::SGNumIKManager*>(
            m_Graph->GetNode(m_Graph->GetNodesOfType(T::NumIKManager).front()));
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

// Each stroke is solved for its own path: a second stroke over the same frames writes keys of its own, not the first
// stroke's pose again.
TEST_F(CurveEditTest, EachStrokeIsSolvedForItsOwnPath)
{
    AllowTheMultiFrameSolve();
    ASSERT_EQ(DrawAcrossTheTrail(4, 12, 40.0), 0);
    const auto first = Keys();
    ASSERT_EQ(DrawAcrossTheTrail(4, 12, -60.0), 0);
    EXPECT_GT(Manager()->GetIterationCount(), 0);
    std::vector<KeyValue> second;
    for (const auto& [uuid, key] : Keys()) {
        second.push_back(key);
    }
    for (const auto& [uuid, key] : first) {
        if (key.time > 4.0 && key.time < 12.0) {
            EXPECT_EQ(std::count(second.begin(), second.end(), key), 0) << "the first stroke's key at " << key.time;
        }
    }
    test::ForgetOpenCLOnTheCpu();
}

// A long edit with every layer busy, as a user's take has them: the elbow keyed every 20 frames over 0 to 200,
// seven joints pinned where they stand at priorities 2 to 8 below the edited wrist's effector, eight layers in all,
// and NumIKMaxIters far above the solve's budget.
class LongCurveEditTest : public CurveEditTest {
protected:
    static constexpr int kLayers = 8;

    void SetUp() override
    {
        std::vector<std::pair<double, double>> keys;
        for (int frame = 0; frame <= 200; frame += 20) {
            keys.emplace_back(frame, 0.006 * frame);
        }
        SetUpTake(keys);
        const char* pinned[] = { "RightWrist", "Chest", "LeftAnkle", "RightAnkle", "RightElbow", "Spine", "LeftBall" };
        int priority = 2;
        for (const char* name : pinned) {
            Scene::SelectByUuids({ Joint(name) }, true, false);
            const std::vector<std::string> effectors = command::Joint::AttachNumIKEffector();
            ASSERT_FALSE(effectors.empty()) << name;
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            for (const std::string& effector : effectors) {
                m_Graph->SetAttributeValue(effector, "Priority", priority);
            }
            ++priority;
        }
        Scene::SelectByUuids({ m_Wrist }, true, false);
        ASSERT_EQ(Scene::SetNumIKMaxIters(400), 400);
        Scene::CreateVersion();
    }

    // A stroke from the wrist's trail at frame 5 to frame 195, bowed far enough that the arm stretches.
    int DrawTheLongStroke() { return DrawAcrossTheTrail(5, 195, 400.0); }
};

// The multi-frame solve of a 200-frame window on eight layers ends within the budget of its steps, far below
// NumIKMaxIters, however its steps go, and the stroke's keys are written.
TEST_F(LongCurveEditTest, ALongEditOnEveryLayerEndsWithinItsBudget)
{
    AllowTheMultiFrameSolve();
    const auto before = Keys();
    scenegraph::SGNumIKManager* manager = Manager();
    std::size_t layers = 0;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&](double, const QString&) { layers = manager->GetIKManager()->GetLayers().size(); });
    EXPECT_EQ(DrawTheLongStroke(), 0);
    ASSERT_EQ(layers, static_cast<std::size_t>(kLayers));
    const int frames = manager->GetIKManager()->GetFrameCount();
    EXPECT_GE(frames, 190);
    EXPECT_LE(manager->GetIterationCount(), scenegraph::MultiFramePasses::kStepsPerLayer * kLayers);
    EXPECT_NE(Keys(), before);
    test::ForgetOpenCLOnTheCpu();
}

// The user's Cancel under the progress ring, pressed while the solve lets events run after a few passes: the solve
// ends at once, the scene is the one before the stroke, with no step of the stroke in the history, and undo and
// redo go on from there as if it had never been drawn.
TEST_F(LongCurveEditTest, ACancelDuringTheSolveGivesTheSceneBackWhole)
{
    AllowTheMultiFrameSolve();
    // The user's last step before the stroke, which undo takes back next.
    const QJsonObject beforeTheStep = Document();
    const std::string knee = Joint("RightKnee");
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->SetAttributeValue(knee, "Sketchable", false);
    }
    Scene::CreateVersion();
    const QJsonObject before = Document();
    const bool modified = Scene::IsModified();
    const std::size_t trajectories = m_Graph->GetNodesOfType(T::Trajectory).size();
    int reports = 0;
    bool reached = false;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&](double, const QString&) {
            // The click lands while the third report lets events run.
            if (++reports == 3) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [&reached] { reached = Scene::CancelOperation(); },
                    Qt::QueuedConnection);
            }
        });

    EXPECT_EQ(DrawTheLongStroke(), CurveEditImpl::kCancelled);
    EXPECT_TRUE(reached);
    EXPECT_EQ(reports, 3) << "the solve went on after the Cancel";
    EXPECT_EQ(Manager()->GetMultiFrameEnd(), scenegraph::MultiFramePasses::End::Cancelled);
    test::ExpectSameDocument(before, Document());
    EXPECT_EQ(Scene::IsModified(), modified);
    EXPECT_EQ(m_Graph->GetNodesOfType(T::Trajectory).size(), trajectories);
    EXPECT_EQ(m_Bus->Count("progressCancellable"), 2);
    EXPECT_EQ(m_Bus->Count("progressFinished"), 1);
    EXPECT_EQ(m_Bus->CountReports("The curve edit was cancelled."), 1);

    ASSERT_TRUE(Scene::Undo());
    test::ExpectSameDocument(beforeTheStep, Document());
    ASSERT_TRUE(Scene::Redo());
    test::ExpectSameDocument(before, Document());
    // The same stroke again, left to end, is applied.
    const auto keys = Keys();
    EXPECT_EQ(DrawTheLongStroke(), 0);
    EXPECT_NE(Keys(), keys);
    test::ForgetOpenCLOnTheCpu();
}

} // namespace velk::command::curveedittest
