#pragma once

#include "numik/Effector.h"

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"

#include <memory>
#include <vector>

namespace velk::numik {

// Turns the world orientation of its attached joint toward a target orientation.
class OrientationEffector : public Effector {
public:
    explicit OrientationEffector(const std::string& name);
    // A double of this effector for a private copy of its manager's solve: its target
    // and solve state, attached to `joint` and listed by `manager`.
    std::unique_ptr<OrientationEffector> CopyFor(skeleton::Joint* joint, IKManager* manager) const;

    maths::Matrix3x3 GetWorldOrientation() const;
    maths::Matrix3x3 GetWorldOrientationAt(const maths::Matrix4x4& world) const;
    maths::Matrix3x3 GetTargetOrientation() const { return m_Target; }
    void SetTargetOrientation(const maths::Matrix3x3& target) { m_Target = target; }

    std::vector<maths::Matrix3x3>& GetFrameTargets() { return m_FrameTargets; }
    const std::vector<maths::Matrix3x3>& GetFrameTargets() const { return m_FrameTargets; }
    // The frame's target; the current target when the frame has none.
    maths::Matrix3x3 GetFrameTarget(int frame) const;

    Convergence* ComputeTask(maths::MatrixNxM& e) override;
    void ComputeFrameTask(int frame, maths::MatrixNxM& e) override;
    // The max step of an orientation stays at its initial value.
    void UpdateMaxStep() override { }

    // Rotation angle from the current orientation to the target.
    double Distance() const;
    double DistanceAt(const maths::Matrix4x4& world, const maths::Matrix3x3& target) const;

    // World rotation vector carrying `current` onto `target` (row-vector matrices).
    static maths::Real3 RotationError(const maths::Matrix3x3& current, const maths::Matrix3x3& target);
    // Maps exponential-map rates of the rotation vector v to angular velocity.
    static maths::Matrix3x3 ExpMapRateBlock(const maths::Real3& v);

private:
    void FillJacobian(maths::MatrixNxM& J, int firstRow, int frame) override;

    maths::Matrix3x3 m_Target;
    std::vector<maths::Matrix3x3> m_FrameTargets;
};

} // namespace velk::numik
