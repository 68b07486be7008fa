/*
 * Checks how scene nodes link to each other and how transforms combine their matrices. Nodes do
 * not own their children: the tests keep them as locals, and the links are taken apart when a node
 * is destroyed. The transform tests set local parts and then call UpdateWorldMatrix on the top
 * node, which carries the result down through its descendants, before they read world matrices.
 * Points are row vectors to the left of the matrix, so in a product the leftmost factor acts
 * first.
 */
#include "scene/Transform.h"
#include "scene/Node.h"

#include "maths/MathsConstants.h"

#include <gtest/gtest.h>

#include <memory>

using namespace velk::scene;
using velk::maths::Matrix4x4;
using velk::maths::Pi;
using velk::maths::Quaternion;
using velk::maths::Real3;

namespace {

Real3 WorldPoint(const Transform& node, const Real3& local)
{
    return local * node.GetWorldMatrix();
}

// A subclass that writes its local matrix directly, as the skeleton's joints do.
class MatrixWriter : public Transform {
public:
    MatrixWriter()
        : Transform("writer", NodeTypes::Joint)
    {
    }
    // Bypasses the setters, so the getters can only be right if they derive their values from the
    // matrix.
    void Write(const Matrix4x4& local) { m_LocalMatrix = local; }
};

} // namespace

TEST(BaseNodeTest, AddChildRefusesNodesThatHaveAParent)
{
    Node root("root");
    Node other("other");
    Node child("child");
    EXPECT_TRUE(root.AddChild(&child));
    // A node that has a parent is refused even by that same parent, so it cannot appear twice
    // among the children. A refused call changes no links.
    EXPECT_FALSE(root.AddChild(&child));
    EXPECT_FALSE(other.AddChild(&child));
    EXPECT_FALSE(root.AddChild(nullptr));
    ASSERT_EQ(root.GetChildren().size(), 1u);
    EXPECT_TRUE(other.GetChildren().empty());
    EXPECT_EQ(child.GetParent(), &root);
    EXPECT_EQ(root.GetDepth(), 0u);
    EXPECT_EQ(child.GetDepth(), 1u);
    EXPECT_EQ(root.GetType(), NodeTypes::Node);
}

TEST(BaseNodeTest, DestroyedNodesLeaveNoDanglingLinks)
{
    Node root("root");
    auto middle = std::make_unique<Node>("middle");
    Node leaf("leaf");
    Node sibling("sibling");
    root.AddChild(middle.get());
    root.AddChild(&sibling);
    middle->AddChild(&leaf);

    // Destroying a node in the middle unhooks it on both sides: root loses one of its two
    // children, and the leaf becomes a root of its own with depth 0.
    middle.reset();
    ASSERT_EQ(root.GetChildren().size(), 1u);
    EXPECT_EQ(root.GetChildren()[0], &sibling);
    EXPECT_EQ(leaf.GetParent(), nullptr);
    EXPECT_EQ(leaf.GetDepth(), 0u);
    // A freed parent no longer blocks adoption elsewhere.
    EXPECT_TRUE(sibling.AddChild(&leaf));
}

TEST(BaseNodeTest, CopiesStartOutsideTheHierarchy)
{
    Node root("root");
    Node child("child");
    root.AddChild(&child);
    {
        // The copies die at the closing brace, before the last two checks. Had a copy taken over
        // the links, its destruction would have disturbed the originals.
        Node copy(child);
        EXPECT_EQ(copy.GetName(), "child");
        EXPECT_EQ(copy.GetParent(), nullptr);
        Node rootCopy(root);
        EXPECT_TRUE(rootCopy.GetChildren().empty());
    }
    EXPECT_EQ(child.GetParent(), &root);
    EXPECT_EQ(root.GetChildren().size(), 1u);
}

