#pragma once

#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/Real3.h"

#include <utility>
#include <vector>

namespace velk::numik {
class IKManager;
class OrientationEffector;
class PositionEffector;
} // namespace velk::numik

namespace velk::scenegraph {

// The frame a skeleton's solve works in: its own, that of its root joint's parent. The solver places the joints from
// the root joint down, as if nothing stood above it; a skeleton below a node that is no joint (an exporter's armature
// or body node, lifted, turned or scaled) is shown placed by that node all the same, and what the solve reads of the
// world (its targets, the camera) must be brought into the skeleton's frame to meet the joints it moves there.
// Nothing changes for a skeleton whose root stands in the world itself, the common case.
class RigFrame {
public:
    // `placement` is the root joint's parent's world transform, scale and all.
    explicit RigFrame(const maths::Matrix4x4& placement);

    maths::Real3 ToRig(const maths::Real3& world) const;
    // An orientation's rows, each axis of it in the world, as the same axes in the skeleton's frame: unit and square
    // to one another whatever scale the placement holds.
    maths::Matrix3x3 ToRig(const maths::Matrix3x3& world) const;

    // While it lives, the manager's solver effectors aim at their targets in the skeleton's frame; they are the
    // world's again when it ends. The solve must read no node of the graph meanwhile: an effector node evaluated
    // again would set its target in the world's frame.
    class Targets {
    public:
        Targets(const RigFrame& frame, numik::IKManager& manager);
        ~Targets();
        Targets(const Targets&) = delete;
        Targets& operator=(const Targets&) = delete;

    private:
        std::vector<std::pair<numik::PositionEffector*, maths::Real3>> m_Positions;
        std::vector<std::pair<numik::OrientationEffector*, maths::Matrix3x3>> m_Orientations;
    };

private:
    bool m_Placed = false;
    maths::Matrix3x3 m_ToRig;
    maths::Real3 m_Origin;
};

} // namespace velk::scenegraph
