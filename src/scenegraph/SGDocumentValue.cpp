/*
 * Answers by visiting the variant, so the type held at run time picks the ValueTypeName or
 * ValueToJson overload.
 */
#include "scenegraph/SGDocumentValue.h"

#include "scenegraph/SGValueTypes.h"

namespace velk::scenegraph {

std::string SGDocumentValue::TypeName() const
{
    return std::visit([](const auto& value) { return ValueTypeName(value); }, m_Value);
}

QJsonValue SGDocumentValue::ToJson() const
{
    return std::visit([](const auto& value) { return ValueToJson(value); }, m_Value);
}

} // namespace velk::scenegraph
