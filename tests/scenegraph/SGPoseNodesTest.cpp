/*
 * Checks the nodes that publish a static pose, build joint matrices from separate lists, compute
 * the deltas between two poses and step through a list of pose names. Each test registers its
 * nodes in the fixture's graph, sets inputs directly or connects them from small source nodes, and
 * reads an output, which makes the node evaluate. Two rules recur: a node whose input lists do not
 * fit together keeps its last good outputs, and a read may also write an input back, as the
 * sequence does with its index. Matrices follow the row-vector convention, with the translation in
 * the last row.
 */
#include "scenegraph/SGAttributeAccess.h"
#include "scenegraph/SGDeltaPose.h"
#include "scenegraph/SGDynamicPose.h"
#include "scenegraph/SGPosesSequence.h"
#include "scenegraph/SGStaticPose.h"

#include "SceneGraphFixture.h"

#include <cmath>
#include <limits>

namespace velk::scenegraph::test {
namespace {

using Matrices = std::vector<maths::Matrix4x4>;

// One joint's values as outputs, to feed the array inputs of a dynamic pose.
class JointValues : public SGBaseNode {
public:
    explicit JointValues(const std::string& name)
        : SGBaseNode(scene::NodeTypes::Node, name, false)
        , m_Name(name)
    {
        // The outputs start as the given name and an identity pose; Joint() then overwrites all of
        // them but N.
        AddAttribute<std::string>("N", AttributeKind::Output, name);
        AddAttribute<maths::Real3>("T", AttributeKind::Output, maths::Real3(0.0, 0.0, 0.0));
        AddAttribute<maths::Quaternion>("R", AttributeKind::Output, maths::Quaternion());
        AddAttribute<maths::Real3>("S", AttributeKind::Output, maths::Real3(1.0, 1.0, 1.0));
        AddAttribute<maths::Matrix4x4>("W", AttributeKind::Output, maths::Matrix4x4());
    }
    // The outputs are set from outside, so evaluation has nothing to compute and only reports
    // success.
    bool UpdateInternals() override { return true; }
    bool Process() override { return true; }
    std::string GetName() override { return m_Name; }

private:
    std::string m_Name;
};

class SGPoseNodesTest : public SceneGraphTest {
protected:
    // Node must be constructible from a name alone. The pointer returned is for use within the
    // test; no test deletes it.
    template <typename Node> Node* Make(const std::string& name)
    {
        auto* node = new Node(name);
        m_Graph->RegisterNode(node);
        return node;
    }

    // The world matrix is taken as given and not derived from t, r and s, so a test can pick
    // values that show which input an output came from.
    JointValues* Joint(const std::string& name, const maths::Real3& t, const maths::Quaternion& r,
        const maths::Real3& s, const maths::Matrix4x4& w)
    {
        auto* joint = Make<JointValues>(name);
        AttributeAs<maths::Real3>(*joint, "T")->SetValue(t);
        AttributeAs<maths::Quaternion>(*joint, "R")->SetValue(r);
        AttributeAs<maths::Real3>(*joint, "S")->SetValue(s);
        AttributeAs<maths::Matrix4x4>(*joint, "W")->SetValue(w);
        return joint;
    }

    // Each call adds one element to the array input, so the order of the calls is the order of the
    // elements. A failed ASSERT leaves only this helper, and the test itself runs on.
    void Feed(SGBaseNode& source, const char* output, SGBaseNode& pose, const char* hub)
    {
        ASSERT_TRUE(m_Graph->Connect(source.GetAttribute(output), pose.GetAttribute(hub)));
    }

    static maths::Matrix4x4 Translation(double x, double y, double z)
    {
        // A default matrix is the identity, so only the last row changes.
        maths::Matrix4x4 matrix;
        matrix.SetTranslation(maths::Real3(x, y, z));
        return matrix;
    }

