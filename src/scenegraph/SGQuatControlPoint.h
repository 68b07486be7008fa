#pragma once

#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGNodeAttributes.h"
#include "spline/QuatControlPoint.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// A quaternion key: wraps one quaternion control point whose time is `KnotValue` and whose value is the
// rotation of `ParentTransform`'s upper 3x3 (scale included, as the matrix holds it).
class SGQuatControlPoint : public SGBaseNode {
public:
    // Takes ownership of the control point; the node is named after it.
    explicit SGQuatControlPoint(spline::QuatControlPoint* controlPoint);
    ~SGQuatControlPoint() override;

    bool UpdateInternals() override;
    bool Process() override;
    // The curve's tangents rather than those the key last published (KeyTangentForDocument).
    std::optional<SGDocumentValue> DocumentValue(const SGBaseAttribute& attribute) const override;
    std::string GetName() override { return m_Name; }

    spline::QuatControlPoint* GetControlPoint() const { return m_ControlPoint.get(); }
    scene::KeyManipulationMode GetKeyManipulationMode() const { return m_KeyManipulationMode; }

private:
    std::string m_Name;
    scene::KeyManipulationMode m_KeyManipulationMode = scene::KeyManipulationMode::None;
    std::unique_ptr<spline::QuatControlPoint> m_ControlPoint;
    HeldShapedKey<maths::Quaternion> m_Held;
};

} // namespace velk::scenegraph
