#pragma once

#include "numik/Effector.h"

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"

#include <memory>
#include <vector>

namespace velk::numik {

// Pulls a point of its attached joint (the joint's origin) toward a world position.
class PositionEffector : public Effector {
public:
    explicit PositionEffector(const std::string& name);
    // A double of this effector for a private copy of its manager's solve: its target
    // and solve state, attached to `joint` and listed by `manager`.
    std::unique_ptr<PositionEffector> CopyFor(skeleton::Joint* joint, IKManager* manager) const;

    maths::Real3 GetWorldPosition() const;
    maths::Real3 GetWorldPositionAt(const maths::Matrix4x4& world) const;
    maths::Real3 GetTargetPosition() const { return m_Target; }
    void SetTargetPosition(const maths::Real3& target) { m_Target = target; }
    maths::Real3 GetOffset() const { return m_Offset; }

    // One world target per frame of the manager's frame window.
    std::vector<maths::Real3>& GetFrameTargets() { return m_FrameTargets; }
    const std::vector<maths::Real3>& GetFrameTargets() const { return m_FrameTargets; }

    Convergence* ComputeTask(maths::MatrixNxM& e) override;
    void ComputeFrameTask(int frame, maths::MatrixNxM& e) override;
    void UpdateMaxStep() override;

    // Distance from the current position to the target.
    double Distance() const { return (m_Target - GetWorldPosition()).Length(); }
    // Distance at a frame's stored world matrix of the attached joint to `target`.
    double DistanceAt(const maths::Matrix4x4& world, const maths::Real3& target) const
    {
        return (target - GetWorldPositionAt(world)).Length();
    }
    // The frame's target; the current target when the frame has none.
    maths::Real3 GetFrameTarget(int frame) const;

private:
    void FillJacobian(maths::MatrixNxM& J, int firstRow, int frame) override;

    maths::Real3 m_Offset;
    maths::Real3 m_Target;
    std::vector<maths::Real3> m_FrameTargets;
};

} // namespace velk::numik
