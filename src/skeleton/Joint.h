#pragma once

#include "scene/Transform.h"

#include <memory>

namespace velk::skeleton {

class AnatomicalJoint;
class Skeleton;

// A transform whose rotation is constrained by its anatomical joint. The offset from the parent lives in
// the centre, which the anatomical joint never touches.
class Joint : public scene::Transform {
public:
    // Registers with `skeleton` when one is given; the skeleton then owns the joint.
    explicit Joint(const std::string& name, Skeleton* skeleton = nullptr);
    ~Joint() override;
    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;

    // Consecutive ancestors that are joints: a joint right under a skeleton's root has depth 0.
    unsigned int GetDepth() const override;
    // The anatomical joint fits its parameters to the stored rotation and translation and rebuilds the
    // local matrix, so the stored values read back as what the joint can represent.
    void UpdateLocalMatrix() override;
    // Joints from the parent up to and including the nearest branching joint (see ChainLengthMemo for asking it
    // of every joint of a large tree).
    virtual unsigned int GetChainLengthToBranch() const;
    // Whether `node` has two or more children that are joints.
    static bool HasJointBranch(const scene::BaseNode& node);
    unsigned int GetMaxUpInfluence() const { return GetChainLengthToBranch(); }

    AnatomicalJoint* GetAnatomicalJoint() const { return m_AnatomicalJoint; }
    // 1, 3, 4, 5 or 7; any other number changes nothing. The local matrix follows at the next update.
    void SetAnatomicalType(int type);
    // Rebuilds the local matrix from the anatomical joint's current parameters.
    void ApplyAnatomicalJoint();
    // A joint with this one's name, transform, weights and anatomical joint (its kind, parameters and
    // limits), outside any hierarchy and skeleton: a private double a solver can move on another thread.
    std::unique_ptr<Joint> CopyUnlinked() const;
    // 0 without joint children, otherwise 1 + the largest height among them.
    unsigned int GetHeight() const;

    float GetRotWeight() const { return m_RotWeight; }
    void SetRotWeight(float weight) { m_RotWeight = weight; }
    float GetTransWeight() const { return m_TransWeight; }
    void SetTransWeight(float weight) { m_TransWeight = weight; }

private:
    AnatomicalJoint* m_AnatomicalJoint;
    float m_RotWeight = 1.0f;
    float m_TransWeight = 0.0f;
};

} // namespace velk::skeleton
