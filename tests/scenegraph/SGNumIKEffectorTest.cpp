/*
 * Checks how an IK effector node drives its pair of solver effectors, the first for position and
 * the second for orientation. Tests write attributes on the node, then read an output such as Self
 * or run a solve so that the node evaluates, and only then look at the solver objects. Most of
 * them use a small character with its own manager; others build a bare node or a minimal graph by
 * hand. Attaching, detaching and deletion are judged by the manager's effector list and by the
 * manager pointers the effectors keep.
 */
#include "scenegraph/SGNumIKEffector.h"

#include "scenegraph/SGJoint.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SceneGraphFixture.h"
#include "support/SmallCharacter.h"

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "numik/IKManager.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace velk::scenegraph::test {
namespace {

using velk::test::SmallCharacter;

// Looks the effector up by address in the manager's list, so an effector that is detached but
// still remembers the manager counts as not held.
bool Holds(const numik::IKManager* manager, const numik::Effector* effector)
{
    const auto& list = manager->GetEffectors();
    return std::find(list.begin(), list.end(), effector) != list.end();
}

class SGNumIKEffectorTest : public SceneGraphTest {
protected:
    void SetUp() override { SceneGraphTest::SetUp(); }
    void TearDown() override
    {
        // The character must go before the base fixture tears down; left to the member's own
        // destructor, it would outlive TearDown.
        m_Character.reset();
        SceneGraphTest::TearDown();
    }

    SmallCharacter& Character()
    {
        // Built on the first call and shared after that, so a test that needs only a bare node or
        // its own small graph never creates a character.
        if (!m_Character) {
            m_Character = std::make_unique<SmallCharacter>();
        }
        return *m_Character;
    }

    std::unique_ptr<SmallCharacter> m_Character;
};

TEST_F(SGNumIKEffectorTest, NewEffectorDefaults)
{
    auto node = std::make_unique<SGNumIKEffector>("E");
    EXPECT_EQ(node->GetName(), "E");
    EXPECT_EQ(node->GetType(), scene::NodeTypes::NumIKEffector);
    EXPECT_TRUE(node->IsUndoTracked());
    EXPECT_EQ(SmallCharacter::Get<int>(node.get(), "Priority"), 1);
    // UpInfluence counts the joints above the effector's own that it may move, so INT_MAX sets no
    // practical limit.
    EXPECT_EQ(SmallCharacter::Get<int>(node.get(), "UpInfluence"), INT_MAX);
    EXPECT_EQ(SmallCharacter::Get<double>(node.get(), "Weight"), 1.0);
    EXPECT_EQ(SmallCharacter::Get<scene::PinningMode>(node.get(), "PinningMode"), scene::PinningMode::TR);
}

TEST_F(SGNumIKEffectorTest, PinningModeChoosesWhichEffectorsAreSolved)
{
    SGNumIKEffector* node = Character().AttachEffector("LeftWrist");
    const numik::IKManager* manager = Character().Manager()->GetIKManager();
    // Fetched once and compared by address in every case: a mode change moves these objects in and
    // out of the manager's list, it does not replace them.
    const auto effectors = node->GetEffectors();
    EXPECT_EQ(effectors.first->GetAttachedJoint(), Character().Joint("LeftWrist")->GetJoint());
    EXPECT_EQ(effectors.second->GetAttachedJoint(), Character().Joint("LeftWrist")->GetJoint());
    // The cases share one node, so each starts from the state the previous one left, and their
    // order matters. The values outside the enum expect that state to remain: 9 follows TR and
    // both effectors stay, -1 follows None and neither returns.
    const struct {
        scene::PinningMode mode;
        bool position;
        bool orientation;
    } cases[] = {
        { scene::PinningMode::T, true, false },
        { scene::PinningMode::R, false, true },
        { scene::PinningMode::None, false, false },
        { scene::PinningMode::TR, true, true },
        { static_cast<scene::PinningMode>(9), true, true },
        { scene::PinningMode::None, false, false },
        { static_cast<scene::PinningMode>(-1), false, false },
    };
    for (const auto& c : cases) {
        SmallCharacter::Set(node, "PinningMode", c.mode);
        // The value is discarded; the read makes the node evaluate and pass the new mode to the
        // solver. Without it the lists would be checked before the change arrived.
        SmallCharacter::Get<std::string>(node, "Self");
        EXPECT_EQ(Holds(manager, effectors.first), c.position) << static_cast<int>(c.mode);
        EXPECT_EQ(Holds(manager, effectors.second), c.orientation) << static_cast<int>(c.mode);
    }
}

TEST_F(SGNumIKEffectorTest, PinningModeSetBeforeConnectionAppliesAtTheNextPull)
{
    auto* node = new SGNumIKEffector("Early");
    SmallCharacter::Set(node, "PinningMode", scene::PinningMode::T);
    // This evaluation takes in the mode while there is neither a joint nor a manager to attach to.
    // The mode must still hold once Wire and Solve follow, or the orientation effector would join
    // as well.
    SmallCharacter::Get<std::string>(node, "Self");
    Character().Wire(node, "RightWrist");
    Character().Solve();
    const numik::IKManager* manager = Character().Manager()->GetIKManager();
    EXPECT_TRUE(Holds(manager, node->GetEffectors().first));
    EXPECT_FALSE(Holds(manager, node->GetEffectors().second));
}

TEST_F(SGNumIKEffectorTest, ParentTransformIsTheTarget)
{
    auto node = std::make_unique<SGNumIKEffector>("E");
    const maths::Quaternion rotation = maths::Real3(0.2, -0.4, 0.7).ToQuaternion();
    // Unit scale keeps the upper 3x3 part a pure rotation, so it can be compared with the
    // orientation target element by element.
    const maths::Matrix4x4 parent = maths::Matrix4x4::FromScaleRotationTranslation(
        maths::Real3(1.0, 1.0, 1.0), rotation, maths::Real3(1.0, -2.0, 3.0));
    SmallCharacter::Set(node.get(), "ParentTransform", parent);
    // This read also evaluates the node, before the targets are taken straight from the solver
    // effectors.
    EXPECT_EQ(SmallCharacter::Get<maths::Matrix4x4>(node.get(), "WorldTransform"), parent);
    const maths::Real3 target = node->GetEffectors().first->GetTargetPosition();
    EXPECT_DOUBLE_EQ(target.x, 1.0);
    EXPECT_DOUBLE_EQ(target.y, -2.0);
    EXPECT_DOUBLE_EQ(target.z, 3.0);
    const maths::Matrix3x3 orientation = node->GetEffectors().second->GetTargetOrientation();
    const maths::Matrix3x3 expected = parent.GetRotationMatrix();
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j) {
            EXPECT_DOUBLE_EQ(orientation[i][j], expected[i][j]);
        }
    }
}

