/*
 * Checks the pose and keyframe calls of currentScene. Poses live as attributes of the default pose
 * sequence: an ordered list of uuids, a current index and a current pose, which the tests read
 * straight from the graph after each script call. Keyframes are published as the context property
 * internalKeyframesModel, a list of wrappers that resetKeyframesModel rebuilds from the animation
 * layer. Tests that add keys through the Impl class therefore have to reset the model before they
 * read it or move anything in it.
 */
#include "jsengine/SceneCallFixture.h"

#include "command/AnimLayer.h"
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsengine/JSWrapperKeyframe.h"
#include "maths/Real3.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>

#include <mutex>

namespace velk::test {

namespace scene_poses_test {

class ScenePosesTest : public SceneCallFixture {
protected:
    std::string Sequence() const { return command::SceneImpl::GetDefaultPoseSequence(); }
    // Read anew from the graph at each call, so a value kept from before a script call shows the
    // earlier order.
    std::vector<std::string> Poses() { return Value<std::vector<std::string>>(Sequence(), "Poses"); }
    int CurrentIndex() { return Value<int>(Sequence(), "CurrentPoseIndex"); }

    // Three poses, the third one current.
    std::vector<std::string> ThreePoses()
    {
        for (const char* name : { "Pose_0", "Pose_1", "Pose_2" })
            command::Scene::CreatePose(name);
        return Poses();
    }

    // A translation key of the root joint at each frame.
    void KeyHipsAt(std::initializer_list<double> frames)
    {
        const std::string hips = UuidOf("Hips");
        // Taken after UuidOf and held over the whole loop, as AddTKey is called on the Impl class
        // directly. The ASSERT ends only this helper, not the calling test.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        for (double frame : frames)
            ASSERT_TRUE(command::AnimLayerImpl::AddTKey(hips, "LocalTranslation", frame, maths::Real3(0.0, 1.0, 0.0)));
    }

    // Asks the QML context again each time, because a reset puts a new list in the property.
    static QList<QObject*> Model()
    {
        return sQml->rootContext()->contextProperty(QStringLiteral("internalKeyframesModel")).value<QList<QObject*>>();
    }

    static std::vector<double> ModelTimes()
    {
        std::vector<double> times;
        for (QObject* keyframe : Model())
            times.push_back(qobject_cast<jsengine::JSWrapperKeyframe*>(keyframe)->getTime());
        return times;
    }

