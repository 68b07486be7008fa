// Seeded sequences of JSON commands on two imported characters, each then undone back to its start and redone
// to its end, with the scene document compared at every version. The commands, their parameter keys and the
// text of their values come from the registry and the live scene, numbers include the hostile ones.
//
// A long run by hand: QUENVAR_UNDO_SEQUENCE_SEED=<n> QUENVAR_UNDO_SEQUENCE_LENGTH=<commands>
//   velk_jsonengine_tests --gtest_filter='UndoSequence*'

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "jsonengine/JsonEngine.h"
#include "scene/NodeType.h"
#include "scenegraph/SGBaseAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/DocumentSnapshot.h"
#include "support/JsonCommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velk::jsonengine::undosequence {
namespace {

using Texts = test::json::Keys;

// Commands that leave the scene (files, a new scene, the sketch state on disk) or move in the history
// themselves; the sequence steps through the history only at its end.
const std::set<std::string> kLeftOut = {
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
    // An effector makes the next evaluation solve, which moves joints from the solver's own state; the history
    // does not keep that state, so a document read after an undo could differ by the solve alone.
    "scene.attachNumIKEffector",
    "scene.attachSmartFoot",
};

// Commands that change what a user keeps, drawn as often as all the others together so that a short
// sequence still makes versions of every kind: poses, keys, layers, deletion, creation, renames, mirror,
// settings.
const std::vector<std::string> kChanging = {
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

const std::vector<std::string> kNumbers
    = { "0", "1", "-1", "2", "3", "5", "10", "0.5", "-2.75", "45", "90", "-180", "24", "100", "250", "1e300", "-1e300",
          "1e9", "99999999", "nan", "NaN", "inf", "-inf", "Infinity", "1e-320", "-0", "2147483648", "x", "" };
const std::vector<std::string> kBooleans = { "true", "false", "1", "0", "yes", "" };
// Joints are left out: they leave the scene only with their character, so undo cannot take a new one away.
// Effectors and smart feet too, for the solve they start.
const std::vector<std::string> kTypes = { "Transform", "Annotation", "Line", "Plane", "SelectionGroup", "TAnimCurve",
    "TKey", "StaticPose", "Barycenter", "Camera", "Light", "NoType", "Nothing" };
const std::vector<std::string> kWords = { "Hips", "LeftElbow", "B_Hips", "Renamed", "", "a b", "\xC3\xA9t\xC3\xA9",
    "defaultPose", "_Transform", "Self", "Name" };

class Generator {
public:
    explicit Generator(unsigned seed)
        : m_Random(seed)
    {
        for (Callback* callback : JsonEngine::GetInstance()->GetCallbacks()) {
            const std::string name = callback->GetObjectWord() + "." + callback->GetCommandName();
            if (kLeftOut.count(name) == 0) {
                m_Callbacks.push_back(callback);
            }
        }
    }

    // One command text on the scene as it is now.
    std::string Next()
    {
        const Callback* callback = Pick();
        std::vector<std::string> uuids;
        std::vector<std::string> attributes;
        LiveNames(uuids, attributes);
        Texts parameters;
        for (const auto& [key, type] : callback->GetDeclaredParameters()) {
            if (Chance(30)) {
                continue;
            }
            parameters[key] = Value(key, type, uuids, attributes);
        }
        return test::json::CommandText(callback->GetObjectWord(), callback->GetCommandName(), parameters);
    }

private:
    bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 999)(m_Random) < percent; }

