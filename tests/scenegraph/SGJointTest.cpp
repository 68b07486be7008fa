/*
 * Checks how a joint node keeps its skeleton model in step with its inputs and how it writes
 * results back. Connections and inputs flow into evaluation, which happens when an output is read:
 * it clamps the influences, sets weights and anatomical type on the model, and computes the world
 * transform. UpdateExternals goes the other way, taking the rotation from the skeleton into the
 * node's inputs. Many cases therefore read WorldTransform before looking at the model, and some
 * look at the dirty flag before any read, since a read would clear it.
 */
#include "scenegraph/SGJoint.h"

#include "scenegraph/SceneGraphFixture.h"
#include "support/SmallCharacter.h"

#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "skeleton/AnatomicalJoint.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace velk::scenegraph::test {
namespace {

using velk::test::SmallCharacter;

class SGJointTest : public SceneGraphTest {
protected:
    // Makes a joint with a fresh model and, given a parent, wires three inputs. Parent carries the
    // uuid that builds the hierarchy, while ParentTransform and ParentRotation carry the world
    // values. With Parent alone the models would be linked but the child would not move with its
    // parent.
    SGJoint* AddJoint(const std::string& name, SGJoint* parent = nullptr)
    {
        auto* joint = new SGJoint(new skeleton::Joint(name));
        m_Graph->RegisterNode(joint);
        if (parent != nullptr) {
            SmallCharacter::Connect(parent, "Self", joint, "Parent");
            SmallCharacter::Connect(parent, "WorldTransform", joint, "ParentTransform");
            SmallCharacter::Connect(parent, "WorldRotation", joint, "ParentRotation");
        }
        return joint;
    }
};

TEST_F(SGJointTest, NewJointWithoutParentClampsItsUpInfluenceAtFirstEvaluation)
{
    SGJoint* joint = AddJoint("Lonely");
    EXPECT_EQ(SmallCharacter::Get<int>(joint, "UpInfluence"), -1);
    // Looks at the flag on the attribute itself rather than through its value, because reading the
    // value would evaluate the joint and clear the flag.
    EXPECT_EQ(joint->GetAttributes().at("EffectiveUpInfluence")->IsDirty(), true);
    // Before any evaluation the stored default is still -1; the first read evaluates and clamps it.
    auto* effective = dynamic_cast<SGAttribute<int>*>(joint->GetAttribute("EffectiveUpInfluence"));
    ASSERT_NE(effective, nullptr);
    // A joint without a parent has depth 0, so there is nothing above it to influence and -1 is
    // raised to 0.
    EXPECT_EQ(effective->GetValue(), 0);
    EXPECT_EQ(joint->GetType(), scene::NodeTypes::Joint);
    EXPECT_TRUE(joint->IsUndoTracked());
}

TEST_F(SGJointTest, ParentConnectionBuildsTheSkeletonAndInfluenceBounds)
{
    // root has two joint children; root -> A -> B -> C.
    auto* rootModel = new skeleton::Joint("Root");
    auto* a = new skeleton::Joint("A");
    auto* b = new skeleton::Joint("B");
    auto* c = new skeleton::Joint("C");
    auto* other = new skeleton::Joint("Other");
    rootModel->AddChild(a);
    rootModel->AddChild(other);
    a->AddChild(b);
    b->AddChild(c);
    std::vector<SGJoint*> nodes;
    // The models are already linked when the nodes are made, so each node can take its depth and
    // bounds from the finished skeleton without a Parent connection.
    for (skeleton::Joint* model : { rootModel, a, b, c, other }) {
        nodes.push_back(new SGJoint(model));
        m_Graph->RegisterNode(nodes.back());
    }
    SGJoint* nodeC = nodes[3];
    // Index 3 is C, reached from Root through A and B, hence depth 3 and at most three joints
    // upwards.
    EXPECT_EQ(nodeC->GetDepth(), 3);
    EXPECT_EQ(nodeC->GetMaxUpInfluence(), 3);
    // The default is smaller than the bound: two steps up from C reach A and stop short of Root,
    // which is where the skeleton branches.
    EXPECT_EQ(SmallCharacter::Get<int>(nodeC, "UpInfluence"), 2);
    // The longest branch counts: Root to C is three steps, while the branch to Other is only one.
    EXPECT_EQ(nodes[0]->GetMaxDownInfluence(), 3);

    // Built through the graph instead: connecting Parent makes the model follow.
    SGJoint* parent = AddJoint("P");
    SGJoint* child = AddJoint("Q", parent);
    // Connecting the nodes has also linked the two models, and the new child raises the down bound
    // of its parent from 0 to 1.
    EXPECT_EQ(child->GetJoint()->GetParent(), parent->GetJoint());
    EXPECT_EQ(child->GetDepth(), 1);
    EXPECT_EQ(parent->GetMaxDownInfluence(), 1);
}

TEST_F(SGJointTest, ParentNamingNoJointChangesNothing)
{
    SGJoint* joint = AddJoint("J");
    auto* plain = AddNode("NotAJoint");
    // Self holds a real uuid, so the connection below does deliver a value to Parent. It is
    // ignored because that uuid belongs to a node that is not a joint.
    EXPECT_TRUE(SmallCharacter::Get<std::string>(plain, "Self").size() > 0);
    m_Graph->Connect(plain->GetUuid(), "Self", joint->GetUuid(), "Parent");
    EXPECT_EQ(joint->GetJoint()->GetParent(), nullptr);
    EXPECT_EQ(joint->GetDepth(), 0);
}

TEST_F(SGJointTest, EffectiveInfluencesAreClampedToTheSkeleton)
{
    SGJoint* root = AddJoint("Root");
    SGJoint* middle = AddJoint("Middle", root);
    SGJoint* tip = AddJoint("Tip", middle);
    struct Case {
        SGJoint* joint;
        int up;
        int down;
        int effectiveUp;
        int effectiveDown;
    };
    // In the chain Root, Middle, Tip an upper bound is the depth and a lower bound is the number
    // of joints below. Tip with up 10 gives 2, its depth, and with down -1 gives 0. Middle with up
    // -4 gives 0, and with down 3 gives 1, as only Tip is below it.
    const Case cases[] = {
        { tip, 10, -1, 2, 0 },
        { tip, 1, 5, 1, 0 },
        { middle, -4, 3, 0, 1 },
        { root, 3, 10, 0, 2 },
        { root, 0, 1, 0, 1 },
    };
    for (const Case& c : cases) {
        SmallCharacter::Set(c.joint, "UpInfluence", c.up);
        SmallCharacter::Set(c.joint, "DownInfluence", c.down);
        EXPECT_EQ(SmallCharacter::Get<int>(c.joint, "EffectiveUpInfluence"), c.effectiveUp)
            << c.joint->GetName() << " up " << c.up;
        EXPECT_EQ(SmallCharacter::Get<int>(c.joint, "EffectiveDownInfluence"), c.effectiveDown)
            << c.joint->GetName() << " down " << c.down;
        // The inputs themselves are kept as written.
        EXPECT_EQ(SmallCharacter::Get<int>(c.joint, "UpInfluence"), c.up);
    }
}

TEST_F(SGJointTest, WeightsAreSquaredPercentages)
{
    SGJoint* joint = AddJoint("J");
    // The weight is the percentage over 100, squared: 50 gives 0.5 * 0.5 = 0.25. Values above 100
    // are not capped, so 200 gives 2 * 2 = 4.
    const struct {
        double percentage;
        float weight;
    } cases[] = { { 100.0, 1.0f }, { 50.0, 0.25f }, { 0.0, 0.0f }, { 200.0, 4.0f } };
    for (const auto& c : cases) {
        SmallCharacter::Set(joint, "RotWeight", c.percentage);
        SmallCharacter::Set(joint, "TransWeight", c.percentage);
        // The result is not used. The read evaluates the joint, and that is what brings the new
        // percentages to the model.
        SmallCharacter::Get<maths::Matrix4x4>(joint, "WorldTransform");
        EXPECT_FLOAT_EQ(joint->GetJoint()->GetRotWeight(), c.weight) << c.percentage;
        EXPECT_FLOAT_EQ(joint->GetJoint()->GetTransWeight(), c.weight) << c.percentage;
    }
}

TEST_F(SGJointTest, CenterOffsetsTheJointAndScaleStaysOutOfTheWorldTransform)
{
    SGJoint* joint = AddJoint("J");
    SmallCharacter::Set(joint, "AnatomicalType", 7);
    SmallCharacter::Set(joint, "Center", maths::Real3(0.0, 1.0, 0.0));
    SmallCharacter::Set(joint, "LocalTranslation", maths::Real3(1.0, 0.0, 0.0));
    // Center and LocalTranslation add up: (0, 1, 0) + (1, 0, 0) = (1, 1, 0). With no parent, the
    // world translation below is the same point.
    const maths::Real3 out = SmallCharacter::Get<maths::Real3>(joint, "LocalTranslationOut");
    EXPECT_NEAR(out.x, 1.0, 1e-9);
    EXPECT_NEAR(out.y, 1.0, 1e-9);
    const maths::Matrix4x4 world = SmallCharacter::Get<maths::Matrix4x4>(joint, "WorldTransform");
    EXPECT_NEAR(world.GetTranslation().x, 1.0, 1e-9);
    EXPECT_NEAR(world.GetTranslation().y, 1.0, 1e-9);

    SmallCharacter::Set(joint, "LocalScale", maths::Real3(2.0, 2.0, 2.0));
    // Compared with the matrix taken before the scale was set. The scale shows up in LocalScaleOut
    // only, so children do not inherit it through the transform.
    EXPECT_EQ(SmallCharacter::Get<maths::Matrix4x4>(joint, "WorldTransform"), world);
    EXPECT_NEAR(SmallCharacter::Get<maths::Real3>(joint, "LocalScaleOut").x, 2.0, 1e-12);
}

TEST_F(SGJointTest, ChildFollowsItsParentsRotationAboutTheParentCenter)
{
    SGJoint* parent = AddJoint("Shoulder");
    SGJoint* child = AddJoint("Elbow", parent);
    SmallCharacter::Set(parent, "Center", maths::Real3(0.0, 1.0, 0.0));
    SmallCharacter::Set(child, "Center", maths::Real3(1.0, 0.0, 0.0));
    // A quarter turn about z takes the child's offset (1, 0, 0) to (0, 1, 0) in the row-vector convention.
    SmallCharacter::Set(parent, "LocalRotation", maths::QuatExpMap(0.0, 0.0, M_PI / 2.0));
    // The parent itself sits at its center (0, 1, 0). The turned offset (0, 1, 0) is added to
    // that, which puts the elbow at (0, 2, 0).
    const maths::Real3 elbow = SmallCharacter::Get<maths::Matrix4x4>(child, "WorldTransform").GetTranslation();
    EXPECT_NEAR(elbow.x, 0.0, 1e-9);
    EXPECT_NEAR(elbow.y, 2.0, 1e-9);
    EXPECT_NEAR(elbow.z, 0.0, 1e-9);
    const maths::QuatExpMap worldRotation = SmallCharacter::Get<maths::QuatExpMap>(child, "WorldRotation");
    // The child has no rotation of its own, so its world rotation is just the quarter turn of the
    // parent.
    EXPECT_NEAR(worldRotation.GetExpMap().z, M_PI / 2.0, 1e-9);
}

TEST_F(SGJointTest, UnknownAnatomicalTypeKeepsTheJointKind)
{
    SGJoint* joint = AddJoint("J");
    SmallCharacter::Set(joint, "AnatomicalType", 1);
    // Each type is followed by a read, because the model changes only on evaluation. Without this
    // one the joint would never have held type 1, and the check after the unknown type 6 would
    // have nothing to keep.
    SmallCharacter::Get<maths::Matrix4x4>(joint, "WorldTransform");
    ASSERT_EQ(joint->GetJoint()->GetAnatomicalJoint()->GetType(), 1);
    SmallCharacter::Set(joint, "AnatomicalType", 6);
    SmallCharacter::Get<maths::Matrix4x4>(joint, "WorldTransform");
    EXPECT_EQ(joint->GetJoint()->GetAnatomicalJoint()->GetType(), 1);
}

// A write-back is an evaluation: it records nothing for undo, which keeps the joint's start.
TEST_F(SGJointTest, UpdateExternalsOfAnUnmovedJointChangesNoInputAndRecordsNothing)
{
    SGJoint* joint = AddJoint("J");
    SmallCharacter::Set(joint, "LocalRotation", maths::QuatExpMap(0.0, 0.3, 0.0));
    SmallCharacter::Set(joint, "Effector", std::string("some-effector"));
    // Evaluates first, so that the joint is clean and the baseline is taken from a settled state.
    // Anything dirty or recorded afterwards must then come from UpdateExternals.
    SmallCharacter::Get<maths::Matrix4x4>(joint, "WorldTransform");
    ASSERT_FALSE(joint->IsDirty());
    m_Graph->ResetUndoBaseline();

    joint->UpdateExternals();
    EXPECT_FALSE(joint->IsDirty());
    EXPECT_EQ(SmallCharacter::Get<std::string>(joint, "Effector"), "some-effector");
    EXPECT_NEAR(SmallCharacter::Get<maths::QuatExpMap>(joint, "LocalRotation").GetExpMap().y, 0.3, 1e-9);
    EXPECT_EQ(m_Graph->GetModifiedNodeUuids().count(joint->GetUuid()), 0u);
}

TEST_F(SGJointTest, UpdateExternalsKeepsTheRotationVectorContinuous)
{
    SGJoint* joint = AddJoint("J");
    // Just past a half turn: the continuous vector is longer than pi.
    const double angle = M_PI + 0.2;
    SmallCharacter::Set(joint, "LocalRotation", maths::QuatExpMap(maths::Real3(0.0, 0.0, angle)));
    SmallCharacter::Get<maths::Matrix4x4>(joint, "WorldTransform");
    // The solver leaves the same rotation in the skeleton: the merged vector stays on its branch.
    joint->GetJoint()->SetRotation(maths::Real3(0.0, 0.0, angle).ToQuaternion());
    joint->UpdateExternals();
    EXPECT_NEAR(SmallCharacter::Get<maths::QuatExpMap>(joint, "LocalRotation").GetExpMap().z, angle, 1e-6);
}

// A baseline of a scene as large as an import's is taken on several threads, which must evaluate nothing: a joint
// whose rotation follows another's is recorded as its inputs hold, and its source is left to its next reader.
TEST_F(SGJointTest, ALargeBaselineOfFollowingJointsEvaluatesNothing)
{
    std::vector<std::pair<SGJoint*, SGJoint*>> pairs;
    for (int i = 0; i < 550; ++i) {
        SGJoint* source = AddJoint("S" + std::to_string(i));
        SGJoint* follower = AddJoint("F" + std::to_string(i));
        SmallCharacter::Connect(source, "LocalRotationOut", follower, "LocalRotation");
        pairs.emplace_back(source, follower);
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Every source gets its own angle, from 0.001 up to 0.55, so a follower that read the
        // wrong source would show. The write also leaves the source dirty, which the check after
        // the baseline relies on.
        SmallCharacter::Set(pairs[i].first, "LocalRotation", maths::QuatExpMap(0.0, 0.001 * (i + 1), 0.0));
    }
    m_Graph->ResetUndoBaseline();
    // Both joints of each pair are in the baseline, 1100 nodes in all.
    EXPECT_EQ(m_Graph->GetUndoBaseline().size(), 2 * pairs.size());
    // This loop has to come before the one that reads the followers, as those reads evaluate the
    // sources and clear the flag.
    for (const auto& [source, follower] : pairs) {
        ASSERT_TRUE(source->IsDirty()) << source->GetName() << " was evaluated by the baseline";
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_NEAR(SmallCharacter::Get<maths::QuatExpMap>(pairs[i].second, "LocalRotation").GetExpMap().y,
            0.001 * (i + 1), 1e-12);
    }
}

} // namespace
} // namespace velk::scenegraph::test
