/*
 * Checks how joint properties are set, streamed out and streamed in, on a scene with two imported
 * characters. The setter tests compare the returned value with the stored attribute, the signals
 * and reports on the bus, and the scene's modified flag, because a refused value can still emit
 * signals. The streaming tests cover both directions: reading one joint in the configured space,
 * and applying a batch of records that ends at the first bad one. The last test calls the
 * JointImpl readers directly and therefore holds the scene mutex itself. The bus collects events
 * until it is cleared, so tests clear it between steps whose signals are checked separately.
 */
#include "command/CheckedMutex.h"
#include "command/Joint.h"
#include "command/JointImpl.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix3x3.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command {
namespace {

using List = std::vector<std::string>;
// NaN makes every ordered comparison false, so a check written as "below the minimum or above the
// maximum" would let it through. The tests use it to pin down that it is refused.
constexpr double kStreamNaN = std::numeric_limits<double>::quiet_NaN();

class JointPropertiesTest : public test::LockedValues<test::CharacterSceneHarness> {
protected:
    // Turns a joint's name into the id that the setters take. Plain names belong to the first
    // character, since the second one's carry the prefix B_.
    std::string J(const std::string& name) { return Scene::GetJointByName(name); }

    // Builds a record for the incoming direction. The anatomical type is left as StreamedJoint
    // sets it, and the translation may be omitted where only the rotation matters.
    static StreamedJoint Record(
        const std::string& name, const maths::Quaternion& rotation, const maths::Real3& translation = maths::Real3())
    {
        StreamedJoint joint;
        joint.name = name;
        joint.rotation = rotation;
        joint.translation = translation;
        return joint;
    }
};

TEST_F(JointPropertiesTest, AnatomicalTypeTakesOnlyThreeAndSixDoFs)
{
    const std::string spine = J("Spine");
    // Type 1 is refused and the stored 5 comes back. The signals are still sent so that a view
    // showing the refused type can return to the stored one, but the scene doesn't count as
    // modified.
    EXPECT_EQ(Joint::SetAnatomicalType(spine, 1), 5);
    EXPECT_EQ(m_Bus->CountReports("Cannot set joint type"), 1);
    EXPECT_EQ(m_Bus->Signals(), (List { "jointAnatomicalTypeChanged", "glViewportChanged" }));
    EXPECT_FALSE(m_Graph->IsModified());

    m_Bus->Clear();
    // Setting the stored type again is silent, unlike a refused type, which still signals.
    EXPECT_EQ(Joint::SetAnatomicalType(spine, 5), 5);
    EXPECT_TRUE(m_Bus->Events().empty());

    EXPECT_EQ(Joint::SetAnatomicalType(spine, 7), 7);
    EXPECT_TRUE(Joint::Is6DoFs(spine));
    EXPECT_EQ(m_Bus->Signals(), (List { "sceneModified", "jointAnatomicalTypeChanged", "glViewportChanged" }));
    // The solvers were rebuilt for the new type: the next update solves with it.
    m_Renderer->RenderUpdate();

    m_Bus->Clear();
    // An unknown id gives 0, which is no type a joint takes here, and a report without signals.
    EXPECT_EQ(Joint::SetAnatomicalType("not-a-node", 7), 0);
    EXPECT_EQ(m_Bus->CountReports("names no joint"), 1);
    EXPECT_TRUE(m_Bus->Signals().empty());
}

TEST_F(JointPropertiesTest, WeightsAndDownPinning)
{
    const std::string spine = J("Spine");
    struct Case {
        double weight;
        double result;
        int reports;
        List emitted;
    };
    // The allowed range is 0 to 100 with no tolerance at the top, so even 100.0000001 is refused.
    // Refused weights return 100, report once and signal without marking the scene modified. The 0
    // row must stay last, because it changes the stored weight that the rows above expect.
    const Case cases[] = {
        { 100.0, 100.0, 0, {} },
        { 100.0000001, 100.0, 1, { "jointWeightChanged" } },
        { kStreamNaN, 100.0, 1, { "jointWeightChanged" } },
        { -0.5, 100.0, 1, { "jointWeightChanged" } },
        { 0.0, 0.0, 0, { "sceneModified", "jointWeightChanged" } },
    };
    // Both setters follow the same rules, so they share the table. The weights go back to 100 for
    // each setter, as the last row leaves a 0 behind.
    for (double (*setter)(const std::string&, double) : { &Joint::SetRotWeight, &Joint::SetTransWeight }) {
        SetValue(spine, "RotWeight", 100.0);
        SetValue(spine, "TransWeight", 100.0);
        for (const Case& c : cases) {
            m_Bus->Clear();
            // Each row starts from an unmodified scene, so a sceneModified signal belongs to that
            // row and not to the set-up or an earlier one.
            m_Graph->SetModified(false);
            EXPECT_EQ(setter(spine, c.weight), c.result) << c.weight;
            EXPECT_EQ(static_cast<int>(m_Bus->Reports().size()), c.reports) << c.weight;
            EXPECT_EQ(m_Bus->Signals(), c.emitted) << c.weight;
        }
    }

    m_Bus->Clear();
    // A refused mode comes back as passed, here -1, while the attribute keeps TR. Unlike the
    // weights, the result therefore doesn't tell what is stored, and the attribute has to be read
    // as well.
    EXPECT_EQ(Joint::SetDownPinningMode(spine, -1), -1);
    EXPECT_EQ(m_Bus->CountReports("Down pinning mode is not valid"), 1);
    EXPECT_EQ(m_Bus->Signals(), List { "jointDownPinningModeChanged" });
    EXPECT_EQ(Value<scene::PinningMode>(spine, "DownPinningMode"), scene::PinningMode::TR);
    m_Bus->Clear();
    EXPECT_EQ(Joint::SetDownPinningMode(spine, 1), 1);
    EXPECT_EQ(Value<scene::PinningMode>(spine, "DownPinningMode"), scene::PinningMode::T);
    EXPECT_EQ(m_Bus->Count("jointDownPinningModeChanged"), 1);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 0);
}