    static void ExpectMatricesNear(const Matrices& actual, const Matrices& expected)
    {
        // Must be an ASSERT: it returns before the loop could index past the end of the shorter
        // list.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            for (unsigned row = 0; row < 4; ++row) {
                for (unsigned column = 0; column < 4; ++column) {
                    EXPECT_NEAR(actual[i][row][column], expected[i][row][column], 1e-9)
                        << "matrix " << i << " [" << row << "][" << column << "]";
                }
            }
        }
    }
};

TEST_F(SGPoseNodesTest, StaticPosePublishesItsRotationsAndFollowsItsParent)
{
    auto* pose = Make<SGStaticPose>("RefPose");
    // Components are in x, y, z, w order: the identity, then a half turn about y. Two rotations go
    // with a single joint name on purpose.
    const std::vector<maths::Quaternion> rotations { maths::Quaternion(0, 0, 0, 1), maths::Quaternion(0, 1, 0, 0) };
    AttributeAs<std::vector<maths::Quaternion>>(*pose, "LocalRotations")->SetValue(rotations);
    AttributeAs<std::vector<std::string>>(*pose, "JointNames")->SetValue({ "hips" });
    AttributeAs<maths::Matrix4x4>(*pose, "ParentTransform")->SetValue(Translation(1, 2, 3));

    const auto out = AttributeAs<std::vector<maths::Quaternion>>(*pose, "LocalRotationsOut")->GetValue();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].y, 1.0);
    // The lists need not match in length.
    EXPECT_EQ(pose->GetJointNames(), std::vector<std::string> { "hips" });
    EXPECT_EQ(AttributeAs<maths::Matrix4x4>(*pose, "WorldTransform")->GetValue().GetTranslation().z, 3.0);
    // Writing the Name attribute does not rename the node; GetName keeps the name given at
    // construction.
    AttributeAs<std::string>(*pose, "Name")->SetValue("other");
    EXPECT_EQ(pose->GetName(), "RefPose");
}

TEST_F(SGPoseNodesTest, DynamicPoseBuildsLocalMatricesFromItsElementsInOrder)
{
    auto* pose = Make<SGDynamicPose>("pose");
    // A quaternion holds the half angle: sin 45° and cos 45° are both sqrt(0.5), which makes a
    // turn of 90° about z.
    const maths::Quaternion quarterTurnZ(0.0, 0.0, std::sqrt(0.5), std::sqrt(0.5));
    JointValues* first = Joint("hips", { 1, 2, 3 }, maths::Quaternion(), { 2, 2, 2 }, Translation(9, 9, 9));
    JointValues* second = Joint("spine", { 0, 1, 0 }, quarterTurnZ, { 1, 1, 1 }, Translation(0, 5, 0));
    for (JointValues* joint : { first, second }) {
        Feed(*joint, "N", *pose, "JointNames");
        Feed(*joint, "T", *pose, "LocalTranslations");
        Feed(*joint, "R", *pose, "LocalRotations");
        Feed(*joint, "S", *pose, "LocalScalings");
    }
    // GlobalMatrices passes the world transforms through, whatever their number.
    Feed(*second, "W", *pose, "WorldTransforms");

    // Scale comes first, then rotation, then translation, so the scale of 2 fills the diagonal
    // while the translation stays 1, 2, 3. In the second matrix the first row, the image of x, is
    // the y axis.
    const maths::Matrix4x4 scaled(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1);
    const maths::Matrix4x4 turned(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1);
    ExpectMatricesNear(AttributeAs<Matrices>(*pose, "LocalMatrices")->GetValue(), { scaled, turned });
    ExpectMatricesNear(AttributeAs<Matrices>(*pose, "GlobalMatrices")->GetValue(), { Translation(0, 5, 0) });
}