TEST_F(SGNumIKEffectorTest, PriorityAndUpInfluenceReachBothEffectorsWeightDoesNot)
{
    SGNumIKEffector* node = Character().AttachEffector("LeftWrist");
    SmallCharacter::Set(node, "Priority", 3);
    SmallCharacter::Set(node, "UpInfluence", 1);
    SmallCharacter::Set(node, "Weight", 0.25);
    SmallCharacter::Get<std::string>(node, "Self");
    // The two pointers have different types, and a braced list in a range-for needs one common
    // type, hence the casts to the base.
    for (numik::Effector* effector : { static_cast<numik::Effector*>(node->GetEffectors().first),
             static_cast<numik::Effector*>(node->GetEffectors().second) }) {
        EXPECT_EQ(effector->GetPriority(), 3);
        // Wrist and elbow: the effector moves one joint above its own.
        EXPECT_EQ(effector->GetUpInfluence(), 1);
        // The 0.25 written above stays on the node; the solver effectors keep a weight of 1.0.
        EXPECT_DOUBLE_EQ(effector->GetWeight(), 1.0);
    }
}

TEST_F(SGNumIKEffectorTest, DeletedManagerIsForgottenByItsEffectors)
{
    // Wired by hand instead of through Character(), so that the manager alone can be deleted while
    // the joint and the effector node live on.
    auto* joint = new SGJoint(new skeleton::Joint("J"));
    m_Graph->RegisterNode(joint);
    auto* manager = new SGNumIKManager(new numik::IKManager("M"));
    m_Graph->RegisterNode(manager);
    SmallCharacter::Connect(joint, "Self", manager, "ControlledJoints");
    auto* node = new SGNumIKEffector("E");
    m_Graph->RegisterNode(node);
    SmallCharacter::Connect(joint, "Self", node, "AttachedJoint");
    SmallCharacter::Connect(node, "Self", manager, "Effectors");
    // One effector attached, the other detached but remembered for a later reattachment.
    SmallCharacter::Set(node, "PinningMode", scene::PinningMode::T);
    SmallCharacter::Get<std::string>(node, "Self");
    // Makes sure there is a remembered manager to forget; otherwise the null check after the
    // deletion would prove nothing.
    ASSERT_NE(node->GetEffectors().second->GetLastManager(), nullptr);

    // The graph lets go of the node before it is freed. Deleting it must then clear both pointers
    // in both effectors, since either one would dangle.
    m_Graph->UnregisterNode(manager);
    delete manager;
    for (numik::Effector* effector : { static_cast<numik::Effector*>(node->GetEffectors().first),
             static_cast<numik::Effector*>(node->GetEffectors().second) }) {
        EXPECT_EQ(effector->GetManager(), nullptr);
        EXPECT_EQ(effector->GetLastManager(), nullptr);
    }
    // Pinning both again finds no manager to join.
    SmallCharacter::Set(node, "PinningMode", scene::PinningMode::TR);
    SmallCharacter::Get<std::string>(node, "Self");
    EXPECT_EQ(node->GetEffectors().first->GetManager(), nullptr);
    EXPECT_EQ(node->GetEffectors().second->GetManager(), nullptr);
}

TEST_F(SGNumIKEffectorTest, DeletedEffectorLeavesTheSolve)
{
    SGNumIKEffector* node = Character().AttachEffector("LeftWrist");
    const auto effectors = node->GetEffectors();
    const numik::IKManager* manager = Character().Manager()->GetIKManager();
    // Shows the effector was in the list, so the empty list below is the result of the deletion.
    ASSERT_TRUE(Holds(manager, effectors.first));
    Character().DeleteEffector(node);
    EXPECT_TRUE(manager->GetEffectors().empty());
    // With no effector left there is no goal to step towards, so the solve must end with zero
    // iterations.
    Character().Solve();
    EXPECT_EQ(Character().Manager()->GetIterationCount(), 0);
}

} // namespace
} // namespace velk::scenegraph::test
