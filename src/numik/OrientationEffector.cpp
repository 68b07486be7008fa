/*
 * Gives the solver three rows for turning a joint to a wanted world orientation: the remaining
 * error as a rotation vector, and the Jacobian that relates joint parameters to the joint's
 * angular velocity. With a negative frame, FillJacobian reads the live pose, as ComputeTask does;
 * from frame 0 up it reads the manager's matrices for that frame, as ComputeFrameTask does. Error
 * and Jacobian use the same world axes and row order, so a change to one must be made to the
 * other. When a guard fails, these methods leave the matrix they were given untouched.
 */
#include "numik/OrientationEffector.h"

#include "numik/AnatomicalAccess.h"
#include "numik/IKManager.h"
#include "numik/Node3d.h"
#include "numik/NumIKOpenCL.h"

#include "maths/MathsConstants.h"
#include "maths/Quaternion.h"

#include <cmath>

namespace velk::numik {

OrientationEffector::OrientationEffector(const std::string& name)
    : Effector(name, scene::NodeTypes::NumIKOrientationEffector)
{
    // One row for each component of the rotation vector, matching the three rows FillJacobian
    // clears and fills.
    m_Rows = 3;
    m_Target.SetZero();
}

std::unique_ptr<OrientationEffector> OrientationEffector::CopyFor(skeleton::Joint* joint, IKManager* manager) const
{
    auto copy = std::make_unique<OrientationEffector>(m_Name);
    // Only the single target is carried over here; until the copy's per-frame list is filled, its
    // GetFrameTarget() answers with m_Target.
    copy->m_Target = m_Target;
    CopySolveStateTo(*copy, joint, manager);
    return copy;
}

maths::Matrix3x3 OrientationEffector::GetWorldOrientation() const
{
    return GetWorldOrientationAt(anatomy::WorldMatrixOf(m_AttachedJoint));
}

maths::Matrix3x3 OrientationEffector::GetWorldOrientationAt(const maths::Matrix4x4& world) const
{
    return world.GetRotationMatrix();
}

maths::Matrix3x3 OrientationEffector::GetFrameTarget(int frame) const
{
    // With 3 stored targets, frames 0 to 2 read the list, while frame 3 or -1 falls through to
    // m_Target.
    if (frame >= 0 && static_cast<std::size_t>(frame) < m_FrameTargets.size()) {
        return m_FrameTargets[frame];
    }
    return m_Target;
}

maths::Real3 OrientationEffector::RotationError(const maths::Matrix3x3& current, const maths::Matrix3x3& target)
{
    // With row vectors, current * E = target, so E acts after the current orientation and its
    // rotation vector is in world axes, like the Jacobian columns.
    const maths::Matrix3x3 E = current.Transposed() * target;
    maths::Real3 v = anatomy::RotationVector(E.ToQuaternion());
    const double theta = v.Length();
    // Takes the shorter way round: an angle of 1.5 pi is scaled by -1/3, giving 0.5 pi about the
    // opposite axis. The division is sound because theta exceeds pi here.
    if (theta > maths::Pi) {
        v = v * ((theta - 2.0 * maths::Pi) / theta);
    }
    return v;
}

double OrientationEffector::Distance() const
{
    // The angle is taken as it comes, without the shorter-way folding of RotationError().
    return anatomy::RotationVector((GetWorldOrientation().Transposed() * m_Target).ToQuaternion()).Length();
}

double OrientationEffector::DistanceAt(const maths::Matrix4x4& world, const maths::Matrix3x3& target) const
{
    return anatomy::RotationVector((GetWorldOrientationAt(world).Transposed() * target).ToQuaternion()).Length();
}

maths::Matrix3x3 OrientationEffector::ExpMapRateBlock(const maths::Real3& v)
{
    // 2 A^-1 for A = a I + S(v) - b v v^T, a = theta cot(theta / 2), b = (a - 2) / theta^2: in closed form
    // I - c1 S(v) + c2 S(v)^2, with c1 = (1 - cos theta) / theta^2 and c2 = (theta - sin theta) / theta^3, which tend
    // to 1/2 and 1/6 as the rotation vanishes. A is invertible for every rotation vector of the solve (theta < 2 pi).
    const double theta = v.Length();
    // Series values for tiny angles, where the closed forms would divide two nearly vanishing
    // numbers, and 0 by 0 at rest. From 1e-3 up they are replaced; theta = 1 gives c1 = 0.4597 and
    // c2 = 0.1585.
    double c1 = 0.5 - theta * theta / 24.0;
    double c2 = 1.0 / 6.0 - theta * theta / 120.0;
    if (theta >= 1e-3) {
        c1 = (1.0 - std::cos(theta)) / (theta * theta);
        c2 = (theta - std::sin(theta)) / (theta * theta * theta);
    }
    // Laid out for row vectors: x * S is the cross product v x x. Transposing it would flip the
    // sign of the c1 term.
    const maths::Matrix3x3 S(0.0, v.z, -v.y, -v.z, 0.0, v.x, v.y, -v.x, 0.0);
    const maths::Matrix3x3 S2 = S * S;
    maths::Matrix3x3 B;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            B[r][c] = (r == c ? 1.0 : 0.0) - c1 * S[r][c] + c2 * S2[r][c];
        }
    }
    return B;
}