    template <typename T> const T& OneOf(const std::vector<T>& list)
    {
        return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(m_Random)];
    }

    const Callback* Pick()
    {
        if (std::uniform_int_distribution<int>(0, 1)(m_Random) == 0) {
            const std::string name = OneOf(kChanging);
            for (const Callback* callback : m_Callbacks) {
                if (callback->GetObjectWord() + "." + callback->GetCommandName() == name) {
                    return callback;
                }
            }
        }
        return OneOf(m_Callbacks);
    }

    // The uuids of the live nodes in the order the sequence first met them (identities are random, so their
    // text order would change from run to run), joints twice as likely as the rest, and the attribute names
    // of a few.
    void LiveNames(std::vector<std::string>& uuids, std::vector<std::string>& attributes)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        std::vector<std::pair<std::string, std::string>> fresh;
        for (const std::string& uuid : graph->GetAllNodeUuids()) {
            if (m_Met.count(uuid) == 0) {
                scenegraph::SGBaseNode* node = graph->GetNode(uuid);
                fresh.emplace_back(node->GetTypeName() + "/" + node->GetName(), uuid);
            }
        }
        std::sort(fresh.begin(), fresh.end());
        for (const auto& entry : fresh) {
            m_Met.emplace(entry.second, m_Met.size());
        }
        std::vector<std::pair<std::size_t, std::string>> ordered;
        for (const std::string& uuid : graph->GetAllNodeUuids()) {
            // The history's own nodes are no user's to name: deleting one cuts the history.
            const int type = graph->GetNode(uuid)->GetType();
            if (type == velk::scene::NodeTypes::Diff || type == velk::scene::NodeTypes::Branch) {
                continue;
            }
            ordered.emplace_back(m_Met[uuid], uuid);
            if (graph->GetNode(uuid)->GetType() == 3) {
                ordered.emplace_back(m_Met[uuid], uuid);
            }
        }
        std::sort(ordered.begin(), ordered.end());
        uuids.clear();
        for (const auto& entry : ordered) {
            uuids.push_back(entry.second);
        }
        std::set<std::string> names;
        for (std::size_t i = 0; i < uuids.size(); i += 7) {
            for (const auto& entry : graph->GetNode(uuids[i])->GetAttributes()) {
                names.insert(entry.second->GetName());
            }
        }
        attributes.assign(names.begin(), names.end());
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
            return Chance(700) ? std::to_string(std::uniform_int_distribution<int>(-3, 12)(m_Random)) : OneOf(kNumbers);
        }
        if (Chance(600)) {
            const double value = std::uniform_real_distribution<double>(-200.0, 200.0)(m_Random);
            return Decimal(value);
        }
        return OneOf(kNumbers);
    }

    static std::string Lower(std::string text)
    {
        for (char& c : text) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    }

    static std::string Decimal(double value) { return QString::number(value, 'g', 6).toStdString(); }

    std::mt19937 m_Random;
    std::vector<Callback*> m_Callbacks;
    std::map<std::string, std::size_t> m_Met;
};

