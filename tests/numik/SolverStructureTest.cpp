/*
 * Checks the bookkeeping around the solver: how joint types map to parameter counts and offsets,
 * effectors to layers and rows, and effectors to the joints they may move. A typical test builds a
 * rig, hands its joints to a manager, gives an effector a joint and adds it, then reads the layout
 * back through getters. Managers and effectors are linked by plain pointers, so the order of
 * declaration decides which of them goes first when a test ends. The fatal handler is global state
 * and has to be put back by the test that replaces it.
 */
#include "numik/ChainLength.h"
#include "numik/Effector.h"
#include "numik/IKManager.h"
#include "numik/Layer.h"
#include "numik/Node3d.h"
#include "numik/NumIKRig.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"

#include "common/FatalCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace velk::numik {
namespace {

using maths::Real3;
using test::Rig;

// Offsets are relative to the parent, so the bones measure root-a 1, a-b 2 and a-c 1. The path
// from b to c goes through their common ancestor a, 2 + 1 = 3, where a straight line would give
// about 2.24. Joints of separate rigs share no ancestor, which is reported as -1.
TEST(ChainLengthTest, PathLengthsFollowTheBones)
{
    Rig rig;
    skeleton::Joint* root = rig.Add("root", nullptr, Real3(0, 0, 0), 5);
    skeleton::Joint* a = rig.Add("a", root, Real3(0, 1, 0), 5);
    skeleton::Joint* b = rig.Add("b", a, Real3(2, 0, 0), 5);
    skeleton::Joint* c = rig.Add("c", a, Real3(0, 0, 1), 5);
    Rig other;
    skeleton::Joint* stranger = other.Add("stranger", nullptr, Real3(5, 0, 0), 5);
    rig.Update();
    other.Update();

    struct Case {
        scene::BaseNode* from;
        scene::BaseNode* to;
        double length;
    };
    const Case cases[] = {
        { a, a, 0.0 },
        { root, b, 3.0 },
        { b, root, 3.0 },
        { b, c, 3.0 },
        { root, stranger, -1.0 },
    };
    for (const Case& k : cases) {
        EXPECT_NEAR(GetPathLength(k.from, k.to), k.length, 1e-12) << k.from->GetName() << " - " << k.to->GetName();
    }
    EXPECT_EQ(FindCommonAncestor(b, c), a);
}

TEST(LayerTest, WorkMatricesTakeTheirShapesZeroFilled)
{
    // Level 1, six rows, 17 parameters, reach 0.5. Six and 17 differ so that swapped dimensions
    // show: the pseudo-inverse is 17 by 6 against the Jacobian's 6 by 17.
    Layer layer(1, 6, 17, 0.5);
    const std::pair<maths::MatrixNxM*, std::pair<unsigned, int>> shapes[] = {
        { &layer.GetJacobian(), { 6, 17 } },
        { &layer.GetTask(), { 6, 1 } },
        { &layer.GetProjectedJacobian(), { 6, 17 } },
        { &layer.GetPseudoInverse(), { 17, 6 } },
        { &layer.GetProjector(), { 17, 17 } },
        { &layer.GetResidualTask(), { 6, 1 } },
    };
    for (const auto& shape : shapes) {
        ASSERT_EQ(shape.first->GetRows(), shape.second.first);
        ASSERT_EQ(shape.first->GetCols(), shape.second.second);
        EXPECT_EQ(shape.first->Norm(), 0.0f);
    }
    EXPECT_EQ(layer.GetLevel(), 1);
    EXPECT_EQ(layer.GetReach(), 0.5);
}

TEST(Node3dTest, ParametersRoundTripForEveryKind)
{
    struct Case {
        int type;
        int count;
        std::vector<double> in;
    };
    // The type decides how many doubles are read and written, from one for type 1 to six for type
    // 7. The swing inputs stay below half a turn, since larger ones come back wrapped.
    const Case cases[] = {
        { 1, 1, { 0.4 } },
        { 3, 2, { 0.3, -0.5 } },
        { 4, 2, { 0.2, -0.7 } },
        { 5, 3, { 0.1, 0.5, -0.3 } },
        { 7, 6, { -0.4, 0.2, 0.6, 1.0, -2.0, 0.5 } },
    };
    for (const Case& k : cases) {
        Rig rig;
        skeleton::Joint* joint = rig.Add("j", nullptr, Real3(0, 0, 0), k.type);
        Node3d node(joint);
        ASSERT_EQ(node.GetNbParameters(), k.count) << k.type;
        node.SetParameters(k.in.data());
        // Prefilled with 99 so that a parameter the node does not write back shows as a mismatch.
        std::vector<double> out(k.in.size(), 99.0);
        node.GetParameters(out.data());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i], k.in[i], 1e-9) << "type " << k.type << " parameter " << i;
        }
    }
}

