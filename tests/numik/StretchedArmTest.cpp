// The stretched arm is a singular start: the elbow's direction is one the arm can hardly move
// along once the elbow is nearly straight. Targets that used to leave the multi-core solve
// stuck there, with the error standing still or falling by less than the manager node needed
// to go on, are reached within the node's schedule of steps.

#include "numik/IKManager.h"
#include "numik/NumIKOpenCL.h"
#include "numik/NumIKRig.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"
#include "support/FatalRecorder.h"

#include "maths/Matrix3x3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace velk::numik {
namespace {

using maths::MatrixNxM;
using maths::Real3;

// The 7-DOF arm with a position and an orientation effector on its hand, at the manager
// node's damping, solved in the multi-core mode from the stretched pose.
struct StretchedArm {
    StretchedArm()
    {
        NumIKOpenCL::GetInstance();
        test::BuildArm(rig);
        std::vector<skeleton::Joint*> joints = rig.Joints();
        joints.pop_back();
        manager.SetTopologicalRoot(rig.Root());
        manager.AddJoints(joints);
        position.SetAttachedJoint(rig.Find("Hand"));
        orientation.SetAttachedJoint(rig.Find("Hand"));
        manager.AddEffector(&position);
        manager.AddEffector(&orientation);
        manager.SetIKMode(1);
        manager.SetMaxDamping(18.0);
        manager.Refresh();
    }

    // The manager node's schedule without reference postures: at most 25 steps, with its
    // tolerances.
    int Solve(double& p, double& o)
    {
        const int steps = manager.SolveSteps(25, 1e-3);
        manager.GetErrors(p, o);
        return steps;
    }

    float Elbow() const { return manager.GetJointParameters()[3][0]; }