unsigned FromEnvironment(const char* name, unsigned fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

class UndoSequenceTest : public test::CharacterSceneHarness {
protected:
    // No view: the solve a view's update runs would move joints after an undo, which the history does not
    // keep and a user would see only after the next redraw.
    void SetUp() override
    {
        CharacterSceneHarness::SetUp();
        command::CommandImpl::SetRenderer(nullptr);
    }

    void TearDown() override
    {
        EXPECT_TRUE(test::FatalCapture::Messages().empty());
        CharacterSceneHarness::TearDown();
    }

    // The document as far as the history keeps it: the nodes whose changes are tracked, with the values their
    // users set. The other nodes (the selection, cameras, settings, solvers, annotations, poses) are left out
    // with their connections, making or changing them being no step of the history; so are the values that
    // outputs and connected inputs derive from their sources.
    std::string Document() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        QJsonObject document = m_Graph->ToJsonDocument().object();
        std::set<QString> untracked;
        for (const std::string& uuid : m_Graph->GetAllNodeUuids()) {
            const scenegraph::SGBaseNode* node = m_Graph->GetNode(uuid);
            if (!node->IsUndoTracked()) {
                for (const auto& entry : node->GetAttributes()) {
                    untracked.insert(QString::fromStdString(entry.second->GetUuid()));
                }
            }
        }
        QJsonArray nodes;
        for (const QJsonValue& value : document.value("Nodes").toArray()) {
            QJsonObject node = value.toObject();
            const scenegraph::SGBaseNode* live = m_Graph->GetNode(node.value("uuid").toString().toStdString());
            if (live == nullptr || !live->IsUndoTracked()) {
                continue;
            }
            QJsonArray attributes = node.value("attributes").toArray();
            for (int i = 0; i < attributes.size(); ++i) {
                QJsonObject attribute = attributes[i].toObject();
                QJsonArray outbound;
                for (const QJsonValue& destination : attribute.value("outboundAttributes").toArray()) {
                    if (untracked.count(destination.toString()) == 0) {
                        outbound.append(destination);
                    }
                }
                attribute.insert("outboundAttributes", outbound);
                if (untracked.count(attribute.value("inboundAttribute").toString()) != 0) {
                    attribute.insert("inboundAttribute", QString());
                }
                // What an output or a connected input holds follows from its source when it is read next.
                const scenegraph::SGBaseAttribute* live
                    = m_Graph->GetAttribute(attribute.value("uuid").toString().toStdString());
                if (live != nullptr && (live->IsOutput() || live->GetSource() != nullptr)) {
                    attribute.remove("value");
                }
                attributes[i] = attribute;
            }
            node.insert("attributes", attributes);
            nodes.append(node);
        }
        document.insert("Nodes", nodes);
        document = test::NormalisedDocument(QJsonDocument(document));
        return QJsonDocument(document).toJson(QJsonDocument::Compact).toStdString();
    }

    std::string Version() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        std::string diff;
        m_Graph->GetAttributeValue<std::string>(m_Graph->GetHeadUuid(), "PointedDiff", diff);
        return diff;
    }

    static void ExpectSame(const std::string& expected, const std::string& actual)
    {
        if (expected != actual) {
            test::ExpectSameDocument(QJsonDocument::fromJson(QByteArray::fromStdString(expected)).object(),
                QJsonDocument::fromJson(QByteArray::fromStdString(actual)).object());
        }
    }

    // Runs `length` commands of the seed, then undoes every version they made and redoes them all; the document
    // must be the one before each version after its undo and the one after it after its redo.
    void RunSequence(unsigned seed, unsigned length)
    {
        struct Made {
            std::string command;
            std::string before;
            std::string after;
        };
        std::vector<Made> versions;
        Generator generator(seed);
        std::string document = Document();
        const std::string start = document;
        for (unsigned i = 0; i < length; ++i) {
            const std::string version = Version();
            const std::string text = generator.Next();
            test::json::SendText(text);
            ASSERT_TRUE(test::FatalCapture::Messages().empty()) << "seed " << seed << " command " << i << ": " << text;
            // Each command its own version, as a user who undoes right after it would see.
            test::json::Send("scene", "createVersion");
            if (Version() != version) {
                const std::string now = Document();
                versions.push_back({ text, document, now });
                document = now;
            }
        }
        const std::string end = document;
        for (std::size_t i = versions.size(); i-- > 0;) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " undo of " + versions[i].command);
            ASSERT_TRUE(test::json::Send("scene", "undo").succeeded);
            ExpectSame(versions[i].before, Document());
            if (HasFailure()) {
                return;
            }
        }
        ExpectSame(start, Document());
        for (const Made& made : versions) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " redo of " + made.command);
            ASSERT_TRUE(test::json::Send("scene", "redo").succeeded);
            ExpectSame(made.after, Document());
            if (HasFailure()) {
                return;
            }
        }
        ExpectSame(end, Document());
    }
};

TEST_F(UndoSequenceTest, UndoAndRedoRestoreEveryVersionOfASeededSequence)
{
    const unsigned seed = FromEnvironment("QUENVAR_UNDO_SEQUENCE_SEED", 49);
    RunSequence(seed, FromEnvironment("QUENVAR_UNDO_SEQUENCE_LENGTH", 150));
}

} // namespace
} // namespace velk::jsonengine::undosequence