TEST_F(SGPoseNodesTest, DynamicPoseWithUnevenListsWarnsAndKeepsItsOutputs)
{
    auto* pose = Make<SGDynamicPose>("pose");
    JointValues* first = Joint("a", { 1, 0, 0 }, maths::Quaternion(), { 1, 1, 1 }, Translation(1, 0, 0));
    Feed(*first, "T", *pose, "LocalTranslations");
    Feed(*first, "R", *pose, "LocalRotations");
    Feed(*first, "S", *pose, "LocalScalings");
    Feed(*first, "W", *pose, "WorldTransforms");
    // This read gives the node a good result of one matrix, which the failing evaluation below has
    // to leave in place.
    const Matrices before = AttributeAs<Matrices>(*pose, "LocalMatrices")->GetValue();
    ASSERT_EQ(before.size(), 1u);

    // Scalings are left out for the second joint, so the lists have 2, 2 and 1 elements.
    JointValues* second = Joint("b", { 0, 1, 0 }, maths::Quaternion(), { 1, 1, 1 }, Translation(0, 1, 0));
    Feed(*second, "T", *pose, "LocalTranslations");
    Feed(*second, "R", *pose, "LocalRotations");
    Feed(*second, "W", *pose, "WorldTransforms");
    // Capturing starts after the connections are made, so the exact comparison covers just the
    // evaluation and would also catch a warning printed twice.
    testing::internal::CaptureStdout();
    const Matrices after = AttributeAs<Matrices>(*pose, "LocalMatrices")->GetValue();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "WARNING: size(nbLT) != size(nbLR) != size(nbLS)\n");
    ExpectMatricesNear(after, before);
    // Two world transforms are connected by now, yet one matrix remains: the failure holds back
    // this output too, although its own list is complete.
    EXPECT_EQ(AttributeAs<Matrices>(*pose, "GlobalMatrices")->GetValue().size(), 1u);
}

TEST_F(SGPoseNodesTest, DeltaPoseCarriesEachFromOntoItsTo)
{
    auto* delta = Make<SGDeltaPose>("DeltaFromBind");
    const maths::Matrix4x4 from(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1);
    const maths::Matrix4x4 to(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, -1, 2, 0, 1);
    // Equal poses on both sides must give the identity for each pair.
    AttributeAs<Matrices>(*delta, "Froms")->SetValue({ from, to });
    AttributeAs<Matrices>(*delta, "Tos")->SetValue({ from, to });
    ExpectMatricesNear(AttributeAs<Matrices>(*delta, "Deltas")->GetValue(), { maths::Matrix4x4(), maths::Matrix4x4() });

    AttributeAs<Matrices>(*delta, "Froms")->SetValue({ from });
    AttributeAs<Matrices>(*delta, "Tos")->SetValue({ to });
    const Matrices deltas = AttributeAs<Matrices>(*delta, "Deltas")->GetValue();
    ASSERT_EQ(deltas.size(), 1u);
    // The delta multiplies from the right, so it is the inverse of from times to. Here it turns
    // the translation (4, 5, 6) into (5, -6, -4) and adds (-6, 8, 4), which gives the (-1, 2, 0)
    // of to.
    ExpectMatricesNear({ from * deltas[0] }, { to });
}

TEST_F(SGPoseNodesTest, DeltaPoseWithUnevenListsFailsAndKeepsDeltas)
{
    auto* delta = Make<SGDeltaPose>("DeltaFromBind");
    AttributeAs<Matrices>(*delta, "Froms")->SetValue({ Translation(1, 0, 0) });
    AttributeAs<Matrices>(*delta, "Tos")->SetValue({ Translation(1, 0, 0) });
    // Computes the deltas that must survive the failures below: a single identity, as both poses
    // are equal.
    ASSERT_EQ(AttributeAs<Matrices>(*delta, "Deltas")->GetValue().size(), 1u);

    // One list shorter than Froms and one longer, so that a check in one direction only would not
    // pass.
    const Matrices uneven[] = { {}, { Translation(1, 0, 0), Translation(2, 0, 0) } };
    for (const Matrices& tos : uneven) {
        AttributeAs<Matrices>(*delta, "Tos")->SetValue(tos);
        testing::internal::CaptureStdout();
        // Evaluate is called directly because a read of Deltas returns the old value and would not
        // tell that the evaluation failed.
        EXPECT_FALSE(delta->Evaluate());
        // Level 2: formatted but not shown.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ExpectMatricesNear(AttributeAs<Matrices>(*delta, "Deltas")->GetValue(), { maths::Matrix4x4() });
    }
}

