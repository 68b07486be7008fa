/*
 * Presents the scene's nodes to QML as a tree model. An invisible root item owns the top-level
 * rows through shared pointers, each row owns its children and node wrapper, and model indexes
 * carry bare item pointers. Bus signals drive all changes: a new or loaded scene rebuilds the
 * tree, while single creations, deletions and undo or redo patch it. Until the first rebuild
 * m_Root is null, the model has no rows and the patching observers do nothing. Every structural
 * change to the attached tree must sit between the matching begin and end calls.
 */
#include "jsengine/JSWrapperSceneViewerModel.h"

#include "command/Camera.h"
#include "command/Joint.h"
#include "command/Light.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperNode.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scene/NodeType.h"

#include <QQmlEngine>

#include <algorithm>

namespace velk::jsengine {

namespace scene_viewer_model {
// Marks the root item where other items have a uuid: the item constructor makes no wrapper for it,
// and GetUuid returns it when there is none. It must not equal a real node's uuid.
const QString kRootUuid = QStringLiteral("InvisibleRoot");

std::vector<std::string> SortedByName(std::vector<std::string> uuids)
{
    // The list is a by-value copy, so the caller's stays as it was, and nodes with equal names
    // keep the order in which they arrived.
    std::stable_sort(uuids.begin(), uuids.end(), NodeNameLess);
    return uuids;
}

// The first item with the uuid below parent, depth first; its parent and row are given back.
std::shared_ptr<JSWrapperSceneViewerModelItem> FindInTree(
    const std::shared_ptr<JSWrapperSceneViewerModelItem>& parent, const QString& uuid, int& row)
{
    // Direct children are compared before any of them is entered, so a match on this level wins
    // over a deeper one. A miss sets row to 0, so row means something only with a non-null result.
    if (auto child = parent->FindChild(uuid, row))
        return child;
    for (int i = 0; i < parent->GetChildCount(); ++i)
        if (auto found = FindInTree(parent->GetChild(i), uuid, row))
            return found;
    return nullptr;
}
} // namespace scene_viewer_model

JSWrapperSceneViewerModelItem::JSWrapperSceneViewerModelItem(const QString& uuid)
{
    if (uuid != scene_viewer_model::kRootUuid) {
        m_Node = std::make_unique<JSWrapperNode>(JSEngine::GetInstance(), uuid.toStdString());
        // The row owns its wrapper: QML reading it through the model must never collect it.
        QQmlEngine::setObjectOwnership(m_Node.get(), QQmlEngine::CppOwnership);
    }
}

// Defined here because the header only forward-declares JSWrapperNode, and destroying the
// unique_ptr needs the complete type.
JSWrapperSceneViewerModelItem::~JSWrapperSceneViewerModelItem() = default;

QString JSWrapperSceneViewerModelItem::GetUuid() const
{
    return m_Node ? m_Node->getUUID() : scene_viewer_model::kRootUuid;
}

std::shared_ptr<JSWrapperSceneViewerModelItem> JSWrapperSceneViewerModelItem::GetChild(int row) const
{
    if (row < 0 || row >= GetChildCount())
        return nullptr;
    return m_Children[static_cast<std::size_t>(row)];
}

void JSWrapperSceneViewerModelItem::AddChild(const std::shared_ptr<JSWrapperSceneViewerModelItem>& child)
{
    // The link upwards is weak; a shared one would form a cycle with m_Children and keep both
    // items alive forever. It works only if this item is itself held by a shared_ptr.
    child->m_Parent = weak_from_this();
    m_Children.push_back(child);
}

std::shared_ptr<JSWrapperSceneViewerModelItem> JSWrapperSceneViewerModelItem::FindChild(
    const QString& uuid, int& row) const
{
    for (std::size_t i = 0; i < m_Children.size(); ++i) {
        if (m_Children[i]->GetUuid() == uuid) {
            row = static_cast<int>(i);
            return m_Children[i];
        }
    }
    row = 0;
    return nullptr;
}

// Cuts the parent link as well as the ownership, since the item may live on in another shared
// pointer and must then count as detached. A child that is not in the list is ignored.
void JSWrapperSceneViewerModelItem::RemoveChild(const std::shared_ptr<JSWrapperSceneViewerModelItem>& child)
{
    const auto it = std::find(m_Children.begin(), m_Children.end(), child);
    if (it == m_Children.end())
        return;
    (*it)->m_Parent.reset();
    m_Children.erase(it);
}

// The row is looked up among the siblings on each call, not stored, so removing a row leaves no
// stale numbers behind. An item without a parent reports 0.
int JSWrapperSceneViewerModelItem::GetRow() const
{
    const auto parent = GetParent();
    if (!parent)
        return 0;
    int row = 0;
    parent->FindChild(GetUuid(), row);
    return row;
}

bool NodeNameLess(const std::string& left, const std::string& right)
{
    // Both names are fetched anew for each comparison, so sorting uses the current names and
    // stores none in the items.
    return command::Node::GetName(left) < command::Node::GetName(right);
}

JSWrapperSceneViewerModel::JSWrapperSceneViewerModel()
{
    GlobalSignals* bus = GlobalSignals::GetInstance();
    connect(bus, &GlobalSignals::sceneNodeCreated, this, &JSWrapperSceneViewerModel::observerAddModelItem);
    connect(bus, &GlobalSignals::jointEffectorsAttached, this, &JSWrapperSceneViewerModel::observerAddModelItems);
    connect(bus, &GlobalSignals::jointSmartFootAttached, this, &JSWrapperSceneViewerModel::observerAddModelItem);
    connect(bus, &GlobalSignals::sceneNodeDeleted, this, &JSWrapperSceneViewerModel::observerRemoveModelItem);
    connect(bus, &GlobalSignals::sceneSelectedNodesDeleted, this, &JSWrapperSceneViewerModel::observerRemoveModelItems);
    // One loop serves these four because the signals share a signature, which the braced list
    // needs to deduce a single pointer type. Undo and redo are connected apart, as they patch the
    // tree and do not rebuild it.
    for (auto signal : { &GlobalSignals::sceneNewCreated, &GlobalSignals::sceneFileOpened,
             &GlobalSignals::sceneFileMerged, &GlobalSignals::sceneFileImported })
        connect(bus, signal, this, &JSWrapperSceneViewerModel::observerResetModel);
    connect(bus, &GlobalSignals::sceneUndone, this, &JSWrapperSceneViewerModel::observerResetModelAfterUndo);
    connect(bus, &GlobalSignals::sceneRedone, this, &JSWrapperSceneViewerModel::observerResetModelAfterUndo);
    connect(bus, &GlobalSignals::timelineCurrentFrameChanged, this,
        &JSWrapperSceneViewerModel::observerUpdateIconsAfterTimeChanged);
}

JSWrapperSceneViewerModel::~JSWrapperSceneViewerModel() = default;

// An invalid index means the root, as usual in Qt models, so the result is null before the first
// rebuild. The pointer in a valid index does not keep its item alive; it holds good only while the
// row is in the tree.
JSWrapperSceneViewerModelItem* JSWrapperSceneViewerModel::ItemOf(const QModelIndex& index) const
{
    if (index.isValid())
        return static_cast<JSWrapperSceneViewerModelItem*>(index.internalPointer());
    return m_Root.get();
}

QModelIndex JSWrapperSceneViewerModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks row and column against rowCount and columnCount, so an out-of-range request
    // ends here.
    if (!m_Root || !hasIndex(row, column, parent))
        return QModelIndex();
    const auto child = ItemOf(parent)->GetChild(row);
    return child ? createIndex(row, column, child.get()) : QModelIndex();
}

QModelIndex JSWrapperSceneViewerModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    const auto parent = ItemOf(index)->GetParent();
    // The root has no index of its own, so top-level rows report an invalid parent. Other parents
    // get column 0, the column that carries children.
    if (!parent || parent == m_Root)
        return QModelIndex();
    return createIndex(parent->GetRow(), 0, parent.get());
}

int JSWrapperSceneViewerModel::rowCount(const QModelIndex& parent) const
{
    if (!m_Root)
        return 0;
    return ItemOf(parent)->GetChildCount();
}

int JSWrapperSceneViewerModel::columnCount(const QModelIndex& /*parent*/) const
{
    return 1;
}

QVariant JSWrapperSceneViewerModel::data(const QModelIndex& index, int role) const
{
    // Rows answer a single role with the wrapper itself, from which QML reads name, icon and so
    // on; other roles, display included, get an empty value.
    if (!index.isValid() || role != kNodeRole)
        return QVariant();
    return QVariant::fromValue(ItemOf(index)->GetNode());
}

QHash<int, QByteArray> JSWrapperSceneViewerModel::roleNames() const
{
    return { { kNodeRole, QByteArrayLiteral("internalNode") } };
}

bool JSWrapperSceneViewerModel::IsShownNodeType(const QString& uuid)
{
    switch (command::Node::GetTypeId(uuid.toStdString())) {
    case scene::NodeTypes::Joint:
    case scene::NodeTypes::Camera:
    case scene::NodeTypes::Light:
    case scene::NodeTypes::NumIKEffector:
    case scene::NodeTypes::SmartFoot:
        return true;
    default:
        return false;
    }
}