    // Selects all the keys at that time. The times are compared exactly, so the caller must pass
    // the very value used for the key; without a match nothing is selected.
    static void SelectKeyframeAt(double time)
    {
        for (const auto& [at, keyframe] : command::AnimLayer::GetKeyframes())
            if (at == time)
                command::AnimLayer::SelectKeyframe(keyframe.keys, true, false);
    }
};

TEST_F(ScenePosesTest, CommandsSentCarryTheirKeys)
{
    // First and last share one command with setCurrentPoseInDefaultSequence: index 0 is the first
    // pose and -1 the last, so the caller needn't know how many there are.
    ExpectSends({
        { "currentScene.createPose('Pose_3')", "scene.createPose poseName:Pose_3 " },
        { "currentScene.applyFirstPoseInDefaultSequence()", "scene.setCurrentPoseInDefaultSequence poseIndex:0 " },
        { "currentScene.applyLastPoseInDefaultSequence()", "scene.setCurrentPoseInDefaultSequence poseIndex:-1 " },
        { "currentScene.applyNextPoseInDefaultSequence()", "scene.applyNextPoseInDefaultSequence " },
        { "currentScene.applyPreviousPoseInDefaultSequence()", "scene.applyPreviousPoseInDefaultSequence " },
        { "currentScene.setCurrentPoseInDefaultSequence(2)", "scene.setCurrentPoseInDefaultSequence poseIndex:2 " },
        { "currentScene.copySelectedJoints()", "scene.copySelectedJoints " },
        { "currentScene.pasteSelectedJoints()", "scene.pasteSelectedJoints " },
        { "currentScene.setCurrentPoseAsRefPose()", "scene.setCurrentPoseAsRefPose " },
        { "currentScene.setCurrentPoseAsPreferredPose()", "scene.setCurrentPoseAsPreferredPose " },
        { "currentScene.setRefPoseMode(2)", "scene.setRefPoseMode refPoseMode:2 " },
        { "currentScene.setRefPoseVisibility(false)", "scene.setRefPoseVisibility visible:false " },
    });
}

TEST_F(ScenePosesTest, FirstAndLastPoseAreAppliedThroughTheSequence)
{
    const std::vector<std::string> poses = ThreePoses();
    ASSERT_EQ(poses.size(), 3U);
    Qml(QStringLiteral("currentScene.applyFirstPoseInDefaultSequence()"));
    EXPECT_EQ(CurrentIndex(), 0);
    Qml(QStringLiteral("currentScene.applyLastPoseInDefaultSequence()"));
    // CurrentPose is read after a forced redraw and a render update. By then the -1 that was sent
    // has become the real index, 2 for three poses.
    command::Scene::ForceRedraw();
    m_Renderer->RenderUpdate();
    EXPECT_EQ(Value<std::string>(Sequence(), "CurrentPose"), poses[2]);
    EXPECT_EQ(CurrentIndex(), 2);
}

TEST_F(ScenePosesTest, PushedOrderBecomesTheSequenceWithoutVersionOrSignal)
{
    const std::vector<std::string> poses = ThreePoses();
    // The new order, third, first, second, differs from the old one at every place, so a list left
    // as it was can't pass.
    Qml(QStringLiteral("currentScene.pushPosesModelFromGUIToSG(['%1', '%2', '%3'])")
            .arg(QString::fromStdString(poses[2]), QString::fromStdString(poses[0]), QString::fromStdString(poses[1])));
    EXPECT_EQ(Poses(), (std::vector<std::string> { poses[2], poses[0], poses[1] }));
    EXPECT_TRUE(m_Bus->Signals().empty());

    // An empty array is a valid order and clears the sequence. Saving a keyframe afterwards must
    // not create a pose.
    Qml(QStringLiteral("currentScene.pushPosesModelFromGUIToSG([])"));
    EXPECT_TRUE(Poses().empty());
    Qml(QStringLiteral("currentScene.saveKeyframeToDefaultSequence()"));
    EXPECT_TRUE(Poses().empty());
}

// Deleting at index 0 goes round to the end: of the two poses left, the last becomes current, not
// the one that moved into the free place.
TEST_F(ScenePosesTest, DeletingTheFirstPoseMakesTheLastCurrentAndTheOnlyOneLeavesNone)
{
    const std::vector<std::string> poses = ThreePoses();
    command::Scene::SetCurrentPoseInDefaultSequence(0);
    Qml(QStringLiteral("currentScene.deleteCurrentKeyframeInDefaultSequence()"));
    EXPECT_EQ(Poses(), (std::vector<std::string> { poses[1], poses[2] }));
    m_Renderer->RenderUpdate();
    EXPECT_EQ(Value<std::string>(Sequence(), "CurrentPose"), poses[2]);

    // Cuts the sequence down to one pose, so the next deletion empties it. The index then rests at
    // 0 even though there is no pose for it.
    Qml(QStringLiteral("currentScene.pushPosesModelFromGUIToSG(['%1'])").arg(QString::fromStdString(poses[1])));
    Qml(QStringLiteral("currentScene.deleteCurrentKeyframeInDefaultSequence()"));
    EXPECT_TRUE(Poses().empty());
    EXPECT_EQ(CurrentIndex(), 0);
}

TEST_F(ScenePosesTest, SavingAKeyframeStoresTheJointsInTheCurrentPose)
{
    const std::vector<std::string> poses = ThreePoses();
    command::Scene::SetCurrentPoseInDefaultSequence(1);
    const std::string spine = UuidOf("Spine");
    SetValue(spine, "LocalTranslation", maths::Real3(0.0, 0.5, 0.25));
    Qml(QStringLiteral("currentScene.saveKeyframeToDefaultSequence()"));
    // Names and translations are parallel lists: the place of Spine in the first is the place of
    // its value in the second. The two assertions before the lookup make sure that the place
    // exists.
    const auto names = Value<std::vector<std::string>>(poses[1], "JointNames");
    const auto translations = Value<std::vector<maths::Real3>>(poses[1], "LocalTranslations");
    const auto at = std::find(names.begin(), names.end(), "Spine");
    ASSERT_NE(at, names.end());
    ASSERT_EQ(translations.size(), names.size());
    EXPECT_EQ(translations[static_cast<std::size_t>(at - names.begin())], maths::Real3(0.0, 0.5, 0.25));
    // Pose 0 must not hold the same translations, which shows that the save did not go to it as
    // well.
    EXPECT_NE(Value<std::vector<maths::Real3>>(poses[0], "LocalTranslations"), translations);
}

TEST_F(ScenePosesTest, KeyframeModelIsPublishedInTimeOrderAndRebuiltAnew)
{
    // Added out of order on purpose: 12, 3, 8 must be published as 3, 8, 12.
    KeyHipsAt({ 12.0, 3.0, 8.0 });
    Qml(QStringLiteral("currentScene.resetKeyframesModel()"));

    EXPECT_EQ(ModelTimes(), (std::vector<double> { 3.0, 8.0, 12.0 }));
    EXPECT_EQ(Qml(QStringLiteral("internalKeyframesModel.length")).toInt(), 3);
    EXPECT_DOUBLE_EQ(Qml(QStringLiteral("internalKeyframesModel[1].time")).toDouble(), 8.0);

    ASSERT_FALSE(Model().isEmpty());
    // A QPointer turns null when its object is destroyed, so it can be asked later without
    // touching freed memory. While the old keyframe still lives, the new one can't share its
    // address, which makes the comparison below reliable.
    QPointer<QObject> first = Model().front();
    Qml(QStringLiteral("currentScene.resetKeyframesModel()"));
    ASSERT_FALSE(Model().isEmpty());
    QObject* second = Model().front();
    EXPECT_NE(second, first.data());
    // The replaced keyframes go once the event loop has run.
    EXPECT_FALSE(first.isNull());
    // Delivers the pending deferred deletions at once, as no event loop runs in the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

// A move that would put two keyframes at one time is refused as a whole and answers false, as does
// a delta too small to count.
TEST_F(ScenePosesTest, OffsetMovesSelectedKeyframesUnlessTheyWouldMeet)
{
    struct Case {
        const char* name;
        double delta;
        bool moved;
        std::vector<double> times;
    };
    // Each case starts from keys at 10 and 12 with the one at 10 selected: a delta of 2 would land
    // on 12 and is refused, 1 gives 11, and -4 gives 6.
    const Case cases[] = {
        { "below the threshold", 0.000001, false, { 10.0, 12.0 } },
        { "onto the other keyframe", 2.0, false, { 10.0, 12.0 } },
        { "one frame later", 1.0, true, { 11.0, 12.0 } },
        { "backwards", -4.0, true, { 6.0, 12.0 } },
    };
    KeyHipsAt({ 10.0, 12.0 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Qml(QStringLiteral("currentScene.resetKeyframesModel()"));
        SelectKeyframeAt(10.0);
        // Written with 17 significant digits, the delta reaches the script as the same double.
        EXPECT_EQ(
            Qml(QStringLiteral("currentScene.offsetSelectedKeyframes(%1)").arg(c.delta, 0, 'g', 17)).toBool(), c.moved);
        EXPECT_EQ(ModelTimes(), c.times);
        std::vector<double> keyTimes;
        // The layer is read as well as the model, so a move that changed only the published list
        // would fail. The step back at the end of the loop needs the moved keyframe to be still
        // selected.
        for (const auto& entry : command::AnimLayer::GetKeyframes())
            keyTimes.push_back(entry.first);
        EXPECT_EQ(keyTimes, c.times);
        // Back to 10 for the next case.
        if (c.moved)
            Qml(QStringLiteral("currentScene.offsetSelectedKeyframes(%1)").arg(-c.delta, 0, 'g', 17));
    }
}

// Having nothing to move counts as success, first with no keyframes at all and then with two that
// are not selected.
TEST_F(ScenePosesTest, OffsetOverNoSelectedKeyframeSucceedsAndChangesNothing)
{
    Qml(QStringLiteral("currentScene.resetKeyframesModel()"));
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.offsetSelectedKeyframes(3)")).toBool());
    KeyHipsAt({ 10.0, 12.0 });
    command::AnimLayer::DeselectAllKeys();
    Qml(QStringLiteral("currentScene.resetKeyframesModel()"));
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.offsetSelectedKeyframes(3)")).toBool());
    EXPECT_EQ(ModelTimes(), (std::vector<double> { 10.0, 12.0 }));
}

// The joint is selected first because both calls work on the selection. The answers are plain
// booleans, and the copy has to come before the paste.
TEST_F(ScenePosesTest, CopyAndPasteAnswerWhetherTheyWorked)
{
    command::Scene::SelectByUuid(UuidOf("Spine"), true, false);
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.copySelectedJoints()")).toBool());
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.pasteSelectedJoints()")).toBool());
}

} // namespace scene_poses_test

} // namespace velk::test
