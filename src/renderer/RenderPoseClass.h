#pragma once

#include "renderer/RdNodeClass.h"

#include <string>
#include <vector>

namespace velk::renderer {

class JointClass;

// A frozen pose of a StaticPose node drawn as a ghost skeleton: one joint object per joint name of the pose,
// in the pose's order, owned.
class RenderPoseClass : public RdNodeClass {
public:
    RenderPoseClass(const std::string& uuid, int nodeType);
    ~RenderPoseClass() override;
    RenderPoseClass(const RenderPoseClass&) = delete;
    RenderPoseClass& operator=(const RenderPoseClass&) = delete;

    bool m_Visible = true;
    std::vector<JointClass*> m_Joints;
};

} // namespace velk::renderer