TEST_F(JointPropertiesTest, SketchableIsRecordedEvenWhenEqual)
{
    const std::string spine = J("Spine");
    // The joint is sketchable already, yet it is listed among the modified nodes and a redraw is
    // sent, while the scene as a whole stays unmodified.
    EXPECT_TRUE(Joint::SetSketchable(spine, true));
    EXPECT_EQ(m_Graph->GetModifiedNodeUuids().count(spine), 1U);
    EXPECT_EQ(m_Bus->Signals(), List { "glViewportChanged" });
    EXPECT_FALSE(m_Graph->IsModified());
    EXPECT_FALSE(Joint::SetSketchable(Scene::GetDefaultTime(), false));
    // The bus was not cleared in between, so this is one redraw from each of the two calls. The
    // second call sends one although its id is not a joint's.
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 2);
}

TEST_F(JointPropertiesTest, StreamedTransformFollowsTheStreamingSpaceAndOrientMode)
{
    const std::string elbow = J("LeftElbow");
    // Turns the elbow about another axis than orient and reference use. Rotations about different
    // axes generally don't commute, so a product taken in the wrong order shows up in the
    // comparison.
    SetValue(elbow, "LocalRotation", maths::QuatExpMap(0.0, 0.4, 0.0));
    const std::string settings = Scene::GetDefaultStreamingSettings();
    const maths::Quaternion orient(maths::Real3(1.0, 0.0, 0.0), 0.3);
    // The second argument picks the space: 3 is relative to the parent, 0 is the world.
    const maths::Quaternion parentSpace = Node::GetRotation(elbow, 3).GetQuaternion();
    const maths::Quaternion world = Node::GetRotation(elbow, 0).GetQuaternion();
    const maths::Matrix3x3 reference = maths::Quaternion(maths::Real3(0.0, 0.0, 1.0), 0.5).ToMatrix3x3();

    struct Case {
        scene::Space space;
        scene::StreamingJointOrientMode mode;
        maths::Quaternion rotation;
        maths::Real3 translation;
    };
    // The expected rotation for ParentInWorld: the parent-space rotation is combined with orient,
    // then changed into the reference's basis by multiplying with its inverse on one side and
    // itself on the other. Here orient stands on the right, whereas the other Discard rows have it
    // on the left.
    const maths::Quaternion turned
        = (reference.Inverse() * (parentSpace * orient).ToMatrix3x3() * reference).ToQuaternion();
    // Discard multiplies orient in and Keep leaves it out. Parent and Local both give values
    // relative to the parent. ParentInWorld pairs a rotation derived from the parent space with
    // the world translation.
    const Case cases[] = {
        { scene::Space::World, scene::StreamingJointOrientMode::Discard, orient * world,
            Node::GetTranslation(elbow, 0) },
        { scene::Space::World, scene::StreamingJointOrientMode::Keep, world, Node::GetTranslation(elbow, 0) },
        { scene::Space::Parent, scene::StreamingJointOrientMode::Discard, orient * parentSpace,
            Node::GetTranslation(elbow, 3) },
        { scene::Space::Local, scene::StreamingJointOrientMode::Keep, parentSpace, Node::GetTranslation(elbow, 3) },
        { scene::Space::ParentInWorld, scene::StreamingJointOrientMode::Discard, turned,
            Node::GetTranslation(elbow, 0) },
    };
    for (const Case& c : cases) {
        SetValue(settings, "StreamingJointSpace", c.space);
        SetValue(settings, "JointOrientMode", c.mode);
        const StreamedJoint joint = Joint::GetStreamingTransform(elbow, orient, reference);
        EXPECT_EQ(joint.name, "LeftElbow");
        EXPECT_EQ(joint.anatomicalType, 3);
        // A quaternion and its negative describe the same rotation, so the absolute dot product is
        // compared with 1 instead of the components.
        EXPECT_NEAR(std::fabs(joint.rotation.Dot(c.rotation)), 1.0, 1e-9) << static_cast<int>(c.space);
        EXPECT_NEAR((joint.translation - c.translation).Length(), 0.0, 1e-12) << static_cast<int>(c.space);
    }
    // Makes sure the two translations differ. If they were equal, the table couldn't show that the
    // right one was chosen for each space.
    EXPECT_NE(Node::GetTranslation(elbow, 0), Node::GetTranslation(elbow, 3));
}

