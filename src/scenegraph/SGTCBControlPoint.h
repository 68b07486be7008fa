#pragma once

#include "scene/SceneEnumerations.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGNodeAttributes.h"
#include "spline/TCBControlPoint.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// A translation key: wraps one TCB control point whose time is `KnotValue` and whose value is the translation
// row of `ParentTransform`.
class SGTCBControlPoint : public SGBaseNode {
public:
    // Takes ownership of the control point; the node is named after it.
    explicit SGTCBControlPoint(spline::TCBControlPoint* controlPoint);
    ~SGTCBControlPoint() override;

    bool UpdateInternals() override;
    bool Process() override = 0;
    // The curve's tangents rather than those the key last published (KeyTangentForDocument).
    std::optional<SGDocumentValue> DocumentValue(const SGBaseAttribute& attribute) const override;
    // Always empty: a key is known by its curve and time, not by a name.
    std::string GetName() override { return m_Name; }

    spline::TCBControlPoint* GetControlPoint() const { return m_ControlPoint.get(); }
    scene::KeyManipulationMode GetKeyManipulationMode() const { return m_KeyManipulationMode; }

private:
    std::string m_Name;
    scene::KeyManipulationMode m_KeyManipulationMode = scene::KeyManipulationMode::None;
    std::unique_ptr<spline::TCBControlPoint> m_ControlPoint;
    HeldShapedKey<maths::Real3> m_Held;
};

} // namespace velk::scenegraph
