#pragma once

#include <QJsonObject>

#include <iosfwd>
#include <string>

namespace velk::scenegraph {

// One undo or redo step on one node: delete it, or create it (again) from its saved JSON.
class SGDiffOperation {
public:
    enum Operation : int {
        DeleteNode = 0,
        CreateNode = 1,
        NoOperation = 2,
    };

    // An empty uuid and no operation.
    SGDiffOperation();
    // Deletes the node `uuid`.
    explicit SGDiffOperation(const std::string& uuid);
    // Creates or restores the node `uuid` from `nodeData`.
    SGDiffOperation(const std::string& uuid, const QJsonObject& nodeData);

    const std::string& GetUuid() const { return m_Uuid; }
    void SetUuid(const std::string& uuid) { m_Uuid = uuid; }
    int GetOperation() const { return m_Operation; }
    void SetOperation(int operation) { m_Operation = operation; }
    const QJsonObject& GetNodeData() const { return m_NodeData; }
    void SetNodeData(const QJsonObject& nodeData) { m_NodeData = nodeData; }

    // The node data takes part: two restores of the same node to different states are
    // different operations, so an edited undo list is stored.
    bool operator==(const SGDiffOperation& other) const;
    bool operator!=(const SGDiffOperation& other) const { return !(*this == other); }

    // Performs the operation on the scene graph instance; false for NoOperation and unknown codes.
    bool Apply() const;

private:
    std::string m_Uuid;
    int m_Operation;
    QJsonObject m_NodeData;
};

// Text form: the operation code, then the uuid as one word; the node data stays empty.
std::istream& operator>>(std::istream& stream, SGDiffOperation& operation);

} // namespace velk::scenegraph
