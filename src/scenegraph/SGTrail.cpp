/*
 * Adds a joint input to a polyline node and copies it into a member before the polyline's own
 * update, whose result is returned.
 */
#include "scenegraph/SGTrail.h"

#include "scene/NodeType.h"
#include "scenegraph/SGNodeAttributes.h"

namespace velk::scenegraph {

SGTrail::SGTrail(scene::Polyline* polyline)
    : SGPolyline(scene::NodeTypes::Trail, polyline)
{
    AddAttribute<std::string>("Joint", AttributeKind::Input, std::string());
}

bool SGTrail::UpdateInternals()
{
    m_Joint = ReadInput<std::string>(*this, "Joint");
    return SGPolyline::UpdateInternals();
}

} // namespace velk::scenegraph