// 4.0 lies beyond pi, so it comes back as the same rotation a full turn less: 4.0 - 6.2832 =
// -2.2832. Reading back after setting need not return the same numbers.
TEST(Node3dTest, SwingParametersComeBackIntoTheHalfTurn)
{
    Rig rig;
    skeleton::Joint* joint = rig.Add("j", nullptr, Real3(0, 0, 0), 4);
    Node3d node(joint);
    const double in[2] = { 4.0, 0.0 };
    node.SetParameters(in);
    double out[2] = { 0.0, 0.0 };
    node.GetParameters(out);
    EXPECT_NEAR(out[0], 4.0 - 2.0 * M_PI, 1e-9);
    EXPECT_NEAR(out[1], 0.0, 1e-12);
}

// Asking for axis 1 yields the zero vector rather than an error, so a caller gets no direction
// from it.
TEST(Node3dTest, OnlyAxesZeroAndTwoExist)
{
    Rig rig;
    skeleton::Joint* joint = rig.Add("j", nullptr, Real3(0, 0, 0), 1);
    rig.Update();
    Node3d node(joint);
    EXPECT_TRUE(node.GetWorldAxis(1) == Real3(0, 0, 0));
    EXPECT_TRUE(node.GetWorldAxis(2) == Real3(0, 0, 1));
    EXPECT_TRUE(node.GetWorldAxis(0) == Real3(1, 0, 0));
}

// A manager over the small humanoid with its joints added.
struct HumanoidManager {
    HumanoidManager()
    {
        test::BuildSmallHumanoid(rig);
        manager.SetTopologicalRoot(rig.Root());
        manager.AddJoints(rig.Joints());
        manager.Refresh();
    }
    // Declared before the manager so that the joints outlive it.
    Rig rig;
    IKManager manager { "NumIKManager" };
};

// Types 1, 5 and 7 take 1, 3 and 6 parameters, and each offset is the sum of the counts before it:
// 0, 1 and 4, ten in total. Turning the ball into type 1 leaves 1 + 1 + 6 = 8 and moves the last
// offset to 2, once Reset has rebuilt the layout.
TEST(IKManagerTest, ParameterOffsetsFollowTheJointKinds)
{
    Rig rig;
    skeleton::Joint* hinge = rig.Add("hinge", nullptr, Real3(0, 0, 0), 1);
    skeleton::Joint* ball = rig.Add("ball", hinge, Real3(0, 1, 0), 5);
    skeleton::Joint* six = rig.Add("six", ball, Real3(0, 1, 0), 7);
    IKManager manager("m");
    manager.AddJoints({ hinge, ball, six });
    ASSERT_EQ(manager.GetNbParameters(), 10);
    EXPECT_EQ(manager.GetJoints()[0]->GetParameterOffset(), 0);
    EXPECT_EQ(manager.GetJoints()[1]->GetParameterOffset(), 1);
    EXPECT_EQ(manager.GetJoints()[2]->GetParameterOffset(), 4);

    ball->SetAnatomicalType(1);
    manager.Reset();
    EXPECT_EQ(manager.GetNbParameters(), 8);
    EXPECT_EQ(manager.GetJoints()[2]->GetParameterOffset(), 2);
}

