#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scenegraph/SGBaseNode.h"

#include <string>
#include <vector>

namespace velk::scenegraph {

// A stored pose of a skeleton: parallel lists, entry i of each belonging to joint JointNames[i]. The pose
// commands fill the lists; LocalRotationsOut republishes the rotations, for a reference posture.
class SGStaticPose : public SGBaseNode {
public:
    explicit SGStaticPose(const std::string& name);
    ~SGStaticPose() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override;

    // The lists of the last evaluation.
    const std::vector<std::string>& GetJointNames() const { return m_JointNames; }
    const std::vector<maths::Real3>& GetLocalTranslations() const { return m_LocalTranslations; }
    const std::vector<maths::Quaternion>& GetLocalRotations() const { return m_LocalRotations; }
    const std::vector<maths::Real3>& GetLocalScalings() const { return m_LocalScalings; }
    const std::vector<maths::Matrix4x4>& GetWorldTransforms() const { return m_WorldTransforms; }
    const std::vector<maths::Matrix4x4>& GetParentTransforms() const { return m_ParentTransforms; }

private:
    std::string m_Name;
    std::vector<std::string> m_JointNames;
    std::vector<maths::Real3> m_LocalTranslations;
    std::vector<maths::Quaternion> m_LocalRotations;
    std::vector<maths::Real3> m_LocalScalings;
    std::vector<maths::Matrix4x4> m_WorldTransforms;
    std::vector<maths::Matrix4x4> m_ParentTransforms;
};

} // namespace velk::scenegraph
