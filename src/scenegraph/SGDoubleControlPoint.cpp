/*
 * Moves a double key's values between node attributes and the control point it wraps.
 * UpdateInternals pushes the inputs into the control point, and Process then reads the value and
 * tangents back from it into the outputs. The attributes are looked up by name once, in the
 * constructor, and reached through the kept pointers afterwards.
 */
#include "scenegraph/SGDoubleControlPoint.h"

#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

// The pointer must not be null: its name is read for the base class before the member takes
// ownership.
SGDoubleControlPoint::SGDoubleControlPoint(spline::DoubleControlPoint* controlPoint)
    : SGBaseNode(scene::NodeTypes::DoubleKey, controlPoint->GetName(), true)
    , m_ControlPoint(controlPoint)
{
    AddAttribute<double>("Value", AttributeKind::Input, 0.0);
    AddAttribute<double>("KnotValue", AttributeKind::Input, 0.0);
    AddAttribute<double>("Tension", AttributeKind::Input, 0.0);
    AddAttribute<double>("Continuity", AttributeKind::Input, -1.0);
    AddAttribute<double>("Bias", AttributeKind::Input, 0.0);
    AddAttribute<scene::KeyTangentMode>("TangentMode", AttributeKind::Input, scene::KeyTangentMode::Spline);
    AddAttribute<double>("InTangent", AttributeKind::Output, 0.0);
    AddAttribute<double>("OutTangent", AttributeKind::Output, 0.0);
    AddAttribute<double>("ValueOut", AttributeKind::Output, 0.0);
    // These lookups must follow the AddAttribute calls above, and each type must match the one the
    // attribute was added with.
    m_ValueIn = AttributeAs<double>(*this, "Value");
    m_KnotValueIn = AttributeAs<double>(*this, "KnotValue");
    m_TensionIn = AttributeAs<double>(*this, "Tension");
    m_ContinuityIn = AttributeAs<double>(*this, "Continuity");
    m_BiasIn = AttributeAs<double>(*this, "Bias");
    m_TangentModeIn = AttributeAs<scene::KeyTangentMode>(*this, "TangentMode");
    m_InTangentOut = AttributeAs<double>(*this, "InTangent");
    m_OutTangentOut = AttributeAs<double>(*this, "OutTangent");
    m_ValueOut = AttributeAs<double>(*this, "ValueOut");
    m_Parent.Bind(*this);
}

SGDoubleControlPoint::~SGDoubleControlPoint() = default;

std::optional<SGDocumentValue> SGDoubleControlPoint::DocumentValue(const SGBaseAttribute& attribute) const
{
    // Both tangent outputs are passed along so that the helper can tell whether the attribute
    // asked about is one of them.
    return KeyTangentForDocument(attribute, m_InTangentOut, m_OutTangentOut, *m_ControlPoint);
}

bool SGDoubleControlPoint::UpdateInternals()
{
    m_ControlPoint->SetValue(ValueOf(m_ValueIn));
    m_ControlPoint->SetTime(ValueOf(m_KnotValueIn));
    m_ControlPoint->SetTension(ValueOf(m_TensionIn));
    m_ControlPoint->SetContinuity(ValueOf(m_ContinuityIn));
    m_ControlPoint->SetBias(ValueOf(m_BiasIn));
    // The control point takes the mode as a plain integer, hence the cast from the enumeration.
    m_ControlPoint->SetTangentMode(static_cast<std::int32_t>(ValueOf(m_TangentModeIn)));
    return true;
}

// Pure virtual in the header yet defined here: a concrete key must override it and can call this
// body by its qualified name.
bool SGDoubleControlPoint::Process()
{
    m_Parent.Copy();
    WriteTo(m_ValueOut, m_ControlPoint->GetValue());
    WriteTo(m_InTangentOut, m_ControlPoint->GetInTangent());
    WriteTo(m_OutTangentOut, m_ControlPoint->GetOutTangent());
    return true;
}

} // namespace velk::scenegraph
