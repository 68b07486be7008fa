/*
 * Deletes one node or the whole selection and announces it after the worker has reported a change.
 * Each method keeps a local that the worker fills and the announcement then reads: whether the
 * node was an animation layer, or the list that SceneImpl returned.
 */
#include "command/Scene.h"

#include "command/CommandRunner.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <QString>

namespace velk::command {

namespace deletioncommands {

constexpr FollowUp kDeletion { false, SignalRule::OnChange, SignalRule::OnChange, SignalRule::Never };

jsengine::GlobalSignals* Bus()
{
    return jsengine::GlobalSignals::GetInstance();
}

} // namespace deletioncommands

void Scene::DeleteNode(const std::string& uuid)
{
    bool layer = false;
    CommandRunner::Change(
        deletioncommands::kDeletion,
        [&uuid, &layer](CommandStatus& status) {
            // The type is read before the deletion, since the uuid may lead to no node afterwards
            // and the choice of signal depends on it. A uuid without a node counts as no layer.
            scenegraph::SGBaseNode* node = scenegraph::SceneGraph::GetInstance()->GetNode(uuid);
            layer = node != nullptr && node->GetTypeName() == "AnimLayer";
            SceneImpl::DeleteNode(uuid, status);
            return true;
        },
        [] { return false; },
        [&uuid, &layer] {
            if (layer) {
                emit deletioncommands::Bus()->animLayerDeleted(QString::fromStdString(uuid));
            } else {
                emit deletioncommands::Bus()->sceneNodeDeleted(QString::fromStdString(uuid));
            }
        });
}

void Scene::DeleteSelectedNodes()
{
    std::vector<std::string> selected;
    CommandRunner::Change(
        deletioncommands::kDeletion,
        [&selected](CommandStatus& status) {
            selected = SceneImpl::DeleteSelectedNodes(status);
            return true;
        },
        [] { return false; }, [&selected] { emit deletioncommands::Bus()->sceneSelectedNodesDeleted(selected); });
}

} // namespace velk::command
