/*
 * Carries an integer key's value and time from node inputs into the control point it owns, then
 * publishes the value the control point holds. UpdateInternals must run before Process, or the
 * output shows the previous value.
 */
#include "scenegraph/SGIntControlPoint.h"

#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

// The pointer must not be null: its name is read for the base class before the member takes
// ownership.
SGIntControlPoint::SGIntControlPoint(spline::IntControlPoint* controlPoint)
    : SGBaseNode(scene::NodeTypes::IntKey, controlPoint->GetName(), true)
    , m_ControlPoint(controlPoint)
{
    AddAttribute<int>("Value", AttributeKind::Input, 0);
    AddAttribute<double>("KnotValue", AttributeKind::Input, 0.0);
    AddAttribute<scene::KeyManipulationMode>(
        "KeyManipulationMode", AttributeKind::Input, UpdatePolicy::Passive, scene::KeyManipulationMode::None);
    AddAttribute<int>("ValueOut", AttributeKind::Output, 0);
    m_ValueIn = AttributeAs<int>(*this, "Value");
    m_KnotValueIn = AttributeAs<double>(*this, "KnotValue");
    m_ValueOut = AttributeAs<int>(*this, "ValueOut");
    m_Parent.Bind(*this);
}

SGIntControlPoint::~SGIntControlPoint() = default;

bool SGIntControlPoint::UpdateInternals()
{
    m_ControlPoint->SetValue(ValueOf(m_ValueIn));
    m_ControlPoint->SetTime(ValueOf(m_KnotValueIn));
    return true;
}

// Pure virtual in the class yet defined here, because SGIntKey's override calls it.
bool SGIntControlPoint::Process()
{
    m_Parent.Copy();
    WriteTo(m_ValueOut, static_cast<int>(m_ControlPoint->GetValue()));
    return true;
}

} // namespace velk::scenegraph
