#pragma once

#include "maths/Real3.h"
#include "skeleton/Joint.h"

#include <memory>
#include <string>
#include <vector>

namespace velk::numik::test {

// A free-standing skeleton for solver tests and benchmarks: joints added parent first,
// each with its offset from the parent (its centre) and its anatomical type.
class Rig {
public:
    skeleton::Joint* Add(const std::string& name, skeleton::Joint* parent, const maths::Real3& offset, int type);
    skeleton::Joint* Find(const std::string& name) const;
    skeleton::Joint* Root() const { return m_Joints.empty() ? nullptr : m_Joints.front().get(); }
    std::vector<skeleton::Joint*> Joints() const;
    // Recomputes every world matrix from the root.
    void Update() const;

private:
    std::vector<std::unique_ptr<skeleton::Joint>> m_Joints;
};

// Hips (six degrees of freedom), a spine of ball joints, a hinge head, shoulders, elbows
// and swing wrists, ball hips, hinge knees and swing ankles: 17 joints of every kind.
void BuildSmallHumanoid(Rig& rig);

// A 7-DOF arm, fully stretched along x at rest: a ball shoulder at the origin, a hinge
// elbow 0.3 further, a ball wrist 0.25 further and an uncontrolled "Hand" 0.1 beyond it.
// Rig::Joints() minus the hand are the arm's controlled joints.
void BuildArm(Rig& rig);

// The small humanoid with three hinge joints per finger and a hinge toe per foot: 49 joints.
void BuildHumanoid(Rig& rig);

} // namespace velk::numik::test
