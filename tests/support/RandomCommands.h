#pragma once

// Random JSON commands on the live scene, as a script or a peer could send them: any command of the registry, its
// parameter keys and values drawn from the registry and the scene's nodes with hostile numbers among them, half of
// them the commands that change what a user keeps. A seed replays the same commands on the same scene. Shared by
// the seeded undo sequences and the benchmark of a long random run.
//
// Link velk_test_command_support and velk_jsonengine.

#include "command/CheckedMutex.h"
#include "jsonengine/Callback.h"
#include "jsonengine/JsonEngine.h"
#include "scene/NodeType.h"
#include "scenegraph/SGBaseAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "support/JsonCommands.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velk::test::random_commands {

using Texts = test::json::Keys;
using jsonengine::Callback;
using jsonengine::JsonEngine;
namespace T = velk::scene::NodeTypes;

// One command of a sequence: its text, the keys a click in the curves view selects just before it (the JSON
// entry has no command that selects keys), and the kind of change it aims at.
struct Command {
    std::string text;
    std::vector<std::string> keys;
    std::string kind;
};

inline unsigned FromEnvironment(const char* name, unsigned fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

// The user's nodes of the live scene in the order the sequence first met them: identities are random, so their
// text order would change from run to run, and a seed must replay the same commands.
class LiveScene {
public:
    struct Node {
        std::string uuid;
        int type = 0;
        std::string typeName;
        std::string name;
        bool tracked = true;
        // A joint whose rotation a curve drives: a rotation set on it holds only until the next evaluation. False
        // for every other node.
        bool driven = false;
    };

    // Meets the nodes made since the last call, in the order a seed replays. Run before every command of a
    // long seed: the history's versions, which grow with the seed, are never listed, and a node met before
    // costs one look-up.
    void Meet()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        MeetLocked();
    }

    // Meets, then reads every user node afresh.
    const std::vector<Node>& Refresh()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        MeetLocked();
        std::sort(m_Present.begin(), m_Present.end(),
            [](const Present& a, const Present& b) { return a.met->index < b.met->index; });
        // Assigned in place, so that the texts keep their buffers from one command to the next.
        m_Nodes.resize(m_Present.size());
        for (std::size_t i = 0; i < m_Present.size(); ++i) {
            const Present& present = m_Present[i];
            scenegraph::SGBaseNode* node = present.node;
            Node& out = m_Nodes[i];
            out.uuid = *present.uuid;
            out.type = present.met->type;
            out.typeName = present.met->typeName;
            out.name = node->GetName();
            out.tracked = node->IsUndoTracked();
            // Only a joint's is asked: a look-up by name in each of thousands of nodes cost more than the commands.
            const scenegraph::SGBaseAttribute* rotation
                = out.type == T::Joint ? node->GetAttribute("LocalRotation") : nullptr;
            out.driven = rotation != nullptr && rotation->GetSource() != nullptr;
        }
        return m_Nodes;
    }

    const std::vector<Node>& Nodes() const { return m_Nodes; }

    std::vector<std::string> Uuids(const std::function<bool(const Node&)>& wanted) const
    {
        std::vector<std::string> uuids;
        for (const Node& node : m_Nodes) {
            if (wanted(node)) {
                uuids.push_back(node.uuid);
            }
        }
        return uuids;
    }

