/*
 * Builds an annotation as a base node of the annotation type.
 */
#include "scene/sketch/Annotation.h"

namespace velk::scene {

Annotation::Annotation(const std::string& name)
    : BaseNode(name, NodeTypes::Annotation)
{
}

} // namespace velk::scene
