#pragma once

#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGNodeAttributes.h"
#include "spline/DoubleControlPoint.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// A double key: wraps one double control point whose value is `Value`, whose time is `KnotValue` and whose
// Hermite tangents follow its tension, continuity, bias and tangent mode.
class SGDoubleControlPoint : public SGBaseNode {
public:
    // Takes ownership of the control point; the node is named after it.
    explicit SGDoubleControlPoint(spline::DoubleControlPoint* controlPoint);
    ~SGDoubleControlPoint() override;

    bool UpdateInternals() override;
    bool Process() override = 0;
    // The curve's tangents rather than those the key last published (KeyTangentForDocument).
    std::optional<SGDocumentValue> DocumentValue(const SGBaseAttribute& attribute) const override;
    std::string GetName() override { return m_Name; }

    spline::DoubleControlPoint* GetControlPoint() const { return m_ControlPoint.get(); }

private:
    std::string m_Name;
    std::unique_ptr<spline::DoubleControlPoint> m_ControlPoint;
    SGAttribute<double>* m_ValueIn = nullptr;
    SGAttribute<double>* m_KnotValueIn = nullptr;
    SGAttribute<double>* m_TensionIn = nullptr;
    SGAttribute<double>* m_ContinuityIn = nullptr;
    SGAttribute<double>* m_BiasIn = nullptr;
    SGAttribute<scene::KeyTangentMode>* m_TangentModeIn = nullptr;
    SGAttribute<double>* m_InTangentOut = nullptr;
    SGAttribute<double>* m_OutTangentOut = nullptr;
    SGAttribute<double>* m_ValueOut = nullptr;
    HeldParentTransform m_Parent;
};

} // namespace velk::scenegraph
