/*
 * Gives a new annotation node its uuid and the annotation node type.
 */
#include "renderer/AnnotationClass.h"

#include "scene/NodeType.h"

namespace velk::renderer {

AnnotationClass::AnnotationClass(const std::string& uuid)
{
    m_Uuid = uuid;
    SetType(scene::NodeTypes::Annotation);
}

} // namespace velk::renderer
