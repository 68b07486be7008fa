/*
 * Checks the poses stored in the default sequence: how they are created, stepped through, saved,
 * deleted and reordered, and how a pose is sampled from curves. A test turns a joint, calls a
 * Scene command, then reads the sequence's list, its current index and the joint's rotation back
 * from the graph. Applying a pose writes to the joints, so tests turn a joint between storing and
 * applying to tell a pose that was applied from one that was merely left in place. The list and
 * the index are separate attributes, so the index can point past a list that was replaced by a
 * shorter one.
 */
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "spline/ExpMapControlPoint.h"
#include "spline/ExpMapSpline.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command::posestest {

namespace T = scene::NodeTypes;
constexpr double kPi = 3.14159265358979323846;

class PosesTest : public test::CharacterSceneHarness {
protected:
    // The value starts value-initialised, so a read that writes nothing gives zero, an empty
    // string or an empty list rather than garbage.
    template <typename V> V Value(const std::string& uuid, const char* attribute)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        V value {};
        m_Graph->GetAttributeValue(uuid, attribute, value);
        return value;
    }

    // V is deduced from the argument, so callers pass a typed vector or std::string() and not a
    // bare braced list, from which nothing can be deduced. A failed ASSERT ends only this helper,
    // not the test.
    template <typename V> void SetValue(const std::string& uuid, const char* attribute, const V& value)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        ASSERT_TRUE(m_Graph->SetAttributeValue(uuid, attribute, value)) << attribute;
    }

    std::string Joint(const std::string& name)
    {
        return CommandRunner::Query([&name] { return SceneImpl::GetJointByName(name); });
    }

    std::string Sequence() { return m_Graph->GetDefaultPosesSequenceUuid(); }
    std::vector<std::string> Poses() { return Value<std::vector<std::string>>(Sequence(), "Poses"); }
    int CurrentIndex() { return Value<int>(Sequence(), "CurrentPoseIndex"); }

    maths::Quaternion Rotation(const std::string& joint)
    {
        return Value<maths::QuatExpMap>(joint, "LocalRotation").GetQuaternion();
    }
    // Sets the rotation, it does not add to it: Turn(elbow, 0.5) followed by Turn(elbow, 1.0)
    // leaves the elbow at 1.0.
    void Turn(const std::string& joint, double angle)
    {
        SetValue(joint, "LocalRotation", maths::QuatExpMap(maths::Quaternion({ 0, 0, 1 }, angle)));
    }
};

void ExpectSameRotation(const maths::Quaternion& a, const maths::Quaternion& b, const std::string& what = "")
{
    // The sign is dropped below because q and -q are the same rotation.
    const double dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9) << what;
}

TEST_F(PosesTest, CreatePoseInsertsAfterTheCurrentPoseAndMakesItCurrent)
{
    const std::string p1 = Scene::CreatePose("P1");
    ASSERT_FALSE(p1.empty());
    EXPECT_EQ(Poses(), std::vector<std::string>({ p1 }));
    EXPECT_EQ(CurrentIndex(), 0);
    const std::string p2 = Scene::CreatePose("P2");
    EXPECT_EQ(Poses(), std::vector<std::string>({ p1, p2 }));
    EXPECT_EQ(CurrentIndex(), 1);
    // Goes back to the first pose, so that inserting after the current one differs from appending:
    // P3 lands at index 1, between P1 and P2.
    Scene::SetCurrentPoseInDefaultSequence(0);
    const std::string p3 = Scene::CreatePose("P3");
    EXPECT_EQ(Poses(), std::vector<std::string>({ p1, p3, p2 }));
    EXPECT_EQ(CurrentIndex(), 1);

    // The pose hangs under its own transform and stores every named joint of both characters.
    EXPECT_FALSE(m_Graph->GetNodeUuidByName(T::Transform, "P1_Transform").empty());
    // One name per joint node in the scene, so a joint left out of the pose would show in the
    // count.
    EXPECT_EQ(Value<std::vector<std::string>>(p1, "JointNames").size(), m_Graph->GetNodesOfType(T::Joint).size());
    EXPECT_EQ(m_Bus->Signals().size(), 0U);
}

