/*
 * Constructs a polyline node with class code 8, its line id still 0.
 */
#include "renderer/PolylineClass.h"

#include "scene/NodeType.h"

namespace velk::renderer {

PolylineClass::PolylineClass(const std::string& uuid)
{
    m_Uuid = uuid;
    SetType(scene::NodeTypes::Polyline);
}

} // namespace velk::renderer