void OrientationEffector::FillJacobian(maths::MatrixNxM& J, int firstRow, int frame)
{
    if (m_AttachedJoint == nullptr || m_Manager == nullptr || !RowsFit(J, firstRow)) {
        return;
    }
    // Columns of joints skipped below are never written, so they must start at zero.
    for (int r = firstRow; r < firstRow + 3; ++r) {
        for (int c = 0; c < J.GetCols(); ++c) {
            J[r][c] = 0.0f;
        }
    }
    const bool live = frame < 0;
    const std::vector<Node3d*>& joints = m_Manager->GetJoints();
    int c = 0;
    for (std::size_t k = 0; k < joints.size(); ++k) {
        const Node3d& N = *joints[k];
        const int count = N.GetNbParameters();
        // The bound test trusts count, so a joint's parameter count must cover the columns its
        // branch writes: one for a hinge, two for an elbow, two for a swing and three otherwise.
        if (count > 0 && Influences(k) && c + count <= J.GetCols()) {
            skeleton::Joint* j = N.GetJoint();
            const maths::Matrix4x4 W = live ? anatomy::WorldMatrixOf(j) : m_Manager->GetFrameWorldMatrix(frame, j);
            const maths::Matrix4x4 L = live ? anatomy::LocalMatrixOf(j) : m_Manager->GetFrameLocalMatrix(frame, j);
            const int type = N.GetAnatomicalType();
            if (type == anatomy::kHinge) {
                const maths::Real3 axis = N.GetWorldAxisAt(2, W, L);
                for (int i = 0; i < 3; ++i) {
                    J[firstRow + i][c] = static_cast<float>(axis[i]);
                }
            } else if (type == anatomy::kElbow) {
                const maths::Real3 axis0 = N.GetWorldAxisAt(0, W, L);
                const maths::Real3 axis2 = N.GetWorldAxisAt(2, W, L);
                for (int i = 0; i < 3; ++i) {
                    J[firstRow + i][c] = static_cast<float>(axis0[i]);
                    J[firstRow + i][c + 1] = static_cast<float>(axis2[i]);
                }
            } else {
                const maths::Matrix4x4 M = N.GetFrameToWorldAt(W, L);
                const maths::Real3 v = live ? N.GetRotationVector() : N.GetRotationVectorAt(L);
                // The back end is set up on first use of a rotation block, as it was by the small pseudo-inverse.
                NumIKOpenCL::GetInstance();
                const maths::Matrix3x3 B = ExpMapRateBlock(v);
                // Any columns past the rotation ones keep their zeros, since translating a joint
                // does not turn the effector.
                const int rotationColumns = type == anatomy::kSwing ? 2 : 3;
                for (int i = 0; i < 3; ++i) {
                    for (int jj = 0; jj < rotationColumns; ++jj) {
                        // The rows of M are the joint frame's axes in world space, so this sum
                        // carries column jj of B from that frame to world axes.
                        J[firstRow + i][c + jj]
                            = static_cast<float>(M[0][i] * B[0][jj] + M[1][i] * B[1][jj] + M[2][i] * B[2][jj]);
                    }
                }
            }
        }
        // Advances for skipped joints too, so that a joint keeps the same columns whichever
        // effector fills the matrix.
        c += count;
    }
}

Convergence* OrientationEffector::ComputeTask(maths::MatrixNxM& e)
{
    if (m_AttachedJoint == nullptr || !RowsFit(e, m_RowOffset)) {
        return m_Convergence.get();
    }
    const maths::Matrix3x3 E = GetWorldOrientation().Transposed() * m_Target;
    maths::Real3 v = anatomy::RotationVector(E.ToQuaternion());
    const double theta = v.Length();
    if (theta > maths::Pi) {
        v = v * ((theta - 2.0 * maths::Pi) / theta);
    }
    for (int i = 0; i < 3; ++i) {
        e[m_RowOffset + i][0] = static_cast<float>(v[i]);
    }
    // Records the angle from before the folding, the same measure Distance() returns.
    m_Convergence->m_CurrentError = theta;
    return m_Convergence.get();
}

void OrientationEffector::ComputeFrameTask(int frame, maths::MatrixNxM& e)
{
    // A negative frame is refused here, whereas FillJacobian takes it to mean the live pose.
    if (m_AttachedJoint == nullptr || m_Manager == nullptr || frame < 0 || !RowsFit(e, m_RowOffset)) {
        return;
    }
    const maths::Matrix4x4 world = m_Manager->GetFrameWorldMatrix(frame, m_AttachedJoint);
    const maths::Real3 v = RotationError(GetWorldOrientationAt(world), GetFrameTarget(frame));
    for (int i = 0; i < 3; ++i) {
        e[m_RowOffset + i][0] = static_cast<float>(v[i]);
    }
}

} // namespace velk::numik
