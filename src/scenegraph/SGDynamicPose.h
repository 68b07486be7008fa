#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scenegraph/SGBaseNode.h"

#include <string>
#include <vector>

namespace velk::scenegraph {

// A pose gathered from array inputs, one element per joint, turned into local matrices (scale, then
// rotation, then translation). GlobalMatrices passes the WorldTransforms elements through.
class SGDynamicPose : public SGBaseNode {
public:
    explicit SGDynamicPose(const std::string& name);
    ~SGDynamicPose() override;

    bool UpdateInternals() override;
    // False, keeping both outputs, when the translations, rotations and scalings differ in number.
    bool Process() override;
    std::string GetName() override;

private:
    std::string m_Name;
    std::vector<std::string> m_JointNames;
    std::vector<maths::Real3> m_LocalTranslations;
    std::vector<maths::Quaternion> m_LocalRotations;
    std::vector<maths::Real3> m_LocalScalings;
    std::vector<maths::Matrix4x4> m_WorldTransforms;
};

} // namespace velk::scenegraph
