/*
 * Checks that a barycenter node's WorldTransform carries the average translation of the transforms
 * connected to it, offset by its ParentTransform. The fixture registers transform nodes in the
 * graph, and the test links their WorldTransform to the NodeWT input. The same node is read in
 * stages: with no element, with two, and again after one of them has moved.
 */
#include "scenegraph/SGBarycenter.h"

#include "scenegraph/SGTransform.h"
#include "scenegraph/SceneGraphFixture.h"
#include "support/SmallCharacter.h"

#include "maths/Matrix4x4.h"

namespace velk::scenegraph::test {
namespace {

using velk::test::SmallCharacter;

class SGBarycenterTest : public SceneGraphTest {
protected:
    SGTransform* AddTransform(const maths::Real3& translation)
    {
        auto* transform = new SGTransform("T");
        m_Graph->RegisterNode(transform);
        SmallCharacter::Set(transform, "LocalTranslation", translation);
        return transform;
    }
};

TEST_F(SGBarycenterTest, SitsAtTheMeanOfItsNodesThenItsParent)
{
    auto* barycenter = new SGBarycenter("Barycenter");
    m_Graph->RegisterNode(barycenter);
    EXPECT_EQ(SmallCharacter::Get<std::string>(barycenter, "Type"), "NoType");
    EXPECT_EQ(barycenter->GetType(), 23);
    maths::Matrix4x4 parent;
    parent.SetTranslation(maths::Real3(0.0, 0.0, 10.0));
    SmallCharacter::Set(barycenter, "ParentTransform", parent);
    // No element: the parent alone.
    EXPECT_EQ(SmallCharacter::Get<maths::Matrix4x4>(barycenter, "WorldTransform"), parent);

    SGTransform* a = AddTransform(maths::Real3(0.0, 0.0, 0.0));
    SGTransform* b = AddTransform(maths::Real3(2.0, 4.0, 6.0));
    SmallCharacter::Connect(a, "WorldTransform", barycenter, "NodeWT");
    SmallCharacter::Connect(b, "WorldTransform", barycenter, "NodeWT");
    const maths::Real3 mean = SmallCharacter::Get<maths::Matrix4x4>(barycenter, "WorldTransform").GetTranslation();
    // The mean of (0, 0, 0) and (2, 4, 6) is (1, 2, 3); the parent adds its 10 on z once, giving
    // 13.
    EXPECT_DOUBLE_EQ(mean.x, 1.0);
    EXPECT_DOUBLE_EQ(mean.y, 2.0);
    EXPECT_DOUBLE_EQ(mean.z, 13.0);
    // The Barycenter output stays at zero length even though WorldTransform has moved.
    const maths::Real3 output = SmallCharacter::Get<maths::Real3>(barycenter, "Barycenter");
    EXPECT_EQ(output.Length(), 0.0);

    // A node that moves moves the barycenter with it.
    SmallCharacter::Set(b, "LocalTranslation", maths::Real3(4.0, 0.0, 0.0));
    // x is now (0 + 4) / 2 = 2.
    EXPECT_DOUBLE_EQ(SmallCharacter::Get<maths::Matrix4x4>(barycenter, "WorldTransform").GetTranslation().x, 2.0);
}

} // namespace
} // namespace velk::scenegraph::test