TEST_F(PosesTest, SteppingWrapsAppliesAndLeavesASinglePoseAlone)
{
    const std::string elbow = Joint("LeftElbow");
    const std::string p1 = Scene::CreatePose("P1");
    // P1 was stored before this turn, so applying it would bring the elbow back to no rotation;
    // finding 0.5 afterwards shows it was not applied.
    Turn(elbow, 0.5);
    Scene::ApplyNextPoseInDefaultSequence(); // a single pose: not even re-applied
    ExpectSameRotation(Rotation(elbow), maths::Quaternion({ 0, 0, 1 }, 0.5));

    // The elbow still stands at 0.5, which P2 stores. With P1 at no turn and P3 at 1.0, the
    // elbow's angle tells which pose was applied.
    Scene::CreatePose("P2");
    Turn(elbow, 1.0);
    Scene::CreatePose("P3");
    EXPECT_EQ(CurrentIndex(), 2);
    Scene::ApplyNextPoseInDefaultSequence(); // past the last: the first
    EXPECT_EQ(CurrentIndex(), 0);
    ExpectSameRotation(Rotation(elbow), maths::Quaternion());
    Scene::ApplyPreviousPoseInDefaultSequence(); // before the first: the last
    EXPECT_EQ(CurrentIndex(), 2);
    ExpectSameRotation(Rotation(elbow), maths::Quaternion({ 0, 0, 1 }, 1.0));
    // Negative indices count back from the end: -2 in a list of three is -2 + 3 = 1, which is P2.
    Scene::SetCurrentPoseInDefaultSequence(-2);
    EXPECT_EQ(CurrentIndex(), 1);
    ExpectSameRotation(Rotation(elbow), maths::Quaternion({ 0, 0, 1 }, 0.5));
    (void)p1;
}

TEST_F(PosesTest, DeletingTheCurrentPoseAppliesTheOneBeforeIt)
{
    const std::string elbow = Joint("LeftElbow");
    Scene::CreatePose("P1");
    Turn(elbow, 0.7);
    const std::string p2 = Scene::CreatePose("P2");
    Turn(elbow, 0.0);
    Scene::SetCurrentPoseInDefaultSequence(0);
    // An angle that no pose holds, so the 0.7 expected after the deletion can only come from P2
    // being applied.
    Turn(elbow, 1.3);

    Scene::DeleteCurrentKeyframeInDefaultSequence(); // index 0 of [P1, P2]: -1 wraps to P2
    EXPECT_EQ(Poses(), std::vector<std::string>({ p2 }));
    // P2 was at index 1 and moves to 0 once P1 is gone; the index has to follow it.
    EXPECT_EQ(CurrentIndex(), 0);
    ExpectSameRotation(Rotation(elbow), maths::Quaternion({ 0, 0, 1 }, 0.7));
    EXPECT_TRUE(m_Graph->NodeExists(p2));

    // Removing the last pose leaves the index at 0, not at -1, although there is nothing for it to
    // point to.
    Scene::DeleteCurrentKeyframeInDefaultSequence();
    EXPECT_TRUE(Poses().empty());
    EXPECT_EQ(CurrentIndex(), 0);
    Turn(elbow, 0.2);
    Scene::SetCurrentPoseInDefaultSequence(-1); // empty: nothing applied
    ExpectSameRotation(Rotation(elbow), maths::Quaternion({ 0, 0, 1 }, 0.2));
}

TEST_F(PosesTest, SaveOverwritesTheCurrentPoseAndPushReplacesTheList)
{
    const std::string elbow = Joint("LeftElbow");
    const std::string p1 = Scene::CreatePose("P1");
    const std::string p2 = Scene::CreatePose("P2");
    Turn(elbow, 0.9);
    // P2 was created last and is current, so it takes the 0.9; P1 keeps the rotation it was stored
    // with.
    Scene::SaveKeyframeToDefaultSequence();
    Turn(elbow, 0.0);
    // Reverses the list, so index 0 now means P2. The elbow was put back to 0 just before, so 0.9
    // has to come from the saved pose.
    Scene::PushPosesModelFromGUIToSG({ p2, p1 });
    EXPECT_EQ(Poses(), std::vector<std::string>({ p2, p1 }));
    Scene::SetCurrentPoseInDefaultSequence(0);
    ExpectSameRotation(Rotation(elbow), maths::Quaternion({ 0, 0, 1 }, 0.9));
}

TEST_F(PosesTest, APoseWithListsOfUnequalLengthIsReadUpToTheShortest)
{
    const std::string elbow = Joint("LeftElbow");
    const std::string wrist = Joint("LeftWrist");
    const std::string pose = Scene::CreatePose("P");
    SetValue(pose, "JointNames", std::vector<std::string>({ "LeftElbow", "LeftWrist" }));
    SetValue(pose, "LocalTranslations", std::vector<maths::Real3>({ { 0, 0, 0 }, { 0, 0, 0 } }));
    SetValue(pose, "LocalRotations",
        std::vector<maths::Quaternion>({ maths::Quaternion({ 0, 0, 1 }, 0.4), maths::Quaternion({ 0, 0, 1 }, 0.6) }));
    // One scaling against two names, translations and rotations: only entry 0 is complete. The
    // elbow gets its 0.4, while the wrist keeps the 0.1 it is given next instead of the stored
    // 0.6.
    SetValue(pose, "LocalScalings", std::vector<maths::Real3>({ { 1, 1, 1 } }));
    Turn(wrist, 0.1);
    Scene::SetCurrentPoseInDefaultSequence(0);
    ExpectSameRotation(Rotation(elbow), maths::Quaternion({ 0, 0, 1 }, 0.4));
    ExpectSameRotation(Rotation(wrist), maths::Quaternion({ 0, 0, 1 }, 0.1));
}

