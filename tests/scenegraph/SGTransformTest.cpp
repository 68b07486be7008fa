/*
 * Checks how transform, pivot and group nodes turn named inputs into world matrices and rotations.
 * A test adds a node to the fixture's graph, sets attributes by name through SmallCharacter and
 * reads the outputs back the same way, so it goes through the node's evaluation rather than
 * calling its maths directly. Some tests set an input after an output has been read, which also
 * requires the node to evaluate again. Expected values come from the maths library, from a second
 * node given equal inputs, or from numbers worked out by hand.
 */
#include "scenegraph/SGTransform.h"
#include "scenegraph/SGNode.h"
#include "scenegraph/SGPivot.h"

#include "scenegraph/SceneGraphFixture.h"
#include "support/NodeAccess.h"
#include "support/SmallCharacter.h"

#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"

namespace velk::scenegraph::test {
namespace {

using velk::test::SmallCharacter;

maths::Matrix4x4 Translation(double x, double y, double z)
{
    maths::Matrix4x4 matrix;
    matrix.SetTranslation(maths::Real3(x, y, z));
    return matrix;
}

// Each axis has its own check, so a failure shows which component is off and the other two are
// still compared.
void ExpectNear(const maths::Real3& actual, const maths::Real3& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class SGTransformTest : public SceneGraphTest, protected velk::test::NodeAccess { };

TEST_F(SGTransformTest, UnparentedTransformPublishesItsScaledLocalMatrix)
{
    auto* transform = Add(new SGTransform("T"));
    const maths::QuatExpMap rotation(0.3, -0.2, 0.5);
    SmallCharacter::Set(transform, "LocalRotation", rotation);
    SmallCharacter::Set(transform, "LocalTranslation", maths::Real3(1.0, 2.0, 3.0));
    SmallCharacter::Set(transform, "LocalScale", maths::Real3(2.0, 3.0, 4.0));

    const maths::Matrix4x4 world = SmallCharacter::Get<maths::Matrix4x4>(transform, "WorldTransform");
    const maths::Matrix4x4 expected = maths::Matrix4x4::FromScaleRotationTranslation(
        maths::Real3(2.0, 3.0, 4.0), rotation.GetQuaternion(), maths::Real3(1.0, 2.0, 3.0));
    EXPECT_EQ(world, expected);
    // With no parent rotation set, the world rotation has to be the local one unchanged.
    EXPECT_EQ(SmallCharacter::Get<maths::QuatExpMap>(transform, "WorldRotation"), rotation);
    ExpectNear(SmallCharacter::Get<maths::Real3>(transform, "LocalTranslationOut"), maths::Real3(1.0, 2.0, 3.0));
    // A point at the local origin lands on the translation once a parent moves the transform.
    SmallCharacter::Set(transform, "ParentTransform", Translation(10.0, 0.0, 0.0));
    // The local translation (1, 2, 3) shifted by the parent's (10, 0, 0) gives (11, 2, 3).
    // WorldTransform was already read above, so a result kept from that first read would still say
    // (1, 2, 3).
    ExpectNear(SmallCharacter::Get<maths::Matrix4x4>(transform, "WorldTransform").GetTranslation(),
        maths::Real3(11.0, 2.0, 3.0));
}

TEST_F(SGTransformTest, RotationOrderChangesNoOutput)
{
    auto* transform = Add(new SGTransform("T"));
    SmallCharacter::Set(transform, "LocalRotation", maths::QuatExpMap(0.1, 0.7, 0.0));
    SmallCharacter::Set(transform, "LocalTranslation", maths::Real3(0.0, 1.0, 0.0));
    const auto world = SmallCharacter::Get<maths::Matrix4x4>(transform, "WorldTransform");
    const auto rotation = SmallCharacter::Get<maths::QuatExpMap>(transform, "WorldRotation");
    // Set only after both outputs have been read, so the checks below compare values from before
    // and after the change. The order is stored and can be read back, but the rotation arrives as
    // a QuatExpMap, not as three angles that need an order.
    SmallCharacter::Set(transform, "RotationOrder", maths::Real3::XYZ);
    EXPECT_EQ(SmallCharacter::Get<maths::Matrix4x4>(transform, "WorldTransform"), world);
    EXPECT_EQ(SmallCharacter::Get<maths::QuatExpMap>(transform, "WorldRotation"), rotation);
    EXPECT_EQ(SmallCharacter::Get<maths::Real3::RotationOrder>(transform, "RotationOrder"), maths::Real3::XYZ);
}

TEST_F(SGTransformTest, ImportedTransformKeepsItsValues)
{
    auto* model = new scene::Transform("Imported", scene::NodeTypes::Transform);
    model->SetTranslation(maths::Real3(4.0, 5.0, 6.0));
    model->SetRotation(maths::Real3(0.0, 0.4, 0.0).ToQuaternion());
    model->SetScale(maths::Real3(2.0, 2.0, 2.0));
    auto* transform = Add(new SGTransform(model));
    EXPECT_EQ(transform->GetName(), "Imported");
    ExpectNear(SmallCharacter::Get<maths::Real3>(transform, "LocalTranslation"), maths::Real3(4.0, 5.0, 6.0));
    ExpectNear(SmallCharacter::Get<maths::Real3>(transform, "LocalScale"), maths::Real3(2.0, 2.0, 2.0));
    // Only the y angle is non-zero, so the three angles given to the model and the rotation vector
    // describe the same turn with the same numbers: (0, 0.4, 0).
    ExpectNear(SmallCharacter::Get<maths::QuatExpMap>(transform, "LocalRotation").GetExpMap(),
        maths::Real3(0.0, 0.4, 0.0), 1e-9);
    // Evaluating writes the same values back into the model: nothing moves.
    ExpectNear(SmallCharacter::Get<maths::Matrix4x4>(transform, "WorldTransform").GetTranslation(),
        maths::Real3(4.0, 5.0, 6.0));
}

TEST_F(SGTransformTest, WorldRotationKeepsTheExponentialMapBranchOfLocalRotation)
{
    auto* transform = Add(new SGTransform("T"));
    // A rotation vector longer than pi: the same rotation as a shorter one, but on another branch.
    const maths::QuatExpMap local(maths::Real3(0.0, 0.0, 4.0));
    SmallCharacter::Set(transform, "LocalRotation", local);
    // The shorter vector for this rotation is 4 - 2π, about -2.283 on z. Rebuilding the vector
    // from a matrix or quaternion could return that one, so the node has to carry the branch over
    // from LocalRotation.
    ExpectNear(SmallCharacter::Get<maths::QuatExpMap>(transform, "WorldRotation").GetExpMap(),
        maths::Real3(0.0, 0.0, 4.0), 1e-6);
}

TEST_F(SGTransformTest, PivotIsATransformUnderItsOwnNameAndType)
{
    auto* pivot = Add(new SGPivot("HeelPivot"));
    auto* transform = Add(new SGTransform("Twin"));
    EXPECT_EQ(pivot->GetName(), "HeelPivot");
    EXPECT_EQ(pivot->GetType(), scene::NodeTypes::Pivot);
    EXPECT_EQ(SmallCharacter::Get<std::string>(pivot, "Type"), "Pivot");
    EXPECT_TRUE(pivot->IsUndoTracked());
    // Both nodes get equal inputs and are then compared with each other, so the pivot has to
    // follow the transform's behaviour even if that changes. The casts give the braced list a
    // single element type.
    for (SGBaseNode* node : { static_cast<SGBaseNode*>(pivot), static_cast<SGBaseNode*>(transform) }) {
        SmallCharacter::Set(node, "LocalRotation", maths::QuatExpMap(0.2, 0.1, -0.3));
        SmallCharacter::Set(node, "LocalTranslation", maths::Real3(0.5, 0.0, -1.0));
        SmallCharacter::Set(node, "LocalScale", maths::Real3(1.0, 2.0, 1.0));
        SmallCharacter::Set(node, "ParentTransform", Translation(0.0, 3.0, 0.0));
    }
    EXPECT_EQ(SmallCharacter::Get<maths::Matrix4x4>(pivot, "WorldTransform"),
        SmallCharacter::Get<maths::Matrix4x4>(transform, "WorldTransform"));
    EXPECT_EQ(SmallCharacter::Get<maths::QuatExpMap>(pivot, "WorldRotation"),
        SmallCharacter::Get<maths::QuatExpMap>(transform, "WorldRotation"));
    EXPECT_EQ(pivot->GetAttributes().size(), transform->GetAttributes().size());
}

TEST_F(SGTransformTest, GroupNodePassesItsParentThrough)
{
    auto* group = Add(new SGNode("Group"));
    EXPECT_FALSE(group->IsUndoTracked());
    EXPECT_EQ(group->GetType(), scene::NodeTypes::Node);
    const maths::Matrix4x4 parent = maths::Matrix4x4::FromScaleRotationTranslation(
        maths::Real3(1.0, 1.0, 1.0), maths::Real3(0.3, 0.0, 0.0).ToQuaternion(), maths::Real3(1.0, 2.0, 3.0));
    SmallCharacter::Set(group, "ParentTransform", parent);
    // Matrix and rotation are separate inputs, so the test sets both, with the same 0.3 turn about
    // x, to keep them consistent.
    SmallCharacter::Set(group, "ParentRotation", maths::QuatExpMap(0.3, 0.0, 0.0));
    EXPECT_EQ(SmallCharacter::Get<maths::Matrix4x4>(group, "WorldTransform"), parent);
    EXPECT_EQ(SmallCharacter::Get<maths::QuatExpMap>(group, "WorldRotation"), maths::QuatExpMap(0.3, 0.0, 0.0));
}

} // namespace
} // namespace velk::scenegraph::test
