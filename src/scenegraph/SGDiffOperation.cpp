#include "scenegraph/SGDiffOperation.h"

#include <istream>

namespace velk::scenegraph {

SGDiffOperation::SGDiffOperation()
    : m_Operation(NoOperation)
{
}

SGDiffOperation::SGDiffOperation(const std::string& uuid)
    : m_Uuid(uuid)
    , m_Operation(DeleteNode)
{
}

SGDiffOperation::SGDiffOperation(const std::string& uuid, const QJsonObject& nodeData)
    : m_Uuid(uuid)
    , m_Operation(CreateNode)
    , m_NodeData(nodeData)
{
}

bool SGDiffOperation::operator==(const SGDiffOperation& other) const
{
    return m_Operation == other.m_Operation && m_Uuid == other.m_Uuid && m_NodeData == other.m_NodeData;
}

std::istream& operator>>(std::istream& stream, SGDiffOperation& operation)
{
    int code = 0;
    std::string uuid;
    stream >> code >> uuid;
    operation.SetOperation(code);
    operation.SetUuid(uuid);
    operation.SetNodeData(QJsonObject());
    return stream;
}

} // namespace velk::scenegraph