TEST_F(JointPropertiesTest, StreamedBatchStopsAtAnUnknownNameOrABadValue)
{
    const maths::Quaternion quarter(maths::Real3(0.0, 0.0, 1.0), 1.5707963267948966);
    // The same quarter turn about z with its length scaled from 1 to 3. The first record of each
    // batch uses it to show that a rotation is normalised before it is stored.
    const maths::Quaternion stretched(quarter.x * 3.0, quarter.y * 3.0, quarter.z * 3.0, quarter.w * 3.0);
    // In each batch the first record is good, the second is bad and the third is good again. The
    // bad ones are an unknown name, a NaN rotation, a zero quaternion, which has no direction to
    // normalise, and a NaN translation.
    const std::vector<StreamedJoint> badSecond[] = {
        { Record("Spine", stretched), Record("NoSuchJoint", quarter), Record("Chest", quarter) },
        { Record("Spine", stretched), Record("Chest", maths::Quaternion(kStreamNaN, 0.0, 0.0, 1.0)),
            Record("LeftHip", quarter) },
        { Record("Spine", stretched), Record("Chest", maths::Quaternion(0.0, 0.0, 0.0, 0.0)),
            Record("LeftHip", quarter) },
        { Record("Spine", stretched), Record("Hips", quarter, maths::Real3(0.0, kStreamNaN, 0.0)),
            Record("LeftHip", quarter) },
    };
    // The batch is taken by value because SetJointsValues empties the vector it is given, even
    // when it stops early.
    for (std::vector<StreamedJoint> batch : badSecond) {
        // Resets the spine so that the quarter turn found below comes from this batch and not from
        // the previous round.
        SetValue(J("Spine"), "LocalRotation", maths::QuatExpMap());
        m_Bus->Clear();
        const maths::QuatExpMap chestBefore = Value<maths::QuatExpMap>(J("Chest"), "LocalRotation");
        Joint::SetJointsValues(batch);
        EXPECT_TRUE(batch.empty());
        const maths::Quaternion spine = Value<maths::QuatExpMap>(J("Spine"), "LocalRotation").GetQuaternion();
        EXPECT_NEAR(spine.Norm(), 1.0, 1e-12);
        EXPECT_NEAR(std::fabs(spine.Dot(quarter)), 1.0, 1e-12);
        EXPECT_EQ(Value<maths::QuatExpMap>(J("Chest"), "LocalRotation"), chestBefore);
        EXPECT_EQ(Value<maths::QuatExpMap>(J("LeftHip"), "LocalRotation"), maths::QuatExpMap());
        // Stopping early is silent: there is neither a report about the bad record nor a signal
        // for the joint already changed.
        EXPECT_TRUE(m_Bus->Events().empty());
        // The values before the bad one stay, without a version: the scene differs from its file.
        EXPECT_TRUE(m_Graph->IsModified());
    }
}

