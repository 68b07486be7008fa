#pragma once

#include "scene/SceneEnumerations.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGNodeAttributes.h"
#include "spline/QuatControlPoint.h"
#include "spline/TCBControlPoint.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// A six-DOF key: a rotation and a translation control point that always share time and shape settings; their
// values are the rotation and the translation of `ParentTransform`.
class SG6DofsControlPoint : public SGBaseNode {
public:
    // Takes ownership of both control points; the node is named after the rotation control point.
    SG6DofsControlPoint(spline::QuatControlPoint* rotation, spline::TCBControlPoint* translation);
    ~SG6DofsControlPoint() override;

    bool UpdateInternals() override;
    bool Process() override;
    // The curve's tangents rather than those the key last published (KeyTangentForDocument).
    std::optional<SGDocumentValue> DocumentValue(const SGBaseAttribute& attribute) const override;
    std::string GetName() override { return m_Name; }

    spline::QuatControlPoint* GetRotationControlPoint() const { return m_Rotation.get(); }
    spline::TCBControlPoint* GetTranslationControlPoint() const { return m_Translation.get(); }
    scene::KeyManipulationMode GetKeyManipulationMode() const { return m_KeyManipulationMode; }

private:
    std::string m_Name;
    scene::KeyManipulationMode m_KeyManipulationMode = scene::KeyManipulationMode::None;
    // Declared in this order so that the translation control point goes after the rotation one.
    std::unique_ptr<spline::TCBControlPoint> m_Translation;
    std::unique_ptr<spline::QuatControlPoint> m_Rotation;
    HeldShapedKey<maths::Quaternion> m_Held;
};

} // namespace velk::scenegraph
