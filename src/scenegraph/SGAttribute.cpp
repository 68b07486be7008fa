/*
 * Explicitly instantiates SGAttribute for the listed types, matching the header's extern template
 * declarations.
 */
#include "scenegraph/SGAttribute.h"

namespace velk::scenegraph {

#define VELK_SG_DEFINE_ATTRIBUTE_INSTANCE(Type) template class SGAttribute<Type>;
VELK_SG_COMMON_ATTRIBUTE_TYPES(VELK_SG_DEFINE_ATTRIBUTE_INSTANCE)
#undef VELK_SG_DEFINE_ATTRIBUTE_INSTANCE

} // namespace velk::scenegraph