void JSWrapperSceneViewerModel::ResetToEmptyRoot()
{
    // Indexes point straight at items that are freed when m_Root is replaced, so views must be
    // told before that happens.
    beginResetModel();
    m_Items.clear();
    m_Root = std::make_shared<JSWrapperSceneViewerModelItem>(scene_viewer_model::kRootUuid);
    endResetModel();
}

void JSWrapperSceneViewerModel::AppendTopLevelItem(const ItemPtr& item)
{
    if (!IsShownNodeType(item->GetUuid()))
        return;
    m_Items.insert(item->GetUuid(), item);
    // The count before the append is the new row's number: with three rows present the item
    // becomes row 3. Views must hear of it before AddChild changes the count.
    const int row = m_Root->GetChildCount();
    beginInsertRows(QModelIndex(), row, row);
    m_Root->AddChild(item);
    endInsertRows();
}

// Builds a joint's whole branch while it is still detached, so no insert notices are needed for
// the nested rows; the branch appears at once when AppendTopLevelItem attaches its top.
JSWrapperSceneViewerModel::ItemPtr JSWrapperSceneViewerModel::BuildJointItem(const std::string& uuid)
{
    auto item = std::make_shared<JSWrapperSceneViewerModelItem>(QString::fromStdString(uuid));
    for (const std::string& child : scene_viewer_model::SortedByName(command::Joint::GetChildJoints(uuid)))
        item->AddChild(BuildJointItem(child));
    return item;
}

// Removing a row leaves its weak entry in m_Items, so a hit alone proves nothing. The walk up the
// parents accepts the item only if it still ends at the current root; an expired or detached one
// gives null.
JSWrapperSceneViewerModel::ItemPtr JSWrapperSceneViewerModel::FindLiveItem(const QString& uuid) const
{
    const auto it = m_Items.find(uuid);
    if (it == m_Items.end())
        return nullptr;
    ItemPtr item = it->lock();
    for (ItemPtr step = item; step; step = step->GetParent())
        if (step == m_Root)
            return item;
    return nullptr;
}

void JSWrapperSceneViewerModel::observerAddModelItem(QString uuid)
{
    // The type is checked first so that no wrapper is built for a node the outliner does not show.
    // The new row goes last, not in name order; names are sorted in a rebuild.
    if (m_Root && IsShownNodeType(uuid))
        AppendTopLevelItem(std::make_shared<JSWrapperSceneViewerModelItem>(uuid));
}

void JSWrapperSceneViewerModel::observerAddModelItems(std::vector<std::string> uuids)
{
    for (const std::string& uuid : uuids)
        observerAddModelItem(QString::fromStdString(uuid));
}

