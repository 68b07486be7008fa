#pragma once

#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGNodeAttributes.h"
#include "spline/ExpMapControlPoint.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// An exponential-map key: wraps one exponential-map control point whose time is `KnotValue` and whose value
// is `ParentRotation`, so the key keeps the continuous rotation vector of its source.
class SGExpMapControlPoint : public SGBaseNode {
public:
    // Takes ownership of the control point; the node is named after it.
    explicit SGExpMapControlPoint(spline::ExpMapControlPoint* controlPoint);
    ~SGExpMapControlPoint() override;

    bool UpdateInternals() override;
    bool Process() override;
    // The curve's tangents rather than those the key last published (KeyTangentForDocument).
    std::optional<SGDocumentValue> DocumentValue(const SGBaseAttribute& attribute) const override;
    std::string GetName() override { return m_ControlPoint->GetName(); }

    spline::ExpMapControlPoint* GetControlPoint() const { return m_ControlPoint.get(); }
    scene::KeyManipulationMode GetKeyManipulationMode() const { return m_KeyManipulationMode; }

private:
    std::unique_ptr<spline::ExpMapControlPoint> m_ControlPoint;
    scene::KeyManipulationMode m_KeyManipulationMode = scene::KeyManipulationMode::None;
    HeldShapedKey<maths::QuatExpMap> m_Held;
};

} // namespace velk::scenegraph