TEST(TransformTest, WorldMatrixAppliesLocalThenCentreThenParent)
{
    Transform parent("parent", NodeTypes::Transform);
    Transform child("child", NodeTypes::Transform);
    parent.AddChild(&child);
    parent.SetTranslation(Real3(0, 0, 3));
    child.SetCenter(Real3(1, 0, 0));
    child.SetTranslation(Real3(0, 2, 0));

    parent.UpdateWorldMatrix(Matrix4x4::Identity, Real3(0, 0, 0));
    // Nothing is rotated, so the three offsets simply add up: (1, 0, 0) + (0, 2, 0) + (0, 0, 3).
    EXPECT_EQ(child.GetWorldMatrix().GetTranslation(), Real3(1, 2, 3));

    // A quarter turn about Z rotates first, then the centre moves the point.
    Transform turned("turned", NodeTypes::Transform);
    turned.SetRotation(Quaternion(Real3(0, 0, 1), Pi / 2));
    turned.SetCenter(Real3(1, 0, 0));
    turned.UpdateWorldMatrix(Matrix4x4::Identity, Real3(0, 0, 0));
    // (1, 0, 0) turns to (0, 1, 0), and the centre then moves it to (1, 1, 0). Moving before
    // turning would give (0, 2, 0).
    EXPECT_EQ(WorldPoint(turned, Real3(1, 0, 0)), Real3(1, 1, 0));
}

TEST(TransformTest, PlainNodesPassTheMatrixThrough)
{
    Transform top("top", NodeTypes::Transform);
    // A plain node has no matrix of its own, yet the update must go on through it to bottom. It
    // still counts towards the depth, which is 2.
    Node group("group");
    Transform bottom("bottom", NodeTypes::Transform);
    top.AddChild(&group);
    group.AddChild(&bottom);
    top.SetRotation(Quaternion(Real3(0, 0, 1), Pi / 2));
    top.SetCenter(Real3(0, 0, 5));
    bottom.SetTranslation(Real3(1, 0, 0));

    top.UpdateWorldMatrix(Matrix4x4::Identity, Real3(0, 0, 0));
    // bottom's origin: translated to (1, 0, 0), then by top's rotation to (0, 1, 0), then by its centre.
    EXPECT_EQ(WorldPoint(bottom, Real3(0, 0, 0)), Real3(0, 1, 5));
    EXPECT_EQ(bottom.GetDepth(), 2u);
}

TEST(TransformTest, ScaleStaysOutOfTheLocalMatrix)
{
    Transform node("node", NodeTypes::Transform);
    node.SetRotation(Quaternion(Real3(0, 0, 1), Pi / 2));
    node.SetTranslation(Real3(1, 0, 0));
    node.UpdateWorldMatrix(Matrix4x4::Identity, Real3(0, 0, 0));
    const Matrix4x4 local = node.GetLocalMatrix();
    const Matrix4x4 world = node.GetWorldMatrix();

    node.SetScale(Real3(2, 3, 4));
    EXPECT_EQ(node.GetLocalMatrix(), local);
    EXPECT_EQ(node.GetWorldMatrix(), world);
    // Scaled first, then rotated, then translated.
    EXPECT_EQ(Real3(1, 0, 0) * node.GetScaledLocalMatrix(), Real3(1, 2, 0));
    // (0, 1, 0) is scaled to (0, 3, 0), turned to (-3, 0, 0) and moved to (-2, 0, 0).
    EXPECT_EQ(Real3(0, 1, 0) * node.GetScaledLocalMatrix(), Real3(-2, 0, 0));
}

TEST(TransformTest, SetRotationNormalisesUnlessTooShort)
{
    Transform node("node", NodeTypes::Transform);
    node.SetRotation(Quaternion(0, 0, 0, 2));
    EXPECT_EQ(node.GetRotation(), Quaternion(0, 0, 0, 1));
    // A zero quaternion has no length to divide by, so it is not normalised.
    node.SetRotation(Quaternion(0, 0, 0, 0));
    // The zero quaternion is kept, and its matrix reads back as no rotation.
    EXPECT_EQ(node.GetLocalMatrix(), Matrix4x4::Identity);
}

TEST(TransformTest, GettersReadBackAMatrixWrittenBySubclass)
{
    MatrixWriter joint;
    const Quaternion quarter(Real3(1, 0, 0), Pi / 2);
    joint.Write(Matrix4x4(Real3(4, 5, 6), quarter, Real3(1, 1, 1)));
    EXPECT_EQ(joint.GetTranslation(), Real3(4, 5, 6));
    const Quaternion rotation = joint.GetRotation();
    // A quaternion and its negative describe the same rotation, so reading it back from the matrix
    // may give either sign.
    EXPECT_TRUE(rotation == quarter || rotation == quarter * -1.0) << rotation;
    EXPECT_EQ(joint.GetRotationOrder(), 5);
}