TEST_F(SGPoseNodesTest, PosesSequenceWrapsItsIndexAndWritesItBack)
{
    struct Case {
        int index;
        const char* pose;
        int writtenBack;
    };
    // With three poses the index wraps into 0 to 2, also from below: -4 leaves a remainder of -1,
    // and adding 3 gives 2. The smallest int leaves -2 and so gives 1; it has no positive
    // counterpart, so wrapping by negating it would overflow.
    const Case cases[] = {
        { 0, "p0", 0 },
        { 2, "p2", 2 },
        { 3, "p0", 0 },
        { -1, "p2", 2 },
        { -3, "p0", 0 },
        { -4, "p2", 2 },
        { 7, "p1", 1 },
        { std::numeric_limits<int>::min(), "p1", 1 },
        { std::numeric_limits<int>::max(), "p1", 1 },
    };
    auto* sequence = Make<SGPosesSequence>("defaultPosesSequence");
    AttributeAs<std::vector<std::string>>(*sequence, "Poses")->SetValue({ "p0", "p1", "p2" });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        AttributeAs<int>(*sequence, "CurrentPoseIndex")->SetValue(c.index);
        // The pose has to be read before the index, because this read evaluates the node and
        // writes the wrapped index back.
        EXPECT_EQ(AttributeAs<std::string>(*sequence, "CurrentPose")->GetValue(), c.pose);
        EXPECT_EQ(AttributeAs<int>(*sequence, "CurrentPoseIndex")->GetValue(), c.writtenBack);
        // The write-back dirtied the node once more; evaluating again changes nothing.
        EXPECT_EQ(AttributeAs<std::string>(*sequence, "CurrentPose")->GetValue(), c.pose);
        // The node must settle after the second read; a write-back that dirtied it every time
        // would never let it come to rest.
        EXPECT_FALSE(sequence->IsDirty());
    }
}

TEST_F(SGPoseNodesTest, EmptyPosesSequenceKeepsItsPoseAndIndex)
{
    auto* sequence = Make<SGPosesSequence>("sequence");
    AttributeAs<std::vector<std::string>>(*sequence, "Poses")->SetValue({ "p0", "p1" });
    AttributeAs<int>(*sequence, "CurrentPoseIndex")->SetValue(1);
    // Sets the pose that must remain once the list is empty.
    ASSERT_EQ(AttributeAs<std::string>(*sequence, "CurrentPose")->GetValue(), "p1");

    // An empty list offers no length to wrap by, and a remainder by zero is undefined. The node
    // therefore keeps p1 and leaves the -5 as written instead of wrapping it.
    AttributeAs<std::vector<std::string>>(*sequence, "Poses")->SetValue({});
    AttributeAs<int>(*sequence, "CurrentPoseIndex")->SetValue(-5);
    EXPECT_EQ(AttributeAs<std::string>(*sequence, "CurrentPose")->GetValue(), "p1");
    EXPECT_EQ(AttributeAs<int>(*sequence, "CurrentPoseIndex")->GetValue(), -5);
}

TEST_F(SGPoseNodesTest, PoseNodesAreNotUndoTrackedAndCarryTheirTypeNames)
{
    // Held as base pointers, so one loop can check all four classes through the interface they
    // share.
    const std::pair<SGBaseNode*, const char*> nodes[] = {
        { Make<SGStaticPose>("a"), "StaticPose" },
        { Make<SGDynamicPose>("b"), "DynamicPose" },
        { Make<SGDeltaPose>("c"), "DeltaPose" },
        { Make<SGPosesSequence>("d"), "PosesSequence" },
    };
    for (const auto& [node, typeName] : nodes) {
        EXPECT_EQ(node->GetTypeName(), typeName);
        EXPECT_FALSE(node->IsUndoTracked());
    }
}

} // namespace
} // namespace velk::scenegraph::test
