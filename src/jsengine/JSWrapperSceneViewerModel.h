#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace velk::jsengine {

class JSWrapperNode;

// One row of the outliner: a node wrapper (owned) and its child rows. The root item has no wrapper.
class JSWrapperSceneViewerModelItem : public std::enable_shared_from_this<JSWrapperSceneViewerModelItem> {
public:
    // "InvisibleRoot" makes the root; any other text a wrapper for that node on the host's engine.
    explicit JSWrapperSceneViewerModelItem(const QString& uuid);
    ~JSWrapperSceneViewerModelItem();

    QString GetUuid() const;
    JSWrapperNode* GetNode() const { return m_Node.get(); }
    std::shared_ptr<JSWrapperSceneViewerModelItem> GetParent() const { return m_Parent.lock(); }
    std::shared_ptr<JSWrapperSceneViewerModelItem> GetChild(int row) const;
    int GetChildCount() const { return static_cast<int>(m_Children.size()); }
    void AddChild(const std::shared_ptr<JSWrapperSceneViewerModelItem>& child);
    // The first direct child with that uuid and its row; null (row 0) when there is none.
    std::shared_ptr<JSWrapperSceneViewerModelItem> FindChild(const QString& uuid, int& row) const;
    void RemoveChild(const std::shared_ptr<JSWrapperSceneViewerModelItem>& child);
    int GetRow() const;

private:
    std::unique_ptr<JSWrapperNode> m_Node;
    std::weak_ptr<JSWrapperSceneViewerModelItem> m_Parent;
    std::vector<std::shared_ptr<JSWrapperSceneViewerModelItem>> m_Children;
};

// Byte-wise order of node names, for the outliner's groups and child joints.
bool NodeNameLess(const std::string& left, const std::string& right);

// The outliner's tree: root joints with their hierarchies, then effectors, smart feet, lights and cameras,
// each group in name order; it follows the scene through the signal bus.
class JSWrapperSceneViewerModel : public QAbstractItemModel {
    Q_OBJECT

public:
    static constexpr int kNodeRole = Qt::UserRole + 1;

    JSWrapperSceneViewerModel();
    ~JSWrapperSceneViewerModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static bool IsShownNodeType(const QString& uuid);

public slots:
    void observerAddModelItem(QString uuid);
    void observerAddModelItems(std::vector<std::string> uuids);
    void observerRemoveModelItem(QString uuid);
    void observerRemoveModelItems(std::vector<std::string> uuids);
    void observerResetModel();
    void observerResetModelAfterUndo();
    void observerUpdateIconsAfterTimeChanged();

private:
    using ItemPtr = std::shared_ptr<JSWrapperSceneViewerModelItem>;

    void ResetToEmptyRoot();
    void AppendTopLevelItem(const ItemPtr& item);
    ItemPtr BuildJointItem(const std::string& uuid);
    // The lookup's item for the uuid while it is still in the tree.
    ItemPtr FindLiveItem(const QString& uuid) const;
    JSWrapperSceneViewerModelItem* ItemOf(const QModelIndex& index) const;

    ItemPtr m_Root;
    QHash<QString, std::weak_ptr<JSWrapperSceneViewerModelItem>> m_Items;
};

} // namespace velk::jsengine
