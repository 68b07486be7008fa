/*
 * Answers which nodes are selected and which one leads, by reading attributes of selection group
 * nodes. SelectedNodes merges several groups, while Leader looks at the default group alone.
 */
#include "command/SelectionReads.h"

#include "command/NodeAttributes.h"
#include "command/SceneImpl.h"
#include "scene/NodeType.h"

#include <unordered_set>

namespace velk::command::selection {

std::vector<std::string> SelectedNodes(int nodeType)
{
    scenegraph::SceneGraph* graph = attributes::Graph();
    const std::string keys = graph->GetKeysSelectionGroupUuid();
    const std::string keysInCurveView = graph->GetKeysInACVSelectionGroupUuid();
    std::vector<std::string> selected;
    std::unordered_set<std::string> seen;
    for (const std::string& group : graph->GetNodesOfType(scene::NodeTypes::SelectionGroup)) {
        if (group == keys || group == keysInCurveView) {
            continue;
        }
        for (const std::string& uuid : attributes::Read(group, "SelectedNodes", std::vector<std::string>())) {
            // Groups holding {a, b} and {b, c} give a, b, c. The uuid is marked before the type
            // test, so a node of another type is looked up just once.
            if (!seen.insert(uuid).second) {
                continue;
            }
            if (nodeType == scene::NodeTypes::NoType) {
                selected.push_back(uuid);
                continue;
            }
            // A uuid without a node is dropped here, whereas the NoType branch above keeps it
            // without a lookup.
            scenegraph::SGBaseNode* node = graph->GetNode(uuid);
            if (node != nullptr && node->GetType() == nodeType) {
                selected.push_back(uuid);
            }
        }
    }
    return selected;
}

std::string Leader()
{
    const std::string group = SceneImpl::GetDefaultNodesSelectionGroup();
    if (attributes::Read(group, "Active", false)) {
        return attributes::Read(group, "Leader", std::string());
    }
    const auto roots = attributes::Read(group, "SelectedNodes", std::vector<std::string>());
    // back() on an empty vector is undefined, hence the test.
    return roots.empty() ? std::string() : roots.back();
}

} // namespace velk::command::selection
