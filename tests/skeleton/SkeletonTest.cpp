/*
 * Checks how a skeleton owns and links its joints, and how a joint's stored transform obeys its
 * anatomical joint. Joints made with a skeleton pointer belong to that skeleton and are deleted
 * with it, while the standalone joints live on the stack. Rotations and translations set on a
 * joint are reduced to what its anatomical joint can represent, so the anatomical type has to be
 * chosen before the pose is set.
 */
#include "skeleton/Skeleton.h"
#include "skeleton/AnatomicalJoint.h"
#include "skeleton/Joint.h"

#include "maths/MathsConstants.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using velk::maths::Quaternion;
using velk::maths::Real3;
using velk::skeleton::AnatomicalJoint;
using velk::skeleton::Joint;
using velk::skeleton::Skeleton;

namespace {

// Counts destructions so that ownership can be checked without a leak checker.
int gDestroyedJoints = 0;

// Inherits the constructors unchanged, so it can stand wherever a Joint is made. The destructor
// overrides a virtual one, so deletion through a base pointer is counted too.
class CountedJoint : public Joint {
public:
    using Joint::Joint;
    ~CountedJoint() override { ++gDestroyedJoints; }
};

} // namespace

TEST(Skeleton, FirstJointHangsUnderRootAndAllJointsDieWithTheSkeleton)
{
    // The counter is global, so it is reset before the joints are made. The final count of three
    // is read after the inner scope ends, because the skeleton's destructor is what deletes them.
    gDestroyedJoints = 0;
    {
        Skeleton skeleton("Body");
        auto* j1 = new CountedJoint("J1", &skeleton);
        auto* j2 = new CountedJoint("J2", &skeleton);
        auto* j3 = new CountedJoint("J3", &skeleton);
        EXPECT_TRUE(j1->AddChild(j2));
        EXPECT_TRUE(j1->AddChild(j3));

        ASSERT_EQ(skeleton.GetRoot()->GetChildren().size(), 1u);
        EXPECT_EQ(skeleton.GetRoot()->GetChildren()[0], j1);
        EXPECT_EQ(skeleton.GetRoot()->GetName(), "root");
        EXPECT_EQ(skeleton.GetRoot()->GetType(), velk::scene::NodeTypes::Transform);
        EXPECT_EQ(skeleton.GetJoints().size(), 3u);
    }
    EXPECT_EQ(gDestroyedJoints, 3);
}

TEST(Joint, HierarchyMeasuresFollowJointAncestry)
{
    // root -> A -> B -> C, and A has a second joint child D.
    Skeleton skeleton("Body");
    Joint* a = new Joint("A", &skeleton);
    Joint* b = new Joint("B", &skeleton);
    Joint* c = new Joint("C", &skeleton);
    Joint* d = new Joint("D", &skeleton);
    a->AddChild(b);
    b->AddChild(c);
    a->AddChild(d);
    // A plain transform among the children does not count as a joint.
    velk::scene::Transform helper("helper", velk::scene::NodeTypes::Transform);
    // If the helper counted as a joint, B would have two joint children and become a branch
    // itself, and the chain length from C would be 1 instead of 2.
    b->AddChild(&helper);

    // Counts steps up to the nearest joint with several joint children: C to B to A is 2, and A,
    // the branch itself, gives 0. Height follows the longest way down, and depth leaves the
    // skeleton's root out, so A has depth 0.
    EXPECT_EQ(c->GetChainLengthToBranch(), 2u);
    EXPECT_EQ(b->GetChainLengthToBranch(), 1u);
    EXPECT_EQ(a->GetChainLengthToBranch(), 0u);
    EXPECT_EQ(c->GetMaxUpInfluence(), c->GetChainLengthToBranch());
    EXPECT_EQ(a->GetHeight(), 2u);
    EXPECT_EQ(c->GetHeight(), 0u);
    EXPECT_EQ(c->GetDepth(), 2u);
    EXPECT_EQ(a->GetDepth(), 0u);
}

