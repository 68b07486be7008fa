#pragma once

#include <string>

namespace velk::renderer {

// Base of the render objects that mirror scene nodes: the node's uuid and the render class code its node type
// gives (SetType). Codes: 1 Light, 2 Line, 3 Plane, 4 NumIKEffector, 5 NumIKManager, 6 Annotation,
// 7 SelectionGroup, 8 Polyline and Trail, 9 Joint, 12 TAnimCurve and Trajectory, 13 RAnimCurve,
// 14 ExpMapAnimCurve, 15 StaticTrajectory, 16 SmartFoot.
class RdNodeClass {
public:
    RdNodeClass() = default;
    virtual ~RdNodeClass() = default;
    RdNodeClass(const RdNodeClass&) = default;
    RdNodeClass& operator=(const RdNodeClass&) = default;

    // Sets the code of a renderable type. Mesh and the types without a render object leave it as it is; a type
    // the table does not know sets 0. Both trace the type at level 2.
    void SetType(int nodeType);

    std::string m_Uuid;
    int m_ClassCode = 0;
};

} // namespace velk::renderer
