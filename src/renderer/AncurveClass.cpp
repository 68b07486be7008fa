#include "renderer/AncurveClass.h"

namespace velk::renderer {

AncurveClass::AncurveClass(const std::string& uuid, int nodeType)
    : m_NodeType(nodeType)
{
    m_Uuid = uuid;
    SetType(nodeType);
}

} // namespace velk::renderer
