#include "numik/Node3d.h"

#include "numik/AnatomicalAccess.h"

#include "common/PrintMessage.h"
#include "maths/Matrix3x3.h"
#include "maths/Quaternion.h"
#include "scene/BaseNode.h"
#include "skeleton/Joint.h"

#include <cstdio>

namespace velk::numik {

namespace {

maths::Matrix4x4 RotationOnly(const maths::Matrix3x3& r)
{
    return r.ToMatrix4x4();
}

maths::Real3 ReportBadKind()
{
    common::PrintMessage(3, "AnatomicalJoint type not correct\n");
    return maths::Real3(0.0, 0.0, 0.0);
}

} // namespace

Node3d::Node3d(skeleton::Joint* joint)
    : m_Joint(joint)
{
}

int Node3d::GetAnatomicalType() const
{
    return m_Joint != nullptr ? anatomy::TypeOf(m_Joint) : 0;
}

int Node3d::ParameterCountOfType(int type)
{
    switch (type) {
    case anatomy::kHinge:
        return 1;
    case anatomy::kElbow:
    case anatomy::kSwing:
        return 2;
    case anatomy::kBallAndSocket:
        return 3;
    case anatomy::kSixDoFs:
        return 6;
    default:
        return 0;
    }
}

int Node3d::GetNbParameters() const
{
    return ParameterCountOfType(GetAnatomicalType());
}

void Node3d::GetParameters(double* out) const
{
    if (GetNbParameters() > 0) {
        anatomy::ReadParameters(m_Joint, out);
    }
}

void Node3d::SetParameters(const double* in)
{
    if (m_Joint == nullptr || m_Joint->GetAnatomicalJoint() == nullptr
        || !anatomy::SetSolverParameters(*m_Joint->GetAnatomicalJoint(), in)) {
        return;
    }
    anatomy::ApplyParameters(m_Joint);
}

maths::Real3 Node3d::GetWorldAxis(int axis) const
{
    return GetWorldAxisAt(axis, anatomy::WorldMatrixOf(m_Joint), anatomy::LocalMatrixOf(m_Joint));
}

maths::Real3 Node3d::GetWorldAxisAt(int axis, const maths::Matrix4x4& world, const maths::Matrix4x4& local) const
{
    const maths::Matrix3x3 frame = anatomy::FrameOf(m_Joint);
    const maths::Matrix3x3 worldRotation = world.GetRotationMatrix();
    if (axis == 2) {
        return frame.GetRow(2) * worldRotation;
    }
    if (axis == 0) {
        return frame.GetRow(0) * (local.GetRotationMatrix().Transposed() * worldRotation);
    }
    return maths::Real3(0.0, 0.0, 0.0);
}

maths::Matrix4x4 Node3d::GetFrameToWorld() const
{
    return GetFrameToWorldAt(anatomy::WorldMatrixOf(m_Joint), anatomy::LocalMatrixOf(m_Joint));
}

maths::Matrix4x4 Node3d::GetFrameToWorldAt(const maths::Matrix4x4& world, const maths::Matrix4x4& local) const
{
    const maths::Matrix3x3 frame = anatomy::FrameOf(m_Joint);
    return RotationOnly(frame * (local.GetRotationMatrix().Transposed() * world.GetRotationMatrix()));
}

maths::Real3 Node3d::GetRotationVector() const
{
    switch (GetAnatomicalType()) {
    case anatomy::kSwing: {
        double p[2] = { 0.0, 0.0 };
        anatomy::ReadParameters(m_Joint, p);
        return maths::Real3(p[0], p[1], 0.0);
    }
    case anatomy::kBallAndSocket:
    case anatomy::kSixDoFs:
        return anatomy::RotationVector(anatomy::FrameRotationOf(m_Joint));
    default:
        return ReportBadKind();
    }
}

maths::Real3 Node3d::GetRotationVectorAt(const maths::Matrix4x4& local) const
{
    switch (GetAnatomicalType()) {
    case anatomy::kSwing:
    case anatomy::kBallAndSocket:
    case anatomy::kSixDoFs:
        return anatomy::RotationVector(local.GetRotation());
    default:
        return ReportBadKind();
    }
}

maths::Real3 Node3d::ToAnatomicalFrame(const maths::Real3& point) const
{
    return ToAnatomicalFrameAt(point, anatomy::WorldMatrixOf(m_Joint));
}

maths::Real3 Node3d::ToAnatomicalFrameAt(const maths::Real3& point, const maths::Matrix4x4& world) const
{
    const maths::Real3 local = (point - world.GetTranslation()) * world.GetRotationMatrix().Transposed();
    const maths::Real3 offset = local * anatomy::OffsetOf(m_Joint);
    return offset * anatomy::FrameOf(m_Joint).Transposed();
}

bool Node3d::IsOnChainOf(const skeleton::Joint* joint) const
{
    if (m_Joint == nullptr) {
        return true;
    }
    const scene::BaseNode* mine = anatomy::AsNode(m_Joint);
    for (const scene::BaseNode* node = anatomy::AsNode(joint); node != nullptr; node = node->GetParent()) {
        if (node == mine) {
            return true;
        }
    }
    return false;
}

} // namespace velk::numik