TEST_F(JointPropertiesTest, StreamedRecordMovesOnlySixDoFJoints)
{
    const maths::Real3 hipsCenter = Value<maths::Real3>(m_FirstRoot, "Center");
    const maths::Real3 spineTranslation = Value<maths::Real3>(J("Spine"), "LocalTranslation");
    std::vector<StreamedJoint> batch { Record("Hips", maths::Quaternion(), maths::Real3(1.0, 2.0, 3.0)),
        Record("Spine", maths::Quaternion(), maths::Real3(4.0, 5.0, 6.0)) };
    Joint::SetJointsValues(batch);
    // The stored local translation is the streamed one minus the joint's centre. The spine has
    // only rotational freedom, so its streamed translation is dropped without a report.
    EXPECT_EQ(Value<maths::Real3>(m_FirstRoot, "LocalTranslation"), maths::Real3(1.0, 2.0, 3.0) - hipsCenter);
    EXPECT_EQ(Value<maths::Real3>(J("Spine"), "LocalTranslation"), spineTranslation);
    // One pair of signals covers the whole batch, however many joints it changes. An empty batch,
    // below, sends none.
    EXPECT_EQ(m_Bus->Signals(), (List { "sceneModified", "glViewportChanged" }));

    m_Bus->Clear();
    std::vector<StreamedJoint> empty;
    Joint::SetJointsValues(empty);
    EXPECT_TRUE(m_Bus->Events().empty());
}

TEST_F(JointPropertiesTest, ReadersOfAMissingJointGiveNeutralValues)
{
    const std::string elbow = J("LeftElbow");
    // The test holds the mutex because it calls JointImpl directly instead of going through Joint.
    // The elbow's id is fetched through Scene before the lock is taken.
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_EQ(JointImpl::GetAnatomicalType("not-a-node"), 0);
    // The fallback here is true, so a missing joint counts as sketchable, while its type is 0 and
    // it has no six degrees of freedom.
    EXPECT_TRUE(JointImpl::GetSketchable("not-a-node"));
    EXPECT_EQ(JointImpl::GetCenter("not-a-node"), maths::Real3());
    EXPECT_EQ(JointImpl::GetLocalRotation("not-a-node"), maths::QuatExpMap());
    EXPECT_EQ(JointImpl::GetWorldTransform("not-a-node"), maths::Matrix4x4());
    EXPECT_FALSE(JointImpl::Is6DoFs("not-a-node"));
    maths::Matrix4x4 world;
    m_Graph->GetAttributeValue(elbow, "WorldTransform", world);
    const maths::Matrix3x3 rotation = JointImpl::GetWorldRotation(elbow);
    // Row and column are swapped between the two: the rotation's element [0][1] is the world
    // matrix's [1][0]. Code that mixes both must transpose one of them.
    EXPECT_EQ(rotation[0][1], world[1][0]);
}

} // namespace
} // namespace velk::command