// Larger priority numbers come first, and equal ones share a layer. Within it the newest effector
// takes the top rows: b has rows 0 to 2 and a has 3 to 5, although a was added first. An
// effector's row offset can therefore change when another one is added.
TEST(IKManagerTest, EqualPrioritiesPutTheLaterEffectorFirst)
{
    HumanoidManager h;
    PositionEffector a("A");
    PositionEffector b("B");
    OrientationEffector c("C");
    a.SetPriority(5);
    b.SetPriority(5);
    c.SetPriority(2);
    a.SetAttachedJoint(h.rig.Find("LeftWrist"));
    b.SetAttachedJoint(h.rig.Find("RightWrist"));
    c.SetAttachedJoint(h.rig.Find("Head"));
    h.manager.AddEffector(&a);
    h.manager.AddEffector(&b);
    h.manager.AddEffector(&c);

    ASSERT_EQ(h.manager.GetLayers().size(), 2u);
    EXPECT_EQ(h.manager.GetLayers()[0]->GetRows(), 6);
    EXPECT_EQ(h.manager.GetLayers()[1]->GetRows(), 3);
    EXPECT_EQ(b.GetLayerIndex(), 0);
    EXPECT_EQ(b.GetRowOffset(), 0);
    EXPECT_EQ(a.GetLayerIndex(), 0);
    EXPECT_EQ(a.GetRowOffset(), 3);
    EXPECT_EQ(c.GetLayerIndex(), 1);
    EXPECT_EQ(c.GetRowOffset(), 0);
    // The reach of a layer carries the largest reach of the layers above it.
    const double reach = GetPathLength(h.rig.Root(), h.rig.Find("LeftWrist"));
    EXPECT_NEAR(h.manager.GetLayers()[0]->GetReach(), reach, 1e-12);
    EXPECT_NEAR(h.manager.GetLayers()[1]->GetReach(), reach, 1e-12);
}

// Reach comes from position effectors. The first layer holds just an orientation and has no layer
// above to inherit from, so it stays at 0. The order relies on the default priority of the second
// effector being below 3.
TEST(IKManagerTest, OrientationLayerBeforeAnyPositionHasNoReach)
{
    HumanoidManager h;
    OrientationEffector first("first");
    PositionEffector second("second");
    first.SetPriority(3);
    first.SetAttachedJoint(h.rig.Find("Head"));
    second.SetAttachedJoint(h.rig.Find("LeftAnkle"));
    h.manager.AddEffector(&first);
    h.manager.AddEffector(&second);
    ASSERT_EQ(h.manager.GetLayers().size(), 2u);
    EXPECT_EQ(h.manager.GetLayers()[0]->GetReach(), 0.0);
    EXPECT_GT(h.manager.GetLayers()[1]->GetReach(), 0.9);
}

// AddEffector returns true for an effector without a joint but gives it no layer, so a step leaves
// the parameters as they were. Starting p and o at -1 shows that GetErrors does write the zeros.
TEST(IKManagerTest, EffectorWithoutJointIsNeverEvaluated)
{
    HumanoidManager h;
    PositionEffector loose("loose");
    OrientationEffector looseToo("looseToo");
    EXPECT_TRUE(h.manager.AddEffector(&loose));
    EXPECT_TRUE(h.manager.AddEffector(&looseToo));
    EXPECT_TRUE(h.manager.GetLayers().empty());
    double p = -1.0;
    double o = -1.0;
    h.manager.GetErrors(p, o);
    EXPECT_EQ(p, 0.0);
    EXPECT_EQ(o, 0.0);
    const maths::MatrixNxM before = h.manager.GetJointParameters();
    h.manager.Solve(1e-3, false);
    EXPECT_EQ((h.manager.GetJointParameters() - before).Norm(), 0.0f);

    // Once the joint is known and the effector refreshed it takes part.
    loose.SetAttachedJoint(h.rig.Find("LeftWrist"));
    loose.Refresh();
    EXPECT_EQ(h.manager.GetLayers().size(), 1u);
}

TEST(IKManagerTest, MoreThanAThousandEffectorsAreLeftOutWithoutOverrun)
{
    Rig rig;
    skeleton::Joint* root = rig.Add("root", nullptr, Real3(0, 0, 0), 1);
    skeleton::Joint* tip = rig.Add("tip", root, Real3(1, 0, 0), 1);
    rig.Update();
    IKManager manager("m");
    manager.SetTopologicalRoot(root);
    manager.AddJoints(rig.Joints());
    std::vector<std::unique_ptr<PositionEffector>> effectors;
    for (int i = 0; i < IKManager::kMaxLayeredEffectors + 5; ++i) {
        effectors.push_back(std::make_unique<PositionEffector>("e" + std::to_string(i)));
        effectors.back()->SetAttachedJoint(tip);
        effectors.back()->SetTargetPosition(Real3(0, 1, 0));
        manager.AddEffector(effectors.back().get());
    }
    ASSERT_EQ(manager.GetLayers().size(), 1u);
    EXPECT_EQ(manager.GetLayers()[0]->GetRows(), 3 * IKManager::kMaxLayeredEffectors);
    EXPECT_EQ(manager.GetSolvedEffectors().size(), static_cast<std::size_t>(IKManager::kMaxLayeredEffectors));
    double p = 0.0;
    double o = 0.0;
    manager.GetErrors(p, o);
    // The tip rests at (1, 0, 0) and the target is (0, 1, 0), a squared distance of 2 per
    // effector. The error is the root of the sum over the 1000 solved ones, about 44.72; counting
    // all 1005 would give 44.83.
    EXPECT_NEAR(p, std::sqrt(1000.0 * 2.0), 1e-9);
    manager.Solve(1e-3, false);
}

