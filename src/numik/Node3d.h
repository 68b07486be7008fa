#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"

namespace velk::skeleton {
class Joint;
}

namespace velk::numik {

// The solver's view of one controlled skeleton joint: its anatomical parameters and
// the geometry the effectors need to build their Jacobian columns. The `...At`
// variants answer for stored matrices of a frame instead of the joint's current ones.
class Node3d {
public:
    explicit Node3d(skeleton::Joint* joint);
    virtual ~Node3d() = default;

    skeleton::Joint* GetJoint() const { return m_Joint; }
    int GetParameterOffset() const { return m_ParameterOffset; }
    void SetParameterOffset(int offset) { m_ParameterOffset = offset; }

    // Anatomical type code of the joint (0 without a joint).
    int GetAnatomicalType() const;
    int GetNbParameters() const;
    void GetParameters(double* out) const;
    // Writes the parameters into the anatomical joint, which rebuilds the local matrix;
    // world matrices are left for the manager's refresh.
    void SetParameters(const double* in);

    maths::Real3 GetWorldAxis(int axis) const;
    maths::Real3 GetWorldAxisAt(int axis, const maths::Matrix4x4& world, const maths::Matrix4x4& local) const;
    maths::Matrix4x4 GetFrameToWorld() const;
    maths::Matrix4x4 GetFrameToWorldAt(const maths::Matrix4x4& world, const maths::Matrix4x4& local) const;
    maths::Real3 GetRotationVector() const;
    maths::Real3 GetRotationVectorAt(const maths::Matrix4x4& local) const;
    maths::Real3 ToAnatomicalFrame(const maths::Real3& point) const;
    maths::Real3 ToAnatomicalFrameAt(const maths::Real3& point, const maths::Matrix4x4& world) const;

    // True when this node has no joint, is `joint`, or is one of its ancestors.
    bool IsOnChainOf(const skeleton::Joint* joint) const;

    // Parameter count of an anatomical type code.
    static int ParameterCountOfType(int type);

private:
    skeleton::Joint* m_Joint;
    int m_ParameterOffset = 0;
};

} // namespace velk::numik
