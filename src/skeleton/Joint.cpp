/*
 * Keeps each joint's stored transform in step with its anatomical joint and measures the joint
 * hierarchy. Changes to rotation or translation go through UpdateLocalMatrix, changes to the
 * anatomical joint's own parameters through ApplyAnatomicalJoint; both end by decomposing the new
 * matrix back into the stored values. The walks that measure the hierarchy follow parent or child
 * links and do not look past a node that is not a joint.
 */
#include "skeleton/Joint.h"

#include "skeleton/AnatomicalJoint.h"
#include "skeleton/BallAndSocketJoint.h"
#include "skeleton/ChainLengthMemo.h"
#include "skeleton/Skeleton.h"

#include "scene/NodeType.h"

#include <algorithm>

namespace velk::skeleton {

namespace {

bool IsJoint(const scene::BaseNode* node)
{
    return node && node->GetType() == scene::NodeTypes::Joint;
}

} // namespace

bool Joint::HasJointBranch(const scene::BaseNode& node)
{
    // Stops at the second joint: a root with thousands of joint children answers at once.
    unsigned int joints = 0;
    for (const scene::BaseNode* child : node.GetChildren()) {
        if (IsJoint(child) && ++joints == 2)
            return true;
    }
    return false;
}

Joint::Joint(const std::string& name, Skeleton* skeleton)
    : Transform(name, scene::NodeTypes::Joint)
    , m_AnatomicalJoint(new BallAndSocketJoint())
{
    if (skeleton)
        skeleton->RegisterJoint(this);
}

Joint::~Joint()
{
    // The skeleton is not told, so a registered joint has to be left for its skeleton to delete.
    delete m_AnatomicalJoint;
}

unsigned int Joint::GetDepth() const
{
    unsigned int depth = 0;
    for (const scene::BaseNode* node = GetParent(); IsJoint(node); node = node->GetParent())
        ++depth;
    return depth;
}

void Joint::UpdateLocalMatrix()
{
    m_AnatomicalJoint->ComposeLocalMatrix(m_Rotation, m_Translation, m_LocalMatrix);
    DecomposeLocalMatrix();
}

unsigned int Joint::GetChainLengthToBranch() const
{
    if (ChainLengthMemo* memo = ChainLengthMemo::Active())
        return memo->ChainLengthToBranch(*this);
    // With a parent that has one joint child and a grandparent that has two, the result is 2.
    // Without a branch the count runs to the topmost joint.
    unsigned int length = 0;
    for (const scene::BaseNode* node = GetParent(); IsJoint(node); node = node->GetParent()) {
        ++length;
        if (HasJointBranch(*node))
            break;
    }
    return length;
}

void Joint::SetAnatomicalType(int type)
{
    if (type == m_AnatomicalJoint->GetType())
        return;
    // The conversion reads the current joint, so that one must live until this returns. A null
    // result keeps it, and m_AnatomicalJoint never becomes null.
    std::unique_ptr<AnatomicalJoint> converted = AnatomicalJoint::CreateConverted(type, *m_AnatomicalJoint);
    if (!converted)
        return;
    delete m_AnatomicalJoint;
    m_AnatomicalJoint = converted.release();
}

void Joint::ApplyAnatomicalJoint()
{
    m_AnatomicalJoint->WriteLocalMatrix(m_LocalMatrix);
    DecomposeLocalMatrix();
}

std::unique_ptr<Joint> Joint::CopyUnlinked() const
{
    auto copy = std::make_unique<Joint>(m_Name);
    // The transform's own assignment leaves the copy's links alone.
    static_cast<scene::Transform&>(*copy) = *this;
    // The constructor gave the copy a default ball-and-socket joint, which has to be freed before
    // the clone replaces it.
    delete copy->m_AnatomicalJoint;
    copy->m_AnatomicalJoint = m_AnatomicalJoint->Clone();
    copy->m_RotWeight = m_RotWeight;
    copy->m_TransWeight = m_TransWeight;
    return copy;
}

unsigned int Joint::GetHeight() const
{
    // Recurses through joint children: two joints chained below this one give 2.
    unsigned int height = 0;
    for (const scene::BaseNode* child : GetChildren()) {
        if (const Joint* joint = IsJoint(child) ? dynamic_cast<const Joint*>(child) : nullptr)
            height = std::max(height, 1 + joint->GetHeight());
    }
    return height;
}

} // namespace velk::skeleton