// The orientation error is an angle in radians: a target a quarter turn from the unturned head
// gives pi / 2.
TEST(IKManagerTest, OnlyOrientationEffectorsGiveNoPositionError)
{
    HumanoidManager h;
    OrientationEffector effector("o");
    effector.SetAttachedJoint(h.rig.Find("Head"));
    effector.SetTargetOrientation(maths::Quaternion(Real3(0, 0, 1), M_PI / 2).ToMatrix3x3());
    h.manager.AddEffector(&effector);
    double p = -1.0;
    double o = -1.0;
    h.manager.GetErrors(p, o);
    EXPECT_EQ(p, 0.0);
    EXPECT_NEAR(o, M_PI / 2, 1e-6);
}

struct FatalRecord {
    std::string file;
    std::string message;
};
FatalRecord gFatal;

// Copies the texts and returns, so execution goes on after a report and the test can look at the
// state the refused call left behind.
void RecordFatal(const char* file, int, const char* message)
{
    gFatal = { file, message };
}

TEST(IKManagerTest, BrokenInvariantsAreReportedAndChangeNothing)
{
    HumanoidManager h;
    const common::FatalHandler previous = common::SetFatalHandler(&RecordFatal);
    h.manager.SetFrames(0, 0, 3);
    h.manager.ResetFrameParameters();
    // Three frames were set but two poses are passed, so the call is refused and frame 1 keeps its
    // zero parameters.
    h.manager.SetFramePoses(std::vector<IKManager::FramePose>(2));
    EXPECT_EQ(gFatal.file, "VELKNumIK/IKManager");
    EXPECT_EQ(gFatal.message, "Wrong dimension for input vector");
    EXPECT_EQ(h.manager.GetFrameParameters(1).Norm(), 0.0f);

    // Empties the record, so whatever it holds next came from SetIKMode.
    gFatal = {};
    h.manager.SetIKMode(5);
    EXPECT_EQ(gFatal.message, "Unknown IK mode");
    EXPECT_EQ(h.manager.GetIKMode(), 0);
    common::SetFatalHandler(previous);
}

TEST(IKManagerTest, SwitchingModesPrintsOnlyOnChange)
{
    IKManager manager("m");
    struct Step {
        int mode;
        const char* printed;
        int stored;
    };
    const Step steps[] = {
        { 2, "Switched to Multi-Core IK\n", 1 },
        { 1, "", 1 },
        { 0, "Switched to Serial IK\n", 0 },
        { 0, "", 0 },
    };
    // One manager runs through the rows in order, so each row starts from the mode the last one
    // left. Mode 2 is stored as 1, which is why asking for 1 next counts as no change and prints
    // nothing.
    for (const Step& step : steps) {
        testing::internal::CaptureStdout();
        manager.SetIKMode(step.mode);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), step.printed);
        EXPECT_EQ(manager.GetIKMode(), step.stored);
    }
}

