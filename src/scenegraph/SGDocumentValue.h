#pragma once

#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <QJsonValue>

#include <string>
#include <variant>

namespace velk::scenegraph {

// The value a document keeps for an attribute in place of the one it holds (SGBaseNode::DocumentValue), kept as
// its typed value: the document's text writer writes it as it writes any attribute's own value, and only a caller
// that wants Qt's tree (ToJsonDocument) builds its JSON form.
class SGDocumentValue {
public:
    using Value = std::variant<double, maths::Real3, maths::Quaternion, maths::QuatExpMap>;

    // Implicit, so that a node answers with the value itself.
    template <typename T>
    SGDocumentValue(const T& value)
        : m_Value(value)
    {
    }

    const Value& Get() const { return m_Value; }
    // The stored type name and the JSON form, as the attribute that holds a value of this type gives them.
    std::string TypeName() const;
    QJsonValue ToJson() const;

private:
    Value m_Value;
};

} // namespace velk::scenegraph
