// The stretched arm is a singular start: the elbow's direction falls under the truncation
// of the singular values once the elbow is nearly straight. Targets that used to leave the
// multi-core solve stuck there with the error standing still are reached, and a step out
// of the stall is taken only where it lowers the error.

#include "numik/IKManager.h"
#include "numik/NumIKOpenCL.h"
#include "numik/NumIKRig.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"

#include "maths/Matrix3x3.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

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

    // The manager node's loop without reference postures: at most 25 steps, stopping once
    // the errors stop moving.
    int Solve(double& p, double& o)
    {
        const double tolerance = 1e-3;
        manager.GetErrors(p, o);
        double lastP = DBL_MAX;
        double lastO = DBL_MAX;
        int steps = 0;
        for (; steps < 25; ++steps) {
            const bool positionMoving = p > tolerance && std::fabs(p - lastP) > 0.01 * tolerance;
            const bool orientationMoving = o > 0.01 && std::fabs(o - lastO) > 1e-4;
            if (!positionMoving && !orientationMoving) {
                break;
            }
            manager.Solve(tolerance, false);
            manager.Refresh();
            lastP = p;
            lastO = o;
            manager.GetErrors(p, o);
        }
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

TEST(StretchedArmTest, TargetsThatStalledAtTheStraightElbowAreReached)
{
    for (const HandTarget& target : kStalledTargets) {
        StretchedArm arm;
        arm.position.SetTargetPosition(target.position);
        const double* r = target.rotation;
        arm.orientation.SetTargetOrientation(maths::Matrix3x3(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]));
        double p = 0.0;
        double o = 0.0;
        const int steps = arm.Solve(p, o);
        EXPECT_LE(p, 1e-3) << "target " << target.position.x << " after " << steps << " steps";
        EXPECT_LE(o, 1e-2) << "target " << target.position.x << " after " << steps << " steps";
        EXPECT_GT(std::fabs(arm.Elbow()), 0.016f) << "target " << target.position.x;
    }
}

// Straight ahead beyond reach the stretched arm is already the best pose: bending along
// the cut direction would only pull the hand back, so the arm stays straight.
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
