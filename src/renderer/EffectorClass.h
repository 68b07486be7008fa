#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "renderer/RdNodeClass.h"

#include <string>

namespace velk::renderer {

// The renderer's copy of a NumIK effector, a reference plane or a selection group (the node type names which).
class EffectorClass : public RdNodeClass {
public:
    EffectorClass(const std::string& uuid, int nodeType);

    maths::Matrix4x4 m_WorldMatrix;
    bool m_Selected = false;
    bool m_Visible = true;
    maths::Real3 m_AttachedJointPosition;
};

} // namespace velk::renderer