    test::Rig rig;
    IKManager manager { "NumIKManager" };
    PositionEffector position { "HandPosition" };
    OrientationEffector orientation { "HandOrientation" };
};

struct HandTarget {
    Real3 position;
    // Rows are the hand's axes.
    double rotation[9];
};

// Hand poses of the random arm poses of the KDL comparison that left the stretched arm
// stuck with its elbow within 0.016 rad of straight, 2 mm to 13 cm from the target.
const HandTarget kStalledTargets[] = {
    { { 0.23791456848374026, -0.24716458114218387, 0.46501495921462327 },
        { 0.86762223582316955, 0.093358932899089142, 0.48838075878677661, 0.40646297671185289, 0.43256588623498177,
            -0.80478233245287167, -0.28639047551855501, 0.89675574361901245, 0.33735683158721996 } },
    { { 0.45789812296405952, 0.3450715533222703, 0.019689251817665662 },
        { 0.99382916024743573, 0.10703599678022206, 0.029101471356977215, -0.037930517610710347, 0.57448722728857549,
            -0.81763421009401771, -0.10423471626891033, 0.81148488653550943, 0.57500208942993503 } },
    { { 0.61768652218510367, 0.080785013136349088, 0.025869747487308581 },
        { 0.82516818058939179, 0.21156236838902029, -0.52377365151792554, 0.14311463418662806, 0.81867088130289534,
            0.55614403672822788, 0.54645738646706987, -0.53387203746625411, 0.64526349066657274 } },
    { { 0.037329023649273693, -0.44083577759881171, -0.22463030393966091 },
        { 0.15223798289518742, 0.14600282297127351, -0.97750026713470706, 0.38459446486368198, 0.90232474446305777,
            0.19467191149699886, 0.91044532738667105, -0.40557765127543238, 0.081216221444247505 } },
    { { 0.41704112149049882, -0.09613888311789269, 0.087138089651564415 },
        { 0.58094555395920056, 0.29471868128813267, -0.75871151449995922, 0.24992752720200584, 0.82252216483411478,
            0.51087524847392252, 0.77462151692405778, -0.48641359690739067, 0.40418228345869678 } },
    { { 0.31942151535908325, 0.076941025992365214, 0.44149460539429408 },
        { -0.48073641950838097, 0.68374902137011129, 0.54898066517289767, 0.67319556528961011, 0.68896282304081902,
            -0.26858510632949839, -0.56187207247972804, 0.24045270687401413, -0.79150632968049928 } },
    { { -0.013462572003002188, -0.11852993627854733, 0.57421570867634542 },
        { -0.84196307131922221, 0.21488967454379332, 0.49489454867594296, 0.22306125329617826, 0.97383960101887534,
            -0.043360221001927851, -0.4912655736082478, 0.073884093429238906, -0.86787054157028454 } },
    { { 0.43383280192574797, 0.27494549410465874, -0.10673722012323955 },
        { 0.74215698026434185, 0.37575223975365624, -0.55498943320123151, 0.28333257046759835, 0.57453818005646606,
            0.76787273305517689, 0.60739251819324935, -0.72712869148281756, 0.31993467280891696 } },
};

// Hand poses of the same comparison where the manager node's loop stopped 2 to 4 mm short:
// the error fell by less than the node needs to go on while a singular value stood just
// above the cut (an elbow a few hundredths of a radian from straight).
const HandTarget kStoppedShortTargets[] = {
    { { 0.51612114337098325, -0.23261366086857213, -0.27007014394235385 },
        { 0.99693093810611888, 0.046407879230441373, -0.063047707271450523, -0.059296601444777074, 0.97345042250748026,
            -0.22108411968548813, 0.05111377215538869, 0.22414411360850128, 0.97321467242880488 } },
    { { 0.11902880195579041, 0.0021127612334896004, 0.5899994570490884 },
        { -0.523505467420051, -0.45690870250106724, 0.71914981968996217, -0.41266413008021918, 0.87441585958533008,
            0.25515724612635377, -0.7454195740161712, -0.16319112134071484, -0.64631131553540844 } },
    { { 0.3204112595177846, -0.44399148023870322, -0.27145271542797272 },
        { 0.27174322789366695, -0.92442015729962068, 0.26758735185369875, -0.74389680494840316, -0.025367951076157969,
            0.66781285600514984, -0.61055152254456635, -0.38053099720829864, -0.69456677035557179 } },
    { { 0.28501113693461988, -0.25814002865514774, 0.47389583143380198 },
        { 0.94995537832143784, -0.014604888093921242, 0.31204402965276845, 0.14032892758136756, 0.91239681303058617,
            -0.38449947679482299, -0.27909240634964794, 0.40904614998236249, 0.86878574798541075 } },
    { { -0.011556900429742882, -0.53791815535426546, 0.18562178440224292 },
        { -0.59436380102199493, -0.037081500393130878, 0.80334092038391813, 0.13158334462878452, 0.98098977161351608,
            0.14263551944015884, -0.79335836508540658, 0.19048367467648142, -0.57818550157432647 } },
    { { 0.16712083396607544, -0.55201177857022243, -0.16892077159080521 },
        { 0.82774586777369064, -0.48788569735423848, 0.27713593181099461, -0.10679253663181201, 0.34790012164853257,
            0.9314294710157498, -0.55084674139303313, -0.80058294490583826, 0.23587033688569764 } },
};

void Aim(StretchedArm& arm, const HandTarget& target)
{
    arm.position.SetTargetPosition(target.position);
    const double* r = target.rotation;
    arm.orientation.SetTargetOrientation(maths::Matrix3x3(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]));
}

TEST(StretchedArmTest, TargetsThatStalledOrStoppedShortAreReached)
{
    const struct {
        const char* name;
        const HandTarget* targets;
        std::size_t count;
    } tables[] = {
        { "stalled at the straight elbow", kStalledTargets, std::size(kStalledTargets) },
        { "stopped short", kStoppedShortTargets, std::size(kStoppedShortTargets) },
    };
    for (const auto& table : tables) {
        for (std::size_t i = 0; i < table.count; ++i) {
            StretchedArm arm;
            Aim(arm, table.targets[i]);
            double p = 0.0;
            double o = 0.0;
            const int steps = arm.Solve(p, o);
            EXPECT_LE(p, 1e-3) << table.name << " " << i << " after " << steps << " steps";
            EXPECT_LE(o, 1e-2) << table.name << " " << i << " after " << steps << " steps";
            // Bent away from the straight elbow, where the solve stood still.
            EXPECT_GT(std::fabs(arm.Elbow()), 0.016f) << table.name << " " << i;
        }
    }
}

