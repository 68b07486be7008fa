/*
 * Reads and writes skeleton joints through free functions that accept a null joint: reads fall
 * back to a default or leave the output alone, writes do nothing. The setters change only the
 * parameters held by the anatomical joint, so ApplyParameters has to follow before the joint's
 * local matrix reflects them. SetSolverParameters picks the setter from the concrete type, and
 * LocalRotations runs it on a private clone, which leaves the joint's pose untouched.
 */
#include "numik/AnatomicalAccess.h"

#include "skeleton/AnatomicalJoint.h"
#include "skeleton/BallAndSocketJoint.h"
#include "skeleton/ElbowJoint.h"
#include "skeleton/HingeJoint.h"
#include "skeleton/Joint.h"
#include "skeleton/SixDoFsJoint.h"
#include "skeleton/SwingJoint.h"

#include <cmath>
#include <memory>

namespace velk::numik::anatomy {

namespace {

// Casting null yields null, so one test in a setter covers no joint, no anatomical joint and one
// of another type.
template <typename Kind> Kind* KindOf(skeleton::Joint* joint)
{
    return joint != nullptr ? dynamic_cast<Kind*>(joint->GetAnatomicalJoint()) : nullptr;
}

} // namespace

int TypeOf(const skeleton::Joint* joint)
{
    if (joint == nullptr || joint->GetAnatomicalJoint() == nullptr) {
        return 0;
    }
    return joint->GetAnatomicalJoint()->GetType();
}

maths::Matrix3x3 FrameOf(const skeleton::Joint* joint)
{
    if (joint == nullptr || joint->GetAnatomicalJoint() == nullptr) {
        return maths::Matrix3x3();
    }
    return joint->GetAnatomicalJoint()->GetFrame();
}

maths::Matrix4x4 OffsetOf(const skeleton::Joint* joint)
{
    if (joint == nullptr || joint->GetAnatomicalJoint() == nullptr) {
        return maths::Matrix4x4::Identity;
    }
    return joint->GetAnatomicalJoint()->GetPreTransform();
}

// Leaves `out` untouched for a joint without an anatomical joint, so a caller that reads it
// regardless has to fill it beforehand.
void ReadParameters(const skeleton::Joint* joint, double* out)
{
    if (joint == nullptr || joint->GetAnatomicalJoint() == nullptr) {
        return;
    }
    const skeleton::AnatomicalJoint* anatomical = joint->GetAnatomicalJoint();
    anatomical->GetParameters(out);
    if (dynamic_cast<const skeleton::BallAndSocketJoint*>(anatomical) != nullptr) {
        const maths::Real3 v = RotationVector(anatomical->GetFrameRotation());
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    }
}

maths::Real3 RotationVector(const maths::Quaternion& rotation)
{
    // The shorter way round: q and -q are the same rotation.
    const double sign = rotation.w < 0.0 ? -1.0 : 1.0;
    // Flipping all four components keeps the rotation and makes w non-negative, which holds the
    // angle to at most pi: 270 degrees about z, (0, 0, 0.707, -0.707), comes out as -1.571 about
    // z.
    const double x = sign * rotation.x;
    const double y = sign * rotation.y;
    const double z = sign * rotation.z;
    const double w = sign * rotation.w;
    // For a unit quaternion s is the sine of half the angle and w its cosine, so atan2 gives the
    // half angle. For 90 degrees about z, s = w = 0.707, the factor is 2 * 0.785 / 0.707 = 2.221
    // and z becomes 1.571. A common scale of all four components cancels out, and an all-zero
    // quaternion yields the zero vector.
    const double s = std::sqrt(x * x + y * y + z * z);
    // angle / s, which tends to 2 / w as the rotation vanishes.
    const double factor = s > 1e-12 ? 2.0 * std::atan2(s, w) / s : (w > 0.0 ? 2.0 / w : 0.0);
    return maths::Real3(x * factor, y * factor, z * factor);
}

maths::Quaternion FrameRotationOf(const skeleton::Joint* joint)
{
    if (joint == nullptr || joint->GetAnatomicalJoint() == nullptr) {
        return maths::Quaternion::Identity;
    }
    return joint->GetAnatomicalJoint()->GetFrameRotation();
}

int ParametersFromTransform(
    const skeleton::Joint* joint, const maths::Quaternion& rotation, const maths::Real3& translation, double* out)
{
    if (joint == nullptr || joint->GetAnatomicalJoint() == nullptr) {
        return 0;
    }
    // The joint writes floats while the solver works in doubles, hence the detour; six values hold
    // three of rotation and three of translation.
    float values[6] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    int count = 0;
    joint->GetAnatomicalJoint()->ParametersFromTransform(rotation, translation, values, &count);
    for (int i = 0; i < count && i < 6; ++i) {
        out[i] = values[i];
    }
    return count;
}

void SetHingeAngle(skeleton::Joint* joint, double angle)
{
    if (auto* hinge = KindOf<skeleton::HingeJoint>(joint)) {
        hinge->SetAngle(angle);
    }
}

void SetElbowParameters(skeleton::Joint* joint, const double* parameters)
{
    if (auto* elbow = KindOf<skeleton::ElbowJoint>(joint)) {
        elbow->SetParameters(parameters);
    }
}

void SetSwingParameters(skeleton::Joint* joint, const double* parameters)
{
    if (auto* swing = KindOf<skeleton::SwingJoint>(joint)) {
        swing->SetParameters(parameters);
    }
}

void SetBallAndSocketRotation(skeleton::Joint* joint, const maths::Quaternion& rotation)
{
    if (auto* ball = KindOf<skeleton::BallAndSocketJoint>(joint)) {
        ball->SetFromFrameRotation(rotation);
    }
}

void SetSixDoFsParameters(skeleton::Joint* joint, const maths::Quaternion& rotation, const maths::Real3& translation)
{
    if (auto* six = KindOf<skeleton::SixDoFsJoint>(joint)) {
        six->SetParameters(rotation, translation);
    }
}

bool SetSolverParameters(skeleton::AnatomicalJoint& anatomical, const double* in)
{
    if (auto* hinge = dynamic_cast<skeleton::HingeJoint*>(&anatomical)) {
        hinge->SetAngle(in[0]);
    } else if (auto* elbow = dynamic_cast<skeleton::ElbowJoint*>(&anatomical)) {
        elbow->SetParameters(in);
    } else if (auto* swing = dynamic_cast<skeleton::SwingJoint*>(&anatomical)) {
        // An angle past pi wraps here: in = (4.712, 0) gives a quaternion with negative w, which
        // RotationVector flips to (-1.571, 0). The axis lies in the x-y plane, so z stays zero and
        // two values are enough.
        const maths::Real3 r = RotationVector(maths::Real3(in[0], in[1], 0.0).ToQuaternion());
        const double values[2] = { r.x, r.y };
        swing->SetParameters(values);
    } else if (auto* free = dynamic_cast<skeleton::SixDoFsJoint*>(&anatomical)) {
        free->SetParameters(maths::Real3(in[0], in[1], in[2]).ToQuaternion(), maths::Real3(in[3], in[4], in[5]));
    } else if (auto* ball = dynamic_cast<skeleton::BallAndSocketJoint*>(&anatomical)) {
        ball->SetFromFrameRotation(maths::Real3(in[0], in[1], in[2]).ToQuaternion());
    } else {
        return false;
    }
    return true;
}

// Keeps the joint pointer besides the clone, because For can fall back to the joint itself; the
// joint must outlive this object.
LocalRotations::LocalRotations(const skeleton::Joint* joint)
    : m_Joint(joint)
{
    if (joint != nullptr && joint->GetAnatomicalJoint() != nullptr) {
        m_Copy.reset(joint->GetAnatomicalJoint()->Clone());
    }
}

LocalRotations::~LocalRotations() = default;

// Each call overwrites the clone's parameters, so one instance cannot serve two threads at once.
maths::Matrix3x3 LocalRotations::For(const double* parameters)
{
    if (m_Copy == nullptr) {
        return maths::Matrix3x3();
    }
    // A type without solver parameters cannot be varied, so its rotation is the one the joint has
    // now.
    if (!SetSolverParameters(*m_Copy, parameters)) {
        return m_Joint->GetLocalMatrix().GetRotationMatrix();
    }
    maths::Matrix4x4 local;
    m_Copy->WriteLocalMatrix(local);
    return local.GetRotationMatrix();
}

void ApplyParameters(skeleton::Joint* joint)
{
    if (joint != nullptr) {
        joint->ApplyAnatomicalJoint();
    }
}

maths::Matrix4x4 WorldMatrixOf(const skeleton::Joint* joint)
{
    return joint != nullptr ? joint->GetWorldMatrix() : maths::Matrix4x4::Identity;
}

maths::Matrix4x4 LocalMatrixOf(const skeleton::Joint* joint)
{
    return joint != nullptr ? joint->GetLocalMatrix() : maths::Matrix4x4::Identity;
}

maths::Quaternion LocalRotationOf(const skeleton::Joint* joint)
{
    return joint != nullptr ? joint->GetRotation() : maths::Quaternion::Identity;
}

void SetLocalRotation(skeleton::Joint* joint, const maths::Quaternion& rotation)
{
    if (joint != nullptr) {
        joint->SetRotation(rotation);
    }
}

float RotationWeightOf(const skeleton::Joint* joint)
{
    return joint != nullptr ? joint->GetRotWeight() : 0.0f;
}

float TranslationWeightOf(const skeleton::Joint* joint)
{
    return joint != nullptr ? joint->GetTransWeight() : 0.0f;
}

// The conversion to the base class needs the full Joint type, which the header only declares;
// callers can convert without including it.
const scene::BaseNode* AsNode(const skeleton::Joint* joint)
{
    return joint;
}

scene::BaseNode* AsNode(skeleton::Joint* joint)
{
    return joint;
}

skeleton::Joint* AsJoint(scene::BaseNode* node)
{
    // The type tag is tested before the cast, so a node with another tag gives null whatever its
    // class.
    if (node == nullptr || node->GetType() != scene::NodeTypes::Joint) {
        return nullptr;
    }
    return dynamic_cast<skeleton::Joint*>(node);
}

} // namespace velk::numik::anatomy