void JSWrapperSceneViewerModel::observerRemoveModelItem(QString uuid)
{
    if (!m_Root)
        return;
    // The whole tree is searched: a nested joint's row must not outlive its node.
    int row = 0;
    const ItemPtr item = scene_viewer_model::FindInTree(m_Root, uuid, row);
    if (!item)
        return;
    // The parent cannot be null, since the item was just found below the root. The local item
    // pointer keeps the row and its wrapper alive until after endRemoveRows.
    const ItemPtr parent = item->GetParent();
    const QModelIndex parentIndex = parent == m_Root ? QModelIndex() : createIndex(parent->GetRow(), 0, parent.get());
    beginRemoveRows(parentIndex, row, row);
    parent->RemoveChild(item);
    endRemoveRows();
}

void JSWrapperSceneViewerModel::observerRemoveModelItems(std::vector<std::string> uuids)
{
    // Removing a row takes its nested rows along, so a later uuid from the same branch is simply
    // not found; the order of the list does not matter.
    for (const std::string& uuid : uuids)
        observerRemoveModelItem(QString::fromStdString(uuid));
}

void JSWrapperSceneViewerModel::observerResetModel()
{
    ResetToEmptyRoot();
    for (const std::string& uuid : scene_viewer_model::SortedByName(command::Joint::GetAll()))
        AppendTopLevelItem(BuildJointItem(uuid));
    // The order of this array is the order of the groups on screen, and each group is sorted on
    // its own.
    const std::vector<std::string> groups[] = { command::Scene::GetNodes(scene::NodeTypes::NumIKEffector),
        command::Scene::GetNodes(scene::NodeTypes::SmartFoot), command::Light::GetAll(), command::Camera::GetAll() };
    for (const auto& group : groups)
        for (const std::string& uuid : scene_viewer_model::SortedByName(group))
            AppendTopLevelItem(std::make_shared<JSWrapperSceneViewerModelItem>(QString::fromStdString(uuid)));
}

void JSWrapperSceneViewerModel::observerResetModelAfterUndo()
{
    if (!m_Root)
        return;
    // Only what the undo or redo touched changes, so the rows the user expanded stay as they were.
    const std::vector<std::string> created = command::Scene::GetCreatedNodes();
    const std::vector<std::string> deleted = command::Scene::GetDeletedNodes();
    const auto createdOrDeleted = [&](const std::string& uuid) {
        return std::find(created.begin(), created.end(), uuid) != created.end()
            || std::find(deleted.begin(), deleted.end(), uuid) != deleted.end();
    };
    // Deletions go before creations, so a uuid in both lists loses its old row and gets a fresh
    // one with a new wrapper. Such nodes are skipped by the two update loops below.
    for (const std::string& uuid : deleted)
        observerRemoveModelItem(QString::fromStdString(uuid));
    for (const std::string& uuid : created)
        observerAddModelItem(QString::fromStdString(uuid));
    for (const std::string& uuid : command::Scene::GetModifiedNodes())
        if (!createdOrDeleted(uuid))
            if (const ItemPtr item = FindLiveItem(QString::fromStdString(uuid)))
                item->GetNode()->UpdateIcon();
    for (const std::string& uuid : command::Scene::GetRenamedNodes())
        if (!createdOrDeleted(uuid))
            if (const ItemPtr item = FindLiveItem(QString::fromStdString(uuid)))
                item->GetNode()->ObservedNameChanged(QString::fromStdString(uuid));
}

void JSWrapperSceneViewerModel::observerUpdateIconsAfterTimeChanged()
{
    if (!m_Root)
        return;
    // Moving to another frame adds or removes no rows, so the effectors' wrappers are told to
    // refresh their icons and the model sends no notice.
    for (const std::string& uuid : command::Scene::GetNodes(scene::NodeTypes::NumIKEffector))
        if (const ItemPtr item = FindLiveItem(QString::fromStdString(uuid)))
            item->GetNode()->UpdateIcon();
}

} // namespace velk::jsengine