TEST(EffectorTest, UpInfluenceMarksTheAttachedJointAndItsAncestors)
{
    HumanoidManager h;
    PositionEffector effector("e");
    effector.SetAttachedJoint(h.rig.Find("LeftWrist"));
    h.manager.AddEffector(&effector);
    const auto& joints = h.manager.GetJoints();
    // Collects names in the manager's joint order, so the expected lists run from the top of the
    // chain down.
    auto marked = [&] {
        std::vector<std::string> names;
        for (std::size_t k = 0; k < joints.size(); ++k) {
            if (effector.Influences(k)) {
                names.push_back(joints[k]->GetJoint()->GetName());
            }
        }
        return names;
    };
    // Returned and stored values can differ. 1000 is capped at the five ancestors in both, and 2.4
    // becomes 2.9 and then 2, but -2.0 becomes -1.5 and then -1, which is returned while 0 is
    // stored. An influence of 0 still marks the attached joint itself.
    struct Case {
        double request;
        bool force;
        double returned;
        int stored;
        std::vector<std::string> names;
    };
    // Wrist <- Elbow <- Shoulder <- Chest <- Spine <- Hips: five joint ancestors.
    const Case cases[] = {
        { 0.0, false, 0.0, 0, { "LeftWrist" } },
        { 1000.0, false, 5.0, 5, { "Hips", "Spine", "Chest", "LeftShoulder", "LeftElbow", "LeftWrist" } },
        { 2.0, false, 2.0, 2, { "LeftShoulder", "LeftElbow", "LeftWrist" } },
        { 2.4, false, 2.0, 2, { "LeftShoulder", "LeftElbow", "LeftWrist" } },
        { -0.6, false, 0.0, 0, { "LeftWrist" } },
        // Rounding adds one half and truncates toward zero, so only requests below -1 are negative.
        { -1.0, false, 0.0, 0, { "LeftWrist" } },
        { -2.0, false, -1.0, 0, { "LeftWrist" } },
    };
    for (const Case& k : cases) {
        EXPECT_EQ(effector.SetUpInfluence(k.request, k.force), k.returned) << k.request;
        EXPECT_EQ(effector.GetUpInfluence(), k.stored) << k.request;
        EXPECT_EQ(marked(), k.names) << k.request;
    }
}

// A file's connections come in any order: an effector may be attached while its joint is not yet linked to the
// joints above it. Once they are, it moves them as far up as it was asked to, and only them.
TEST(EffectorTest, InfluencesFollowLinksMadeAfterTheEffectorWasAttached)
{
    Rig rig;
    skeleton::Joint* hips = rig.Add("Hips", nullptr, Real3(0, 0, 0), 5);
    skeleton::Joint* spine = rig.Add("Spine", hips, Real3(0, 0.2, 0), 5);
    skeleton::Joint* elbow = rig.Add("Elbow", nullptr, Real3(0.3, 0, 0), 1);
    rig.Add("Wrist", elbow, Real3(0.25, 0, 0), 5);
    IKManager manager("m");
    manager.SetTopologicalRoot(hips);
    manager.AddJoints(rig.Joints());
    PositionEffector effector("e");
    effector.SetAttachedJoint(rig.Find("Wrist"));
    manager.AddEffector(&effector);
    // With force set, the request of 2 is kept although the wrist has one ancestor at this point.
    // Without it, a request is cut to the ancestors there are.
    effector.SetUpInfluence(2.0, true);
    const auto marked = [&] {
        std::vector<std::string> names;
        for (std::size_t k = 0; k < manager.GetJoints().size(); ++k) {
            if (effector.Influences(k)) {
                names.push_back(manager.GetJoints()[k]->GetJoint()->GetName());
            }
        }
        return names;
    };
    ASSERT_EQ(marked(), (std::vector<std::string> { "Elbow", "Wrist" }));

    spine->AddChild(elbow);
    // Marks the joints anew from the current links: two steps up from the wrist reach Spine, while
    // Hips, three up, stays out.
    manager.RefreshInfluences();
    EXPECT_EQ(marked(), (std::vector<std::string> { "Spine", "Elbow", "Wrist" }));
    EXPECT_EQ(effector.GetUpInfluence(), 2);
}

// The manager holds two joints of the right arm while the effector sits on the left wrist, so no
// managed joint lies on its chain. The Jacobian has columns for managed joints alone, and its
// three rows stay zero however far off the target is.
TEST(EffectorTest, JointsOutsideTheManagerLeaveTheRowsZero)
{
    Rig rig;
    test::BuildSmallHumanoid(rig);
    IKManager manager("m");
    manager.SetTopologicalRoot(rig.Root());
    manager.AddJoints({ rig.Find("RightShoulder"), rig.Find("RightElbow") });
    PositionEffector effector("e");
    effector.SetAttachedJoint(rig.Find("LeftWrist"));
    effector.SetTargetPosition(Real3(2, 2, 2));
    manager.AddEffector(&effector);
    for (std::size_t k = 0; k < manager.GetJoints().size(); ++k) {
        EXPECT_FALSE(effector.Influences(k));
    }
    maths::MatrixNxM J(3, manager.GetNbParameters());
    effector.ComputeJacobian(J, 0);
    EXPECT_EQ(J.Norm(), 0.0f);
}

