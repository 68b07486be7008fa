/*
 * Holds one undo or redo operation and builds its JSON as late as possible. A constructor stores
 * either ready JSON or a source, and GetNodeData turns the source into JSON on first read. Copies
 * point at the same data block, so that work is done once for all of them.
 */
#include "scenegraph/SGDiffOperation.h"

#include <istream>
#include <utility>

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
{
    SetNodeData(nodeData);
}

SGDiffOperation::SGDiffOperation(const std::string& uuid, std::shared_ptr<const SGNodeDataSource> source)
    : m_Uuid(uuid)
    , m_Operation(CreateNode)
    , m_NodeData(std::make_shared<NodeData>())
{
    m_NodeData->source = std::move(source);
}

const QJsonObject& SGDiffOperation::GetNodeData() const
{
    static const QJsonObject kNone;
    if (m_NodeData == nullptr) {
        return kNone;
    }
    NodeData& data = *m_NodeData;
    // A block filled by SetNodeData has no source, so this step leaves its JSON alone. Dropping
    // the source after use frees what it held, and call_once makes concurrent readers wait for the
    // finished JSON.
    std::call_once(data.made, [&data] {
        if (data.source != nullptr) {
            data.json = data.source->MakeNodeData();
            data.source.reset();
        }
    });
    return data.json;
}

void SGDiffOperation::SetNodeData(const QJsonObject& nodeData)
{
    // A new block, not a write into the old one, because copies of this operation may still share
    // that one.
    m_NodeData = std::make_shared<NodeData>();
    m_NodeData->json = nodeData;
}

bool SGDiffOperation::operator==(const SGDiffOperation& other) const
{
    // The cheap tests come first: comparing the data of two different blocks makes both build
    // their JSON.
    return m_Operation == other.m_Operation && m_Uuid == other.m_Uuid
        && (m_NodeData == other.m_NodeData || GetNodeData() == other.GetNodeData());
}

std::istream& operator>>(std::istream& stream, SGDiffOperation& operation)
{
    int code = 0;
    std::string uuid;
    // For example, "1 ab12" reads as CreateNode for the node ab12, with empty node data.
    stream >> code >> uuid;
    operation.SetOperation(code);
    operation.SetUuid(uuid);
    operation.SetNodeData(QJsonObject());
    return stream;
}

} // namespace velk::scenegraph