// Hand poses of the same comparison that the manager node's loop left 4 mm to 90 cm short
// after its 25 steps, the error still falling by a few percent a step, when a step chose the
// best of ten dampings: heavy damping from far, or a singular value just above the cut, left
// the candidates creeping.
const HandTarget kCreepingTargets[] = {
    { { -0.2522655838997141, -0.23294247317241848, -0.24003475459735962 },
        { -0.74440254593006105, -0.10905566318664456, 0.6587652935148941, -0.12355660156870152, -0.9470389671676982,
            -0.296396627637247, 0.65620013396953558, -0.30203320511635945, 0.69150367112944722 } },
    { { 0.04427987753934462, -0.51797670001297824, -0.072900287291656929 },
        { -0.53312230407363603, -0.55128552026755706, -0.64176700136618625, -0.41229320749269249, 0.83167697708704114,
            -0.37192434289617082, 0.73877934456412975, 0.066315012830352571, -0.67067682166502907 } },
    { { 0.17665444051626181, 0.47116668721442501, -0.089236445028589587 },
        { 0.80485392721387938, 0.51306041720006179, -0.29829375479700149, 0.34118702088194952, 0.011244274765875861,
            0.93992817973858478, 0.48559404097465531, -0.85827884430847301, -0.16599955657295201 } },
    { { 0.38721177488837244, 0.19057376303785861, -0.17571163829405034 },
        { 0.87300416086075905, -0.010124403370368518, 0.48760766152327439, -0.055158462796826485, 0.99132033156522392,
            0.11933794118932056, -0.48458361414898588, -0.13107820826441252, 0.86486832767566302 } },
};

// The schedule's plain steps reach them, with no second try.
TEST(StretchedArmTest, TargetsThatCreptAreReached)
{
    for (std::size_t i = 0; i < std::size(kCreepingTargets); ++i) {
        StretchedArm arm;
        Aim(arm, kCreepingTargets[i]);
        double p = 0.0;
        double o = 0.0;
        const int steps = arm.Solve(p, o);
        EXPECT_LE(p, 1e-3) << "target " << i << " after " << steps << " steps";
        EXPECT_LE(o, 1e-2) << "target " << i << " after " << steps << " steps";
    }
}

// The hand's position above its orientation: the stalled layer has a layer below it. No
// matrix of mismatched size is ever summed, and the hand comes closer.
TEST(StretchedArmTest, StallInAHigherLayerIsLeftWithTheLowerLayersTaskInShape)
{
    const velk::test::FatalRecorder fatal;
    for (const HandTarget& target : kStalledTargets) {
        StretchedArm arm;
        arm.position.SetPriority(2);
        arm.manager.RebuildLayers();
        ASSERT_EQ(arm.manager.GetLayers().size(), 2u);
        Aim(arm, target);
        double start = 0.0;
        double o = 0.0;
        arm.manager.GetErrors(start, o);
        double p = 0.0;
        arm.Solve(p, o);
        EXPECT_LT(p, 0.5 * start) << "target " << target.position.x;
    }
    EXPECT_EQ(fatal.Count(), 0) << fatal.Message();
}

// Straight ahead beyond reach the stretched arm is already the best pose: bending it would
// only pull the hand back, so the arm stays straight.
TEST(StretchedArmTest, TargetBeyondReachKeepsTheArmStraight)
{
    StretchedArm arm;
    const Real3 hand = arm.position.GetWorldPosition();
    arm.position.SetTargetPosition(hand + Real3(0.2, 0.0, 0.0));
    arm.orientation.SetTargetOrientation(arm.orientation.GetWorldOrientation());
    double p = 0.0;
    double o = 0.0;
    arm.Solve(p, o);
    EXPECT_NEAR(p, 0.2, 1e-6);
    EXPECT_EQ(arm.manager.GetJointParameters().Norm(), 0.0f);
}

} // namespace
} // namespace velk::numik