private:
    // What a node keeps for as long as it lives: its place in the order, its type.
    struct Met {
        std::size_t index = 0;
        int type = 0;
        std::string typeName;
    };
    struct Present {
        const std::string* uuid;
        scenegraph::SGBaseNode* node;
        Met* met;
    };

    void MeetLocked()
    {
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        std::vector<std::pair<std::string, std::string>> fresh;
        m_Present.clear();
        m_Listed.clear();
        for (const int type : UserTypes()) {
            std::vector<std::string> uuids = graph->GetNodesOfType(type);
            std::move(uuids.begin(), uuids.end(), std::back_inserter(m_Listed));
        }
        for (const std::string& uuid : m_Listed) {
            scenegraph::SGBaseNode* node = graph->GetNode(uuid);
            const auto found = m_Met.find(uuid);
            if (found == m_Met.end()) {
                fresh.emplace_back(node->GetTypeName() + "/" + node->GetName(), uuid);
                continue;
            }
            m_Present.push_back({ &uuid, node, &found->second });
        }
        std::sort(fresh.begin(), fresh.end());
        for (const auto& entry : fresh) {
            scenegraph::SGBaseNode* node = graph->GetNode(entry.second);
            const auto made = m_Met.emplace(entry.second, Met { m_Met.size(), node->GetType(), node->GetTypeName() });
            m_Present.push_back({ &made.first->first, node, &made.first->second });
        }
        // Every node is listed under its type: a type missing from the list would drop its nodes from the seed.
        // Checked in the short runs, where the history's versions are few.
        if (!m_Budget) {
            const std::size_t history = graph->GetNodesOfType(T::Diff).size() + graph->GetNodesOfType(T::Branch).size();
            EXPECT_EQ(graph->GetNodeCount(), m_Listed.size() + history) << "a node type the sequence does not list";
        }
    }

    // Every node type but the history's own: no user's to name, and deleting one cuts the history.
    static const std::vector<int>& UserTypes()
    {
        static const std::vector<int> types = [] {
            const int all[] = {
#define VELK_UNDO_SEQUENCE_TYPE(name, value) value,
                VELK_SCENE_NODE_TYPES(VELK_UNDO_SEQUENCE_TYPE)
#undef VELK_UNDO_SEQUENCE_TYPE
                    T::Stroke,
                T::Barycenter,
            };
            std::vector<int> users;
            for (const int type : all) {
                if (type != T::Diff && type != T::Branch) {
                    users.push_back(type);
                }
            }
            return users;
        }();
        return types;
    }

    std::unordered_map<std::string, Met> m_Met;
    std::vector<std::string> m_Listed;
    std::vector<Present> m_Present;
    std::vector<Node> m_Nodes;
    bool m_Budget = FromEnvironment("QUENVAR_COMMAND_BUDGET", 0) != 0;
};

// Commands that leave the scene (files, a new scene, the sketch state on disk) or move in the history
// themselves; the sequence steps through the history only at its end.
inline const std::set<std::string> kLeftOut = {
    "scene.createNew",
    "scene.openFile",
    "scene.mergeFile",
    "scene.importFile",
    "scene.save",
    "scene.exportAnimation",
    "scene.loadState",
    "scene.saveState",
    "scene.undo",
    "scene.redo",
};

// Commands that hang a solve on the characters. The runs that compare every version read the pose the queries among
// the commands solved, and a solve that finds no finite pose does not repeat itself to the bit: only the runs with
// the view take them in, and compare what a document keeps.
inline const std::set<std::string> kSolving = {
    "scene.attachNumIKEffector",
    "scene.attachSmartFoot",
};

// Commands that change what a user keeps, drawn as often as all the others together so that the random
// sequence still makes versions of several kinds.
inline const std::vector<std::string> kChanging = {
    "scene.selectByUuid",
    "scene.selectByUuid",
    "scene.keySelected",
    "scene.keySelected",
    "node.setRotation",
    "node.setTranslation",
    "node.setName",
    "node.setAttributeValue",
    "scene.mirror",
    "animlayer.createNew",
    "animlayer.select",
    "scene.deleteNode",
    "scene.deleteSelectedNodes",
    "scene.deleteSelectedKeys",
    "scene.createNode",
    "scene.connect",
    "scene.createPose",
    "scene.setCurrentFrame",
    "scene.goToNextFrame",
    "scene.setFPS",
    "scene.setEndFrame",
    "scene.setNumIKMaxIters",
    "scene.setGhostsIntensity",
    "scene.rotateSelectedNodes",
    "scene.translateSelectedNodes",
    "scene.resetSelectedJoints",
    "scene.setSelectedJointsAnatomicalType",
    "joint.setRotWeight",
    "effector.setPinningMode",
    "scene.createSelectionGroup",
    "scene.createNewAnnotation",
    "key.setTension",
};

inline const std::vector<std::string> kNumbers
    = { "0", "1", "-1", "2", "3", "5", "10", "0.5", "-2.75", "45", "90", "-180", "24", "100", "250", "1e300", "-1e300",
          "1e9", "99999999", "nan", "NaN", "inf", "-inf", "Infinity", "1e-320", "-0", "2147483648", "x", "" };
inline const std::vector<std::string> kBooleans = { "true", "false", "1", "0", "yes", "" };
// Joints are left out: they leave the scene only with their character, so undo cannot take a new one away.
// Effectors and smart feet too, for the solve they start.
inline const std::vector<std::string> kTypes = { "Transform", "Annotation", "Line", "Plane", "SelectionGroup",
    "TAnimCurve", "TKey", "StaticPose", "Barycenter", "Camera", "Light", "NoType", "Nothing" };
