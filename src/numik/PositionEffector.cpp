/*
 * Gives the solver three rows for bringing a point fixed to a joint onto a target position: the
 * remaining world offset, and the Jacobian of that point with respect to the joint parameters. The
 * point is m_Offset carried through the joint's world matrix, taken from the live pose or from the
 * manager's matrices for a frame. FillJacobian must see the same pose as the task method it is
 * paired with, or its columns describe motion about another point. UpdateMaxStep separately scales
 * the step limit to the length of the chain.
 */
#include "numik/PositionEffector.h"

#include "numik/AnatomicalAccess.h"
#include "numik/ChainLength.h"
#include "numik/IKManager.h"
#include "numik/Node3d.h"

#include "maths/Matrix3x3.h"

namespace velk::numik {

namespace {

void ZeroRows(maths::MatrixNxM& J, int firstRow)
{
    for (int r = firstRow; r < firstRow + 3; ++r) {
        float* row = J[r];
        for (int c = 0; c < J.GetCols(); ++c) {
            row[c] = 0.0f;
        }
    }
}

} // namespace

PositionEffector::PositionEffector(const std::string& name)
    : Effector(name, scene::NodeTypes::NumIKPositionEffector)
{
    m_Rows = 3;
}

std::unique_ptr<PositionEffector> PositionEffector::CopyFor(skeleton::Joint* joint, IKManager* manager) const
{
    auto copy = std::make_unique<PositionEffector>(m_Name);
    // The offset has to go with the target, since the two together define the error; the per-frame
    // targets are not copied here.
    copy->m_Offset = m_Offset;
    copy->m_Target = m_Target;
    CopySolveStateTo(*copy, joint, manager);
    return copy;
}

maths::Real3 PositionEffector::GetWorldPosition() const
{
    return GetWorldPositionAt(anatomy::WorldMatrixOf(m_AttachedJoint));
}

maths::Real3 PositionEffector::GetWorldPositionAt(const maths::Matrix4x4& world) const
{
    // The offset is in the joint's own space and stands on the left, following the row-vector
    // convention.
    return m_Offset * world;
}

maths::Real3 PositionEffector::GetFrameTarget(int frame) const
{
    if (frame >= 0 && static_cast<std::size_t>(frame) < m_FrameTargets.size()) {
        return m_FrameTargets[frame];
    }
    return m_Target;
}

void PositionEffector::FillJacobian(maths::MatrixNxM& J, int firstRow, int frame)
{
    if (m_AttachedJoint == nullptr || m_Manager == nullptr || !RowsFit(J, firstRow)) {
        return;
    }
    ZeroRows(J, firstRow);
    // A negative frame selects the live pose; p and the joint matrices below must all come from
    // the same choice.
    const bool live = frame < 0;
    const maths::Real3 p
        = live ? GetWorldPosition() : GetWorldPositionAt(m_Manager->GetFrameWorldMatrix(frame, m_AttachedJoint));
    const std::vector<Node3d*>& joints = m_Manager->GetJoints();
    int c = 0;
    for (std::size_t k = 0; k < joints.size(); ++k) {
        const Node3d& N = *joints[k];
        const int count = N.GetNbParameters();
        // Joints without parameters or influence are passed over with their columns left at zero;
        // the last test keeps a joint's whole block inside the matrix.
        if (count > 0 && Influences(k) && c + count <= J.GetCols()) {
            skeleton::Joint* j = N.GetJoint();
            const maths::Matrix4x4 W = live ? anatomy::WorldMatrixOf(j) : m_Manager->GetFrameWorldMatrix(frame, j);
            const maths::Matrix4x4 L = live ? anatomy::LocalMatrixOf(j) : m_Manager->GetFrameLocalMatrix(frame, j);
            const int type = N.GetAnatomicalType();
            const maths::Real3 arm = p - W.GetTranslation();
            if (type == anatomy::kHinge) {
                // Turning about an axis moves the point by axis x arm per radian: axis (0,0,1)
                // with arm (2,0,0) gives the column (0,2,0).
                const maths::Real3 col = N.GetWorldAxisAt(2, W, L).Cross(arm);
                for (int i = 0; i < 3; ++i) {
                    J[firstRow + i][c] = static_cast<float>(col[i]);
                }
            } else if (type == anatomy::kElbow) {
                const maths::Real3 col0 = N.GetWorldAxisAt(0, W, L).Cross(arm);
                const maths::Real3 col1 = N.GetWorldAxisAt(2, W, L).Cross(arm);
                for (int i = 0; i < 3; ++i) {
                    J[firstRow + i][c] = static_cast<float>(col0[i]);
                    J[firstRow + i][c + 1] = static_cast<float>(col1[i]);
                }
            } else {
                // The derivative is taken in the joint's anatomical frame, so the point goes into
                // that frame first and the resulting columns are brought back to world axes
                // through M.
                const maths::Real3 q = N.ToAnatomicalFrameAt(p, W);
                const maths::Real3 v = live ? N.GetRotationVector() : N.GetRotationVectorAt(L);
                const maths::Matrix3x3 D = v.ExpMapJacobian(q);
                const maths::Matrix4x4 M = N.GetFrameToWorldAt(W, L);
                const int rotationColumns = type == anatomy::kSwing ? 2 : 3;
                for (int i = 0; i < 3; ++i) {
                    for (int jj = 0; jj < rotationColumns; ++jj) {
                        J[firstRow + i][c + jj]
                            = static_cast<float>(M[0][i] * D[0][jj] + M[1][i] * D[1][jj] + M[2][i] * D[2][jj]);
                    }
                    // Three translation columns follow the three rotation ones: a unit shift along
                    // frame axis a moves the point by that axis in world space, which is row a of
                    // M.
                    if (type == anatomy::kSixDoFs) {
                        for (int a = 0; a < 3; ++a) {
                            J[firstRow + i][c + 3 + a] = static_cast<float>(M[a][i]);
                        }
                    }
                }
            }
        }
        // Skipped joints still use up their columns, which keeps the layout equal to the manager's
        // joint order.
        c += count;
    }
}

Convergence* PositionEffector::ComputeTask(maths::MatrixNxM& e)
{
    if (m_AttachedJoint == nullptr || !RowsFit(e, m_RowOffset)) {
        return m_Convergence.get();
    }
    // Target minus current, so the rows point the way the effector has to move. A difference of
    // (1,2,2) is recorded as an error of 3.
    const maths::Real3 d = m_Target - GetWorldPosition();
    for (int i = 0; i < 3; ++i) {
        e[m_RowOffset + i][0] = static_cast<float>(d[i]);
    }
    m_Convergence->m_CurrentError = d.Length();
    return m_Convergence.get();
}

void PositionEffector::ComputeFrameTask(int frame, maths::MatrixNxM& e)
{
    if (m_AttachedJoint == nullptr || m_Manager == nullptr || frame < 0 || !RowsFit(e, m_RowOffset)) {
        return;
    }
    // Fills the rows only; the convergence record keeps what ComputeTask last stored.
    const maths::Real3 d
        = GetFrameTarget(frame) - GetWorldPositionAt(m_Manager->GetFrameWorldMatrix(frame, m_AttachedJoint));
    for (int i = 0; i < 3; ++i) {
        e[m_RowOffset + i][0] = static_cast<float>(d[i]);
    }
}

void PositionEffector::UpdateMaxStep()
{
    if (m_Manager == nullptr) {
        return;
    }
    const double reach = GetPathLength(m_Manager->GetTopologicalRoot(), anatomy::AsNode(m_AttachedJoint));
    // The limit grows with the path from root to joint: a reach of 0.5 gives 0.07. A path of
    // almost no length is treated as length 1, since scaling by it would bring the step down to
    // nearly zero.
    m_Convergence->m_MaxStep = reach < 1e-5 ? 0.14 : 0.14 * reach;
}

} // namespace velk::numik
