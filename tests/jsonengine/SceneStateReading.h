#pragma once

// A reading of everything a command could change in the scene, taken without evaluating anything, and the first
// difference between two readings: for the tests that send commands while a long operation lets events run.

#include "command/CheckedMutex.h"
#include "scene/NodeType.h"
#include "scenegraph/SGBaseAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace velk::test::scene_state {

namespace T = velk::scene::NodeTypes;

// What a command could change, read without evaluating anything: every node with its name, the value stored in
// each input that no connection feeds (outputs and fed inputs follow from them) and each connection; the
// history, its pending records and the modified flag.
struct SceneState {
    std::map<std::string, std::string> nodes;
    std::size_t versions = 0;
    std::set<std::string> pending;
    bool modified = false;
};

inline std::string NodeText(scenegraph::SGBaseNode& node)
{
    std::string text = node.GetTypeName() + " " + node.GetName() + ":";
    for (const auto& [name, attribute] : node.Attributes()) {
        text += " " + std::string(name);
        if (scenegraph::SGBaseAttribute* source = attribute->GetSource()) {
            text += "<-" + source->GetUuid();
        } else if (attribute->IsInput()) {
            std::string type;
            const QJsonValue value = attribute->TakeSnapshot()->ToJson(type);
            text += "=" + QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact).toStdString();
        }
    }
    return text;
}

inline SceneState ReadScene()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    SceneState state;
    for (const std::string& uuid : graph->GetAllNodeUuids()) {
        scenegraph::SGBaseNode* node = graph->GetNode(uuid);
        if (node->GetType() != T::Diff && node->GetType() != T::Branch) {
            state.nodes[uuid] = NodeText(*node);
        }
    }
    state.versions = graph->GetNodesOfType(T::Diff).size();
    state.pending = graph->GetModifiedNodeUuids();
    state.modified = graph->IsModified();
    return state;
}

// The first node that differs between two readings, or "" when none does; with `typePrefix`, only the nodes of
// that type.
inline std::string FirstDifference(
    const SceneState& before, const SceneState& after, const std::string& typePrefix = "")
{
    for (const auto& [uuid, text] : before.nodes) {
        if (text.rfind(typePrefix, 0) != 0) {
            continue;
        }
        const auto found = after.nodes.find(uuid);
        if (found == after.nodes.end()) {
            return "gone: " + text;
        }
        if (found->second != text) {
            return "was " + text + "\nnow " + found->second;
        }
    }
    for (const auto& [uuid, text] : after.nodes) {
        if (before.nodes.count(uuid) == 0 && text.rfind(typePrefix, 0) == 0) {
            return "new: " + text;
        }
    }
    return std::string();
}

} // namespace velk::test::scene_state