inline const std::vector<std::string> kWords = { "Hips", "LeftElbow", "B_Hips", "Renamed", "", "a b",
    "\xC3\xA9t\xC3\xA9", "defaultPose", "_Transform", "Self", "Name" };

inline std::string Lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

inline std::string Decimal(double value)
{
    return QString::number(value, 'g', 6).toStdString();
}

class RandomSource {
public:
    explicit RandomSource(unsigned seed)
        : m_Random(seed)
    {
    }

protected:
    bool Chance(int perMille) { return std::uniform_int_distribution<int>(0, 999)(m_Random) < perMille; }

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_Random); }

    std::string Real(double low, double high)
    {
        return Decimal(std::uniform_real_distribution<double>(low, high)(m_Random));
    }

    template <typename T> const T& OneOf(const std::vector<T>& list)
    {
        return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(m_Random)];
    }

    std::mt19937 m_Random;
    LiveScene m_Scene;
};

// Any command of the registry with random parameters: what a script or a peer could send.
class RandomGenerator : public RandomSource {
public:
    enum class Solves { LeftOut, TakenIn };

    explicit RandomGenerator(unsigned seed, Solves solves = Solves::LeftOut)
        : RandomSource(seed)
    {
        for (Callback* callback : JsonEngine::GetInstance()->GetCallbacks()) {
            const std::string name = callback->GetObjectWord() + "." + callback->GetCommandName();
            if (kLeftOut.count(name) == 0 && (solves == Solves::TakenIn || kSolving.count(name) == 0)) {
                m_Callbacks.push_back(callback);
            }
        }
    }

    Command Next()
    {
        const Callback* callback = Pick();
        // Joints twice as likely as the rest, and the attribute names of a few nodes.
        std::vector<std::string> uuids;
        const std::vector<LiveScene::Node>& nodes = m_Scene.Refresh();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            uuids.push_back(nodes[i].uuid);
            if (nodes[i].type == T::Joint) {
                uuids.push_back(nodes[i].uuid);
            }
        }
        // In name order without repeats. The names are read in place and copied once each: copying every
        // sampled node's attribute map cost more than the commands in a grown scene.
        std::vector<std::string> attributes;
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
            std::vector<std::string_view> names;
            for (std::size_t i = 0; i < uuids.size(); i += 7) {
                for (const auto& entry : graph->GetNode(uuids[i])->Attributes()) {
                    names.push_back(entry.first);
                }
            }
            std::sort(names.begin(), names.end());
            names.erase(std::unique(names.begin(), names.end()), names.end());
            attributes.assign(names.begin(), names.end());
        }
        Texts parameters;
        for (const auto& [key, type] : callback->GetDeclaredParameters()) {
            if (Chance(30)) {
                continue;
            }
            parameters[key] = Value(key, type, uuids, attributes);
        }
        return { test::json::CommandText(callback->GetObjectWord(), callback->GetCommandName(), parameters), {},
            callback->GetObjectWord() + "." + callback->GetCommandName() };
    }

private:
    const Callback* Pick()
    {
        if (Between(0, 1) == 0) {
            const std::string name = OneOf(kChanging);
            for (const Callback* callback : m_Callbacks) {
                if (callback->GetObjectWord() + "." + callback->GetCommandName() == name) {
                    return callback;
                }
            }
        }
        return OneOf(m_Callbacks);
    }

    std::string Value(const std::string& key, const std::string& type, const std::vector<std::string>& uuids,
        const std::vector<std::string>& attributes)
    {
        const std::string lower = Lower(key);
        if (lower.find("uuid") != std::string::npos) {
            return Chance(950) ? OneOf(uuids) : OneOf(kWords);
        }
        if (lower.find("attname") != std::string::npos) {
            return Chance(900) ? OneOf(attributes) : OneOf(kWords);
        }
        if (lower == "type" || lower == "nodetype") {
            return OneOf(kTypes);
        }
        if (lower == "name" || lower == "attvalue") {
            return Chance(500) ? OneOf(kWords) : OneOf(kNumbers);
        }
        if (type == "boolean" || lower == "visible" || lower == "visibility" || lower == "checked") {
            return Chance(900) ? OneOf(kBooleans) : OneOf(kNumbers);
        }
        if (type == "integer" || type == "int") {
            return Chance(700) ? std::to_string(Between(-3, 12)) : OneOf(kNumbers);
        }
        if (Chance(600)) {
            return Real(-200.0, 200.0);
        }
        return OneOf(kNumbers);
    }

    std::vector<Callback*> m_Callbacks;
};

} // namespace velk::test::random_commands