TEST(Joint, NewJointHasBallAndSocketAndDefaultWeights)
{
    Joint joint("J");
    ASSERT_NE(joint.GetAnatomicalJoint(), nullptr);
    EXPECT_EQ(joint.GetAnatomicalJoint()->GetType(), AnatomicalJoint::BallAndSocket);
    EXPECT_FALSE(joint.GetAnatomicalJoint()->IsFree());
    EXPECT_FALSE(joint.GetAnatomicalJoint()->AreLimitsEnabled());
    EXPECT_EQ(joint.GetRotWeight(), 1.0f);
    EXPECT_EQ(joint.GetTransWeight(), 0.0f);
    EXPECT_EQ(joint.GetType(), velk::scene::NodeTypes::Joint);
}

TEST(Joint, OnlySixDoFsJointKeepsTranslation)
{
    Joint joint("J");
    joint.SetTranslation(Real3(1, 2, 3));
    EXPECT_EQ(joint.GetTranslation(), Real3(0, 0, 0));

    // The first translation was dropped under the default joint, so it has to be set again after
    // the switch to six degrees of freedom.
    joint.SetAnatomicalType(AnatomicalJoint::SixDoFs);
    joint.SetTranslation(Real3(1, 2, 3));
    EXPECT_EQ(joint.GetTranslation(), Real3(1, 2, 3));
}

TEST(Joint, StoredRotationBecomesWhatTheAnatomicalJointRepresents)
{
    Joint joint("J");
    joint.SetAnatomicalType(AnatomicalJoint::Hinge);
    // 90° about x then 60° about z: a hinge keeps only the twist about its z axis.
    const Quaternion rotation = Real3(0, 0, velk::maths::Pi / 3).ToQuaternion() * Quaternion(Real3(1, 0, 0), 0.3);
    joint.SetRotation(rotation);
    double angle = 0.0;
    joint.GetAnatomicalJoint()->GetParameters(&angle);
    const Quaternion stored = joint.GetRotation();
    EXPECT_NEAR(stored.x, 0.0, 1e-9);
    EXPECT_NEAR(stored.y, 0.0, 1e-9);
    EXPECT_NEAR(2.0 * std::atan2(stored.z, stored.w), angle, 1e-9);
}

TEST(Joint, SetAnatomicalTypeReplacesOnlyForKnownKinds)
{
    Joint joint("J");
    const AnatomicalJoint* original = joint.GetAnatomicalJoint();
    // Unknown numbers leave the very same object in place, so pointers taken earlier stay valid.
    // Asking for the kind already present also keeps it, as the ball and socket check below shows.
    for (int unknown : { 0, 2, 6, 8, -1 }) {
        joint.SetAnatomicalType(unknown);
        EXPECT_EQ(joint.GetAnatomicalJoint(), original) << unknown;
    }
    joint.SetAnatomicalType(AnatomicalJoint::BallAndSocket);
    EXPECT_EQ(joint.GetAnatomicalJoint(), original);

    for (int type : { 1, 3, 4, 7, 5 }) {
        joint.SetAnatomicalType(type);
        EXPECT_EQ(joint.GetAnatomicalJoint()->GetType(), type);
        EXPECT_FALSE(joint.GetAnatomicalJoint()->IsFree());
    }
}

TEST(Joint, ApplyAnatomicalJointWritesParametersIntoTheLocalMatrix)
{
    Joint joint("J");
    joint.SetAnatomicalType(AnatomicalJoint::Hinge);
    joint.SetTranslation(Real3(0, 0, 0));
    auto* hinge = joint.GetAnatomicalJoint();
    // This changes the anatomical joint itself, and ApplyAnatomicalJoint then carries its
    // parameters into the joint's matrix. The turn is purely about z, which a hinge can hold in
    // full, so the result is compared without tolerance.
    hinge->SetFromFrameRotation(Real3(0, 0, 0.7).ToQuaternion());
    joint.ApplyAnatomicalJoint();
    EXPECT_EQ(joint.GetRotation(), Real3(0, 0, 0.7).ToQuaternion());
}
