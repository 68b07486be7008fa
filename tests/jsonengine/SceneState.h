#pragma once

// What a command could change, read from the live graph without evaluating anything: every node with its name,
// the value stored in each input that no connection feeds and each connection, which is what a saved file keeps
// of the user's work (outputs and fed inputs are computed again when it is read); the history, its pending records
// and the modified flag. The tables that send every command of the registry compare two readings.

#include "command/CheckedMutex.h"
#include "scene/NodeType.h"
#include "scenegraph/SGBaseAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGDocumentValue.h"
#include "scenegraph/SceneGraph.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace velk::test::scene_state {

struct SceneState {
    std::map<std::string, std::string> nodes;
    std::size_t versions = 0;
    std::set<std::string> pending;
    bool modified = false;
};

// Which inputs a reading holds the value of.
enum class Inputs {
    // Those no connection feeds.
    Unfed,
    // Every input: a value written over a connection's stays, and is saved, until the source moves.
    All,
    // Those no connection feeds, as a save keeps them: a joint that holds a solve's write-back is kept at the
    // values the solve started from (SGBaseNode::DocumentValue).
    Saved
};

// Node type and attribute names a reading leaves out.
using LeftOut = std::set<std::pair<std::string, std::string>>;

inline std::string NodeText(scenegraph::SGBaseNode& node, Inputs inputs = Inputs::Unfed, const LeftOut& leftOut = {})
{
    std::string text = node.GetTypeName() + " " + node.GetName() + ":";
    for (const auto& [name, attribute] : node.Attributes()) {
        if (leftOut.count({ node.GetTypeName(), std::string(name) }) != 0) {
            continue;
        }
        text += " " + std::string(name);
        scenegraph::SGBaseAttribute* source = attribute->GetSource();
        if (source != nullptr) {
            text += "<-" + source->GetUuid();
        }
        if (attribute->IsInput() && (source == nullptr || inputs == Inputs::All)) {
            std::string type;
            const std::optional<scenegraph::SGDocumentValue> saved
                = inputs == Inputs::Saved ? node.DocumentValue(*attribute) : std::nullopt;
            const QJsonValue value = saved.has_value() ? saved->ToJson() : attribute->TakeSnapshot()->ToJson(type);
            text += "=" + QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact).toStdString();
        }
    }
    return text;
}

inline SceneState ReadScene(Inputs inputs = Inputs::Unfed, const LeftOut& leftOut = {})
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    SceneState state;
    for (const std::string& uuid : graph->GetAllNodeUuids()) {
        scenegraph::SGBaseNode* node = graph->GetNode(uuid);
        if (node->GetType() != velk::scene::NodeTypes::Diff && node->GetType() != velk::scene::NodeTypes::Branch) {
            state.nodes[uuid] = NodeText(*node, inputs, leftOut);
        }
    }
    state.versions = graph->GetNodesOfType(velk::scene::NodeTypes::Diff).size();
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
