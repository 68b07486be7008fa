#pragma once

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "skeleton/AnatomicalJoint.h"

#include <memory>

namespace velk::scene {
class BaseNode;
}
namespace velk::skeleton {
class Joint;
}

// The solver's only doorway into the skeleton's joints, so that the rest of the solver
// speaks in parameters and matrices.
namespace velk::numik::anatomy {

constexpr int kHinge = skeleton::AnatomicalJoint::Hinge;
constexpr int kElbow = skeleton::AnatomicalJoint::Elbow;
constexpr int kSwing = skeleton::AnatomicalJoint::Swing;
constexpr int kBallAndSocket = skeleton::AnatomicalJoint::BallAndSocket;
constexpr int kSixDoFs = skeleton::AnatomicalJoint::SixDoFs;

int TypeOf(const skeleton::Joint* joint);
maths::Matrix3x3 FrameOf(const skeleton::Joint* joint);
maths::Matrix4x4 OffsetOf(const skeleton::Joint* joint);
// The joint's solver parameters: a ball-and-socket joint's rotation vector as RotationVector gives it, so that a
// small rotation reads back as it was set.
void ReadParameters(const skeleton::Joint* joint, double* out);
// The rotation vector (axis times angle, the angle in [0, pi]) of a rotation, continuous down to no rotation: the
// maths library's logarithm reads a rotation under 2e-4 rad as none, a step the solve would take again and again.
maths::Real3 RotationVector(const maths::Quaternion& rotation);
// The rotation the current parameters describe, in the anatomical frame.
maths::Quaternion FrameRotationOf(const skeleton::Joint* joint);
// Parameters the joint would take for a local rotation and translation; their count.
int ParametersFromTransform(
    const skeleton::Joint* joint, const maths::Quaternion& rotation, const maths::Real3& translation, double* out);

void SetHingeAngle(skeleton::Joint* joint, double angle);
void SetElbowParameters(skeleton::Joint* joint, const double* parameters);
void SetSwingParameters(skeleton::Joint* joint, const double* parameters);
void SetBallAndSocketRotation(skeleton::Joint* joint, const maths::Quaternion& rotation);
void SetSixDoFsParameters(skeleton::Joint* joint, const maths::Quaternion& rotation, const maths::Real3& translation);
// Lets the joint rebuild its local matrix from the parameters just set.
void ApplyParameters(skeleton::Joint* joint);
// Sets a solver parameter vector (as many values as the type has) into an anatomical joint of that type: a swing's
// through the quaternion, so that its angle comes back into (-pi, pi]. False for a type without parameters.
bool SetSolverParameters(skeleton::AnatomicalJoint& anatomical, const double* parameters);
// The rotation parts of the local matrices a joint would have with solver parameters, the joint left as it is: one
// copy of its anatomical joint serves every parameter vector asked. The identity for a joint without one.
class LocalRotations {
public:
    explicit LocalRotations(const skeleton::Joint* joint);
    ~LocalRotations();
    LocalRotations(const LocalRotations&) = delete;
    LocalRotations& operator=(const LocalRotations&) = delete;

    maths::Matrix3x3 For(const double* parameters);

private:
    const skeleton::Joint* m_Joint;
    std::unique_ptr<skeleton::AnatomicalJoint> m_Copy;
};

maths::Matrix4x4 WorldMatrixOf(const skeleton::Joint* joint);
maths::Matrix4x4 LocalMatrixOf(const skeleton::Joint* joint);
maths::Quaternion LocalRotationOf(const skeleton::Joint* joint);
void SetLocalRotation(skeleton::Joint* joint, const maths::Quaternion& rotation);
float RotationWeightOf(const skeleton::Joint* joint);
float TranslationWeightOf(const skeleton::Joint* joint);

const scene::BaseNode* AsNode(const skeleton::Joint* joint);
scene::BaseNode* AsNode(skeleton::Joint* joint);
// The node as a skeleton joint, or null when it is none.
skeleton::Joint* AsJoint(scene::BaseNode* node);

} // namespace velk::numik::anatomy