// A row is scaled by the square root of its effector's weight over the layer's weight sum, which
// is set by hand here: sqrt(4) / 3 for heavy and, at the default weight, 1 / 3 for light. The
// unscaled task is copied first because ApplyWeight works in place.
TEST(EffectorTest, WeightsShareTheirLayer)
{
    HumanoidManager h;
    PositionEffector heavy("heavy");
    PositionEffector light("light");
    heavy.SetAttachedJoint(h.rig.Find("LeftWrist"));
    light.SetAttachedJoint(h.rig.Find("RightWrist"));
    heavy.SetTargetPosition(Real3(1, 2, 3));
    light.SetTargetPosition(Real3(-1, 2, 3));
    h.manager.AddEffector(&heavy);
    h.manager.AddEffector(&light);
    heavy.SetWeight(4.0);

    Layer& layer = *h.manager.GetLayers()[0];
    layer.SetWeightSum(3.0);
    heavy.Update();
    light.Update();
    const maths::MatrixNxM raw = layer.GetTask();
    heavy.ApplyWeight();
    light.ApplyWeight();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(layer.GetTask()[heavy.GetRowOffset() + i][0], raw[heavy.GetRowOffset() + i][0] * 2.0f / 3.0f);
        EXPECT_FLOAT_EQ(layer.GetTask()[light.GetRowOffset() + i][0], raw[light.GetRowOffset() + i][0] / 3.0f);
    }
}

// Detach ends the link but the effector still remembers its manager, which lets Reattach find it;
// before a first attach there is none and Reattach fails. A second attach is refused, so the
// manager does not list the effector twice.
TEST(EffectorTest, DetachAndReattachReturnToTheSameManager)
{
    HumanoidManager h;
    PositionEffector effector("e");
    EXPECT_FALSE(effector.Reattach());
    effector.SetAttachedJoint(h.rig.Find("Head"));
    ASSERT_TRUE(effector.AttachToManager(&h.manager));
    EXPECT_FALSE(effector.AttachToManager(&h.manager));
    EXPECT_EQ(h.manager.GetEffectors().size(), 1u);
    EXPECT_TRUE(effector.Detach());
    EXPECT_FALSE(effector.Detach());
    EXPECT_TRUE(h.manager.GetEffectors().empty());
    EXPECT_TRUE(h.manager.GetLayers().empty());
    EXPECT_TRUE(effector.Reattach());
    EXPECT_EQ(effector.GetManager(), &h.manager);
    EXPECT_EQ(h.manager.GetLayers().size(), 1u);
}

// A position effector's step limit is 0.14 times its reach. On the root the reach is 0, and a
// limit of 0 would allow no movement, so it falls back to 0.14. The orientation effector on the
// wrist gets 0.14 whatever the reach.
TEST(EffectorTest, MaxStepFollowsTheReach)
{
    HumanoidManager h;
    PositionEffector onRoot("onRoot");
    PositionEffector onWrist("onWrist");
    OrientationEffector turning("turning");
    onRoot.SetAttachedJoint(h.rig.Root());
    onWrist.SetAttachedJoint(h.rig.Find("LeftWrist"));
    turning.SetAttachedJoint(h.rig.Find("LeftWrist"));
    for (Effector* effector : std::initializer_list<Effector*> { &onRoot, &onWrist, &turning }) {
        h.manager.AddEffector(effector);
    }
    EXPECT_DOUBLE_EQ(onRoot.GetConvergence()->m_MaxStep, 0.14);
    EXPECT_DOUBLE_EQ(onWrist.GetConvergence()->m_MaxStep, 0.14 * GetPathLength(h.rig.Root(), h.rig.Find("LeftWrist")));
    EXPECT_DOUBLE_EQ(turning.GetConvergence()->m_MaxStep, 0.14);
}

// The effector is declared outside the manager's block and outlives it. The manager's destructor
// has to clear the effector's pointer to it, or the effector would be left pointing at a destroyed
// object.
TEST(EffectorTest, ManagerDestructionDetachesItsEffectors)
{
    Rig rig;
    test::BuildSmallHumanoid(rig);
    PositionEffector effector("e");
    effector.SetAttachedJoint(rig.Find("Head"));
    {
        IKManager manager("m");
        manager.AddJoints(rig.Joints());
        manager.AddEffector(&effector);
    }
    EXPECT_EQ(effector.GetManager(), nullptr);
}

} // namespace
} // namespace velk::numik
