#pragma once

#include <QJsonObject>

#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

namespace velk::scenegraph {

// What a node was, kept by a version until an undo, a redo or a dump first reads it as JSON: most versions
// are never undone, so most never pay for the text.
class SGNodeDataSource {
public:
    virtual ~SGNodeDataSource() = default;
    virtual QJsonObject MakeNodeData() const = 0;
};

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
    // Creates or restores the node `uuid` from the data `source` makes when it is first read.
    SGDiffOperation(const std::string& uuid, std::shared_ptr<const SGNodeDataSource> source);

    const std::string& GetUuid() const { return m_Uuid; }
    void SetUuid(const std::string& uuid) { m_Uuid = uuid; }
    int GetOperation() const { return m_Operation; }
    void SetOperation(int operation) { m_Operation = operation; }
    // Copies of an operation share the data, made once.
    const QJsonObject& GetNodeData() const;
    void SetNodeData(const QJsonObject& nodeData);

    // The node data takes part: two restores of the same node to different states are
    // different operations, so an edited undo list is stored.
    bool operator==(const SGDiffOperation& other) const;
    bool operator!=(const SGDiffOperation& other) const { return !(*this == other); }

    // Performs the operation on the scene graph instance; false for NoOperation and unknown codes.
    bool Apply() const;

private:
    struct NodeData {
        std::once_flag made;
        std::shared_ptr<const SGNodeDataSource> source;
        QJsonObject json;
    };

    std::string m_Uuid;
    int m_Operation;
    std::shared_ptr<NodeData> m_NodeData;
};

// Text form: the operation code, then the uuid as one word; the node data stays empty.
std::istream& operator>>(std::istream& stream, SGDiffOperation& operation);

} // namespace velk::scenegraph