TEST_F(PosesTest, StoredPoseLeavesOutJointsWithoutAName)
{
    const std::string elbow = Joint("LeftElbow");
    // The uuid was looked up before the name is cleared, since the joint can no longer be found by
    // name afterwards.
    SetValue(elbow, "Name", std::string());
    const std::string pose = Scene::CreatePose("P");
    EXPECT_EQ(Value<std::vector<std::string>>(pose, "JointNames").size(), m_Graph->GetNodesOfType(T::Joint).size() - 1);
    // The rotations shrink together with the names. The lists are matched by index, so skipping a
    // joint in only one of them would give later joints their neighbour's rotation.
    EXPECT_EQ(Value<std::vector<maths::Quaternion>>(pose, "LocalRotations").size(),
        m_Graph->GetNodesOfType(T::Joint).size() - 1);
}

TEST_F(PosesTest, DefaultPoseSitsUnderItsTransformOutsideTheSequence)
{
    const std::string pose = CommandRunner::Query([] { return SceneImpl::CreateDefaultPose(); });
    ASSERT_FALSE(pose.empty());
    const std::vector<std::string> transforms = m_Graph->GetConnectedNodes(pose, "ParentTransform", "WorldTransform");
    // Has to hold before front() is used below, which is undefined on an empty vector.
    ASSERT_EQ(transforms.size(), 1U);
    EXPECT_EQ(m_Graph->GetNode(transforms.front())->GetName(), "defaultPoseTransform");
    EXPECT_EQ(m_Graph->GetNode(pose)->GetName(), "defaultPose");
    EXPECT_EQ(Value<maths::Real3>(transforms.front(), "LocalTranslation"), maths::Real3(10, 10, 0));
    // The default pose stays out of the list, so stepping through the sequence does not reach it.
    EXPECT_TRUE(Poses().empty());
}

TEST_F(PosesTest, SamplePoseAtTimeEvaluatesEitherRotationCurveKind)
{
    spline::ExpMapSpline expMap("r");
    spline::ExpMapControlPoint first("k0");
    spline::ExpMapControlPoint second("k1");
    first.SetTime(0.0);
    first.SetValue(maths::QuatExpMap());
    second.SetTime(10.0);
    second.SetValue(maths::QuatExpMap(maths::Quaternion({ 0, 0, 1 }, kPi / 2)));
    ASSERT_TRUE(expMap.AddControlPoint(&first));
    ASSERT_TRUE(expMap.AddControlPoint(&second));

    PoseCurvesMap curves;
    // A joint without curves still gets an entry: no rotation and a zero translation.
    curves["none"] = PoseCurves {};
    // The map holds only the spline's address, so the spline has to outlive the sampling.
    curves["turned"].expMapRotation = &expMap;
    // Frame 10 is the time of the second key, so the result has to be that key's quarter turn,
    // whatever the interpolation between keys.
    const SampledPose pose = SceneImpl::SamplePoseAtTime(curves, 10.0);
    ASSERT_EQ(pose.size(), 2U);
    ExpectSameRotation(pose.at("none").second, maths::Quaternion(0, 0, 0, 1));
    EXPECT_EQ(pose.at("none").first, maths::Real3(0, 0, 0));
    ExpectSameRotation(pose.at("turned").second, maths::Quaternion({ 0, 0, 1 }, kPi / 2));
}

TEST_F(PosesTest, AnIndexPastAShortenedListIsBroughtIntoRange)
{
    const std::string elbow = Joint("LeftElbow");
    const std::string p1 = Scene::CreatePose("P1");
    Scene::CreatePose("P2");
    Scene::CreatePose("P3");
    EXPECT_EQ(CurrentIndex(), 2);
    // Shortens the list to one pose while the index was last seen at 2, so the save that follows
    // has to bring it into range first.
    Scene::PushPosesModelFromGUIToSG({ p1 });
    Turn(elbow, 0.8);
    Scene::SaveKeyframeToDefaultSequence(); // index 2 of one pose: the pose itself
    Turn(elbow, 0.0);
    // Index 5 in a list of one also comes down to pose 0. The elbow was put back to 0 before, so
    // 0.8 shows both that the save reached P1 and that P1 was applied.
    Scene::SetCurrentPoseInDefaultSequence(5);
    ExpectSameRotation(Rotation(elbow), maths::Quaternion({ 0, 0, 1 }, 0.8));
    Scene::DeleteCurrentKeyframeInDefaultSequence();
    EXPECT_TRUE(Poses().empty());
}

} // namespace velk::command::posestest
