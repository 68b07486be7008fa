// Seeded sequences of JSON commands on two imported characters, each then undone back to its start and redone
// to its end, with the scene document compared at every version. Two kinds of sequence: random commands, whose
// parameter keys and values come from the registry and the live scene with the hostile numbers among them, and
// aimed commands, each sent to a node it fits with a value it takes, so that most of them make a version.
// Scripted sequences replay the inputs that once broke undo or stopped the program. Random commands with effectors
// and smart feet among them also run with the view drawing after each, and are undone to the start in one go.
//
// A long run by hand: QUENVAR_UNDO_SEQUENCE_SEED=<n> QUENVAR_UNDO_SEQUENCE_LENGTH=<commands>
//   velk_jsonengine_tests --gtest_filter='UndoSequence*'

#include "command/AnimLayer.h"
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/CommandRunner.h"
#include "command/MirrorImpl.h"
#include "jsonengine/JsonEngine.h"
#include "scene/NodeType.h"
#include "scenegraph/SGBaseAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGDocumentValue.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/RandomCommands.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace velk::jsonengine::undosequence {
namespace {

using Texts = test::json::Keys;
namespace T = velk::scene::NodeTypes;
using test::random_commands::Command;
using test::random_commands::FromEnvironment;
using test::random_commands::LiveScene;
using test::random_commands::Lower;
using test::random_commands::RandomGenerator;
using test::random_commands::RandomSource;

// The kinds of change a user makes and undoes, each command aimed at a node it fits with a value it takes.
const std::vector<std::string> kKinds
    = { "pose", "key", "layer", "deletion", "creation", "rename", "mirror", "setting" };

class AimedGenerator : public RandomSource {
public:
    explicit AimedGenerator(unsigned seed)
        : RandomSource(seed)
    {
    }

    Command Next()
    {
        // The lists are for planning only; the nodes are met before every command all the same, for the order.
        if (!m_Pending.empty()) {
            m_Scene.Meet();
            return Pending();
        }
        m_Scene.Refresh();
        m_Joints = Of([](const LiveScene::Node& node) { return node.type == T::Joint; });
        m_Still = Of([](const LiveScene::Node& node) { return node.type == T::Joint && !node.driven; });
        m_Roots = Of([](const LiveScene::Node& node) {
            return node.type == T::Joint && node.name.size() >= 4
                && node.name.compare(node.name.size() - 4, 4, "Hips") == 0;
        });
        m_Keys = Of([](const LiveScene::Node& node) { return node.typeName.find("Key") != std::string::npos; });
        m_Layers = Of([](const LiveScene::Node& node) { return node.type == T::AnimLayer; });
        // What the sequence made and the character's poses: the nodes a user deletes or renames, among those
        // whose changes the history keeps.
        m_Made = Of([](const LiveScene::Node& node) {
            return node.tracked
                && (node.type == T::StaticPose || node.type == T::Annotation || node.type == T::Light
                    || (node.type == T::Transform && node.name.compare(0, 4, "Made") == 0));
        });
        // Several commands a step: a selection, a pose, then what they are for.
        Plan();
        return Pending();
    }

private:
    Command Pending()
    {
        Command command = std::move(m_Pending.front());
        m_Pending.erase(m_Pending.begin());
        return command;
    }

    std::vector<std::string> Of(const std::function<bool(const LiveScene::Node&)>& wanted) const
    {
        return m_Scene.Uuids(wanted);
    }

    void Add(const std::string& kind, const std::string& object, const std::string& command,
        const Texts& parameters = {}, std::vector<std::string> keys = {})
    {
        m_Pending.push_back({ test::json::CommandText(object, command, parameters), std::move(keys), kind });
    }

    // The joints a step works on: most steps keep the selection of the one before, as a user keys one pose
    // after another on the same joints.
    void SelectJoints(const std::string& kind)
    {
        if (!m_Selection.empty() && Chance(700)) {
            return;
        }
        m_Selection.clear();
        const int count = Chance(700) ? 1 : 2;
        for (int i = 0; i < count; ++i) {
            const std::string& joint = OneOf(m_Joints);
            Add(kind, "scene", "selectByUuid",
                { { "uuid", joint }, { "eraseGroup", i == 0 ? "1" : "0" }, { "toggleIfSelected", "0" } });
            m_Selection.push_back(joint);
        }
    }

    std::string Angle() { return Real(-60.0, 60.0); }

    void Turn(const std::string& kind, const std::string& joint)
    {
        Add(kind, "node", "setRotation",
            { { "uuid", joint }, { "rx", Angle() }, { "ry", Angle() }, { "rz", Angle() },
                { "space", std::to_string(Between(0, 1)) } });
    }

    // A pose change the document keeps: a joint no curve drives turned, or a driven one turned and keyed.
    void Pose()
    {
        if (!m_Still.empty()) {
            Turn("pose", OneOf(m_Still));
            return;
        }
        SelectJoints("pose");
        Turn("pose", OneOf(m_Selection));
        Add("pose", "scene", "keySelected");
    }

    // Without a selection the first character is mirrored from its root; a turn first makes its sides differ,
    // on a joint no curve drives where there is one, so that the document shows the change.
    void Mirror()
    {
        std::vector<std::string> first;
        std::vector<std::string> still;
        for (const LiveScene::Node& node : m_Scene.Nodes()) {
            if (node.type == T::Joint && node.name.compare(0, 2, "B_") != 0) {
                first.push_back(node.uuid);
                if (!node.driven) {
                    still.push_back(node.uuid);
                }
            }
        }
        if (!m_Selection.empty() || Chance(300)) {
            Add("mirror", "scene", "selectByUuid",
                { { "uuid", "" }, { "eraseGroup", "1" }, { "toggleIfSelected", "0" } });
            m_Selection.clear();
        }
        Turn("mirror", OneOf(still.empty() ? first : still));
        Add("mirror", "scene", "mirror", { { "mode", "0" } });
    }

    std::string Name(const char* prefix) { return prefix + std::to_string(++m_Names); }

    void Plan()
    {
        switch (Between(0, 29)) {
        case 0:
        case 1:
        case 2:
        case 3:
            Pose();
            break;
        case 4:
            // A root moves; a renamed one is no longer found, and a joint turns instead.
            if (m_Roots.empty()) {
                Pose();
                break;
            }
            Add("pose", "node", "setTranslation",
                { { "uuid", OneOf(m_Roots) }, { "tx", Real(-1.0, 1.0) }, { "ty", Real(-1.0, 1.0) },
                    { "tz", Real(-1.0, 1.0) }, { "space", "0" } });
            break;
        case 5:
            SelectJoints("pose");
            switch (Between(0, 4)) {
            case 0:
                Add("pose", "scene", "resetSelectedJoints");
                break;
            case 1:
                Add("pose", "scene", "createPose", { { "poseName", Name("Pose") } });
                break;
            case 2:
                // The copied pose pasted onto the joints turned since.
                Add("pose", "scene", "copySelectedJoints");
                Turn("pose", OneOf(m_Selection));
                Add("pose", "scene", "pasteSelectedJoints");
                break;
            case 3:
                Add("pose", "scene", "applyNextPoseInDefaultSequence");
                break;
            default:
                Add("pose", "scene", "setCurrentPoseInDefaultSequence",
                    { { "poseIndex", std::to_string(Between(0, 2)) } });
                break;
            }
            break;
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
            // Keys at the frame in force on a turned joint, from time to time at another frame.
            if (Chance(300)) {
                Add("key", "scene", "setCurrentFrame", { { "currentFrame", std::to_string(Between(0, 48)) } });
            }
            SelectJoints("key");
            Turn("key", OneOf(m_Selection));
            Add("key", "scene", "keySelected");
            break;
        case 11:
        case 12:
            if (m_Keys.empty()) {
                Pose();
                break;
            }
            switch (Between(0, 3)) {
            case 0:
                Add("key", "key", "setTension", { { "uuid", OneOf(m_Keys) }, { "tension", Real(-1.0, 1.0) } });
                break;
            case 1:
                Add("key", "key", "setContinuity", { { "uuid", OneOf(m_Keys) }, { "continuity", Real(-1.0, 1.0) } });
                break;
            case 2:
                Add("key", "key", "setBias", { { "uuid", OneOf(m_Keys) }, { "bias", Real(-1.0, 1.0) } });
                break;
            default: {
                static const char* const kAxes[] = { "X", "Y", "Z" };
                const std::string axis = kAxes[Between(0, 2)];
                Add("key", "key", "set" + axis + "TangentMode",
                    { { "uuid", OneOf(m_Keys) }, { Lower(axis) + "TangentMode", std::to_string(Between(0, 3)) } });
                break;
            }
            }
            break;
        case 13:
            if (m_Keys.empty()) {
                Pose();
                break;
            }
            if (Chance(700)) {
                Add("deletion", "scene", "deleteSelectedKeys", {}, { OneOf(m_Keys) });
            } else {
                Add("deletion", "scene", "deleteNode", { { "uuid", OneOf(m_Keys) } });
            }
            break;
        case 14:
            Add("layer", "animlayer", "createNew", { { "name", Name("Layer") } });
            break;
        case 15:
            if (m_Layers.size() > 1) {
                Add("layer", "animlayer", "select", { { "uuid", OneOf(m_Layers) } });
            } else {
                Add("layer", "animlayer", "createNew", { { "name", Name("Layer") } });
            }
            break;
        case 16:
        case 17:
            if (Chance(800)) {
                Add("creation", "scene", "createNode",
                    { { "type", Chance(700) ? "Transform" : "Light" }, { "name", Name("Made") } });
            } else {
                Add("creation", "scene", "createNewAnnotation");
            }
            break;
        case 18:
        case 19:
            if (m_Made.empty()) {
                Add("creation", "scene", "createNode", { { "type", "Transform" }, { "name", Name("Made") } });
            } else {
                Add("deletion", "scene", "deleteNode", { { "uuid", OneOf(m_Made) } });
            }
            break;
        case 20:
        case 21: {
            std::vector<std::string> named = m_Made;
            named.insert(named.end(), m_Layers.begin(), m_Layers.end());
            named.push_back(OneOf(m_Joints));
            Add("rename", "node", "setName", { { "uuid", OneOf(named) }, { "name", Name("Name") } });
            break;
        }
        case 22:
        case 23:
            if (Chance(200)) {
                static const char* const kModes[] = { "mirrorDirection", "mirrorOperation", "mirrorReferencePlane" };
                Add("mirror", "scene", kModes[Between(0, 2)], { { "mode", std::to_string(Between(0, 2)) } });
            }
            Mirror();
            break;
        default:
            JointSetting();
            break;
        }
    }

    void JointSetting()
    {
        const std::string joint = OneOf(m_Joints);
        switch (Between(0, 5)) {
        case 0:
            Add("setting", "joint", "setRotWeight", { { "uuid", joint }, { "RotWeight", Real(0.0, 1.0) } });
            break;
        case 1:
            Add("setting", "joint", "setTransWeight", { { "uuid", joint }, { "TransWeight", Real(0.0, 1.0) } });
            break;
        case 2:
            Add("setting", "joint", "setAnatomicalType",
                { { "uuid", joint }, { "anatomicalType", std::to_string(Between(0, 7)) } });
            break;
        case 3:
            Add("setting", "joint", "setUpInfluence",
                { { "uuid", joint }, { "upInfluence", std::to_string(Between(0, 5)) } });
            break;
        case 4:
            Add("setting", "joint", "setDownInfluence",
                { { "uuid", joint }, { "downInfluence", std::to_string(Between(0, 5)) } });
            break;
        default:
            Add("setting", "joint", "setSketchable",
                { { "uuid", joint }, { "sketchable", Chance(500) ? "true" : "false" } });
            break;
        }
    }

    std::vector<Command> m_Pending;
    std::vector<std::string> m_Joints;
    std::vector<std::string> m_Still;
    std::vector<std::string> m_Roots;
    std::vector<std::string> m_Selection;
    std::vector<std::string> m_Keys;
    std::vector<std::string> m_Layers;
    std::vector<std::string> m_Made;
    int m_Names = 0;
};

// The budget of a long run by hand (QUENVAR_COMMAND_BUDGET=1, as scripts/fuzz command_budget sets): a command,
// undo or redo over two seconds, or a process over 2 GB, is a finding, printed with its command. The seeds CI
// runs are short and time nothing: a loaded machine must not fail them.
class CommandBudget {
public:
    static constexpr double kSeconds = 2.0;
    static constexpr long kKilobytes = 2L * 1024 * 1024;

    CommandBudget()
        : m_On(FromEnvironment("QUENVAR_COMMAND_BUDGET", 0) != 0)
    {
    }

    bool On() const { return m_On; }

    template <typename Work> void Measure(const std::string& name, const std::string& command, Work&& work)
    {
        if (!m_On) {
            work();
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessSeconds();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = ProcessSeconds() - cpuStart;
        const long kilobytes = StatusKilobytes("VmRSS:");
        if (seconds > m_Slowest) {
            m_Slowest = seconds;
            m_SlowestCpu = cpu;
            m_SlowestCommand = command;
        }
        if (seconds > kSeconds || kilobytes > kKilobytes) {
            ++m_Findings;
            std::cout << "budget finding: " << name << " " << command << " took " << seconds << " s (" << cpu
                      << " s of processor), the process holds " << kilobytes / 1024 << " MB" << std::endl;
        }
    }

    // The figures of the run, and a failure when a command broke the budget.
    void Report(const std::string& name) const
    {
        if (!m_On) {
            return;
        }
        std::cout << "budget: " << name << ": slowest " << m_Slowest << " s (" << m_SlowestCpu
                  << " s of processor): " << m_SlowestCommand << "\nbudget: " << name << ": peak "
                  << StatusKilobytes("VmHWM:") / 1024 << " MB, " << m_Findings << " findings" << std::endl;
        EXPECT_EQ(0u, m_Findings) << name << ": commands over the budget";
    }

private:
    static double ProcessSeconds()
    {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }

    static long StatusKilobytes(const std::string& field)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.compare(0, field.size(), field) == 0) {
                return std::strtol(line.c_str() + field.size(), nullptr, 10);
            }
        }
        return 0;
    }

    bool m_On;
    double m_Slowest = 0.0;
    double m_SlowestCpu = 0.0;
    std::string m_SlowestCommand;
    unsigned m_Findings = 0;
};

// A hash of the fields it is given, each closed so that two fields cannot run into one another: the documents
// are compared, not defended against. The bytes are hashed by the standard library's own optimised code, the
// test's being compiled without optimisation.
struct HashStream {
    std::uint64_t hash = 1469598103934665603ull;

    void Mix(std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull + (hash >> 29); }
    void Put(char c) { Mix(static_cast<unsigned char>(c)); }
    void Bytes(const void* data, std::size_t size)
    {
        Mix(std::hash<std::string_view>()(std::string_view(static_cast<const char*>(data), size)));
        Mix(size);
    }
    void Add(std::string_view text) { Bytes(text.data(), text.size()); }
    void Add(const QString& text) { Bytes(text.utf16(), static_cast<std::size_t>(text.size()) * 2); }
    // A value as the document's text tells it: numbers that are not finite are null there, and zero has one sign.
    void Add(const QJsonValue& value)
    {
        switch (value.type()) {
        case QJsonValue::Bool:
            Put(value.toBool() ? 't' : 'f');
            break;
        case QJsonValue::Double: {
            double number = value.toDouble();
            if (!std::isfinite(number)) {
                Put('n');
                break;
            }
            if (number == 0.0) {
                number = 0.0;
            }
            Put('d');
            Bytes(&number, sizeof number);
            break;
        }
        case QJsonValue::String:
            Put('s');
            Add(value.toString());
            break;
        case QJsonValue::Array:
            Put('[');
            for (const QJsonValue& element : value.toArray()) {
                Add(element);
            }
            Put(']');
            break;
        case QJsonValue::Object: {
            Put('{');
            const QJsonObject object = value.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                Add(it.key());
                Add(it.value());
            }
            Put('}');
            break;
        }
        default:
            Put('n');
            break;
        }
    }
};

// A document as far as a comparison needs it: a hash and the name of each node, so that a long sequence keeps a
// few bytes per node and version and a difference still names the nodes it is in. Connections are in the hashes
// of the attributes at both their ends.
struct Fingerprint {
    std::map<std::string, std::pair<std::uint64_t, std::string>> nodes;
    std::uint64_t digest = 0;

    bool operator==(const Fingerprint& other) const { return digest == other.digest && nodes == other.nodes; }
    bool operator!=(const Fingerprint& other) const { return !(*this == other); }

    void Seal()
    {
        HashStream hash;
        for (const auto& [uuid, node] : nodes) {
            hash.Add(uuid);
            hash.Mix(node.first);
            hash.Add(node.second);
        }
        digest = hash.hash;
    }
};

class UndoSequenceTest : public test::CharacterSceneHarness {
protected:
    // No view: the solve a view's update runs would move joints after an undo, which the history does not
    // keep and a user would see only after the next redraw.
    void SetUp() override
    {
        CharacterSceneHarness::SetUp();
        command::CommandImpl::SetRenderer(nullptr);
        // What opening or importing a character file does after the import: find each joint's other side.
        command::CommandRunner::Query([] { return command::MirrorImpl::ComputeMirrorMapping(); });
    }

    void TearDown() override
    {
        EXPECT_TRUE(test::FatalCapture::Messages().empty());
        CharacterSceneHarness::TearDown();
    }

    // A fresh scene of two characters, as each test starts with.
    void StartAgain()
    {
        CharacterSceneHarness::TearDown();
        SetUp();
    }

    test::FatalCapture m_Fatal;

    // The document as far as the history keeps it: the nodes whose changes are tracked, each with the fields the
    // document holds for it, and the values their users set. Connections to nodes whose changes are not tracked
    // are left out, and so are the values that outputs and connected inputs derive from their sources (read
    // next, they follow from the source) and the orders that hash indexes leave undefined. The fields are hashed
    // as they are read: writing and parsing the text of a whole document per version would cost the test many
    // times what the commands and their undo cost, and reading an output would evaluate the graph.
    // What a document holds of a joint the solve moved: the pose shown, or the joint's own start, which a save keeps.
    enum class Values { Shown, Kept };

    Fingerprint Document(Values values = Values::Shown) const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        Fingerprint fingerprint;
        std::vector<std::string_view> outbound;
        for (const std::string& uuid : m_Graph->GetAllNodeUuids()) {
            scenegraph::SGBaseNode* node = m_Graph->GetNode(uuid);
            const int type = node->GetType();
            if (!node->IsUndoTracked() || type == T::Diff || type == T::Branch) {
                continue;
            }
            HashStream hash;
            const auto add = [&](scenegraph::SGBaseAttribute* attribute) {
                hash.Add(attribute->NameText());
                hash.Add(attribute->UuidText());
                if (attribute->GetNode() != node) {
                    hash.Add(attribute->GetNode() != nullptr ? attribute->GetNode()->UuidText() : std::string_view());
                }
                // Only an element names a hub.
                if (attribute->IsArrayElement()) {
                    hash.Add(attribute->GetSourceHub());
                }
                const scenegraph::SGBaseAttribute* source = attribute->GetSource();
                if (source != nullptr && Tracked(source)) {
                    hash.Add(source->UuidText());
                }
                hash.Put('<');
                if (!attribute->Destinations().empty()) {
                    outbound.clear();
                    for (const scenegraph::SGBaseAttribute* destination : attribute->Destinations()) {
                        if (Tracked(destination)) {
                            outbound.push_back(destination->UuidText());
                        }
                    }
                    std::sort(outbound.begin(), outbound.end());
                    for (const std::string_view destination : outbound) {
                        hash.Add(destination);
                    }
                }
                hash.Put('>');
                if (!attribute->IsOutput() && source == nullptr) {
                    const std::optional<scenegraph::SGDocumentValue> kept
                        = values == Values::Kept ? node->DocumentValue(*attribute) : std::nullopt;
                    std::string typeText = kept.has_value() ? kept->TypeName() : std::string();
                    hash.Add(kept.has_value() ? kept->ToJson() : attribute->JsonValue(typeText));
                    hash.Add(typeText);
                }
            };
            for (const auto& entry : node->Attributes()) {
                if (entry.second->IsArrayElement()) {
                    continue;
                }
                add(entry.second);
                if (entry.second->IsArrayInput()) {
                    for (scenegraph::SGBaseAttribute* element : entry.second->Elements()) {
                        add(element);
                    }
                }
            }
            hash.Put(node->IsDefault() ? 't' : 'f');
            const std::string name = node->GetName();
            hash.Add(name);
            hash.Mix(static_cast<std::uint64_t>(type));
            fingerprint.nodes[uuid] = { hash.hash, name };
        }
        fingerprint.Seal();
        return fingerprint;
    }

    // A node whose changes the history tracks owns the attribute; one that belongs to no node counts, so that a
    // connection left dangling shows.
    static bool Tracked(const scenegraph::SGBaseAttribute* attribute)
    {
        return attribute->GetNode() == nullptr || attribute->GetNode()->IsUndoTracked();
    }

    std::string Version() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        std::string diff;
        m_Graph->GetAttributeValue<std::string>(m_Graph->GetHeadUuid(), "PointedDiff", diff);
        return diff;
    }

    // Equal documents, or a failure naming the nodes that differ.
    static void ExpectSame(const Fingerprint& expected, const Fingerprint& actual)
    {
        if (expected == actual) {
            return;
        }
        std::string differing;
        for (const auto& [uuid, node] : actual.nodes) {
            const auto found = expected.nodes.find(uuid);
            if (found == expected.nodes.end()) {
                differing += " added " + node.second;
            } else if (found->second != node) {
                differing += " changed " + found->second.second;
            }
        }
        for (const auto& [uuid, node] : expected.nodes) {
            if (actual.nodes.count(uuid) == 0) {
                differing += " missing " + node.second;
            }
        }
        ADD_FAILURE() << "the document differs:" << differing;
    }

    struct Outcome {
        unsigned commands = 0;
        std::size_t versions = 0;
        // The versions that changed the document as compared, and the kinds of the commands that made them. A run
        // under the budget compares no version but the first and the last, and counts none.
        std::size_t changes = 0;
        std::set<std::string> kinds;
    };

    // Sends the `i`th command of a sequence, each command its own version as a user who undoes right after it would
    // see, the view drawing after it when `draw` says so; false, with a failure, when it met a fatal check.
    bool SendCommand(const std::string& name, unsigned i, const Command& command, CommandBudget& budget, bool draw)
    {
        if (!command.keys.empty()) {
            command::AnimLayer::SelectKeyframe(command.keys, true, false);
        }
        // The command's place, so that a finding can be replayed by a run of that length.
        budget.Measure(name + " command " + std::to_string(i), command.text, [&] {
            test::json::SendText(command.text);
            test::json::Send("scene", "createVersion");
            if (draw) {
                m_Renderer->RenderUpdate();
            }
        });
        if (!test::FatalCapture::Messages().empty()) {
            ADD_FAILURE() << name << " command " << i << ": " << command.text << "\n"
                          << test::FatalCapture::Messages().front();
            return false;
        }
        return true;
    }

    // Runs `length` commands of `next`, then undoes every version they made and redoes them all; the document
    // must be the one before each version after its undo and the one after it after its redo. A run under the
    // budget measures the program, not this check: hashing a grown document after each of thousands of commands
    // cost most of a long seed's time. It compares only the document at the start, after undoing everything,
    // with the one at the end, after redoing everything. A script of a few steps (`everyVersion`) is compared
    // at each version all the same.
    Outcome RunSequence(
        const std::string& name, unsigned length, const std::function<Command()>& next, bool everyVersion = false)
    {
        struct Made {
            std::string command;
            Fingerprint before;
            Fingerprint after;
        };
        Outcome outcome;
        CommandBudget budget;
        const bool each = everyVersion || !budget.On();
        std::vector<Made> versions;
        Fingerprint document = Document();
        const Fingerprint start = document;
        for (unsigned i = 0; i < length; ++i) {
            const std::string version = Version();
            const Command command = next();
            ++outcome.commands;
            if (!SendCommand(name, i, command, budget, false)) {
                return outcome;
            }
            if (Version() == version) {
                continue;
            }
            if (!each) {
                versions.push_back({ command.text, {}, {} });
                continue;
            }
            Fingerprint now = Document();
            if (now != document) {
                outcome.kinds.insert(command.kind);
                ++outcome.changes;
            }
            versions.push_back({ command.text, std::move(document), now });
            document = std::move(now);
        }
        outcome.versions = versions.size();
        // For the long runs by hand: how much of the sequence the history saw.
        std::cout << name << ": " << outcome.commands << " commands, " << outcome.versions << " versions";
        if (each) {
            std::cout << ", " << outcome.changes << " of them changing the document";
        }
        std::cout << std::endl;
        const Fingerprint end = each ? std::move(document) : Document();
        for (std::size_t i = versions.size(); i-- > 0;) {
            SCOPED_TRACE(name + " undo of " + versions[i].command);
            budget.Measure(name + " undo of", versions[i].command,
                [] { EXPECT_TRUE(test::json::Send("scene", "undo").succeeded); });
            if (each) {
                ExpectSame(versions[i].before, Document());
            }
            if (HasFailure()) {
                return outcome;
            }
        }
        ExpectSame(start, Document());
        if (HasFailure()) {
            return outcome;
        }
        for (const Made& made : versions) {
            SCOPED_TRACE(name + " redo of " + made.command);
            budget.Measure(
                name + " redo of", made.command, [] { EXPECT_TRUE(test::json::Send("scene", "redo").succeeded); });
            if (each) {
                ExpectSame(made.after, Document());
            }
            if (HasFailure()) {
                return outcome;
            }
        }
        ExpectSame(end, Document());
        budget.Report(name);
        return outcome;
    }

    // Runs `length` commands of `next` as a user watches them, the view drawing (and so solving the frame) after
    // each, then undoes every version they made one after the other without a draw between, as a script or a held
    // shortcut does, and redoes them all. Once the view draws, the scene undone is the one at the start, every joint
    // showing its start, and the one redone keeps what the end kept: its joints' starts, whatever a solve shows over
    // them.
    Outcome RunWithTheView(const std::string& name, unsigned length, const std::function<Command()>& next)
    {
        command::CommandImpl::SetRenderer(m_Renderer.get());
        Outcome outcome;
        CommandBudget budget;
        m_Renderer->RenderUpdate();
        const Fingerprint start = Document();
        std::vector<std::string> versions;
        for (unsigned i = 0; i < length; ++i) {
            const std::string version = Version();
            const Command command = next();
            ++outcome.commands;
            if (!SendCommand(name, i, command, budget, true)) {
                return outcome;
            }
            if (Version() != version) {
                versions.push_back(command.text);
            }
        }
        outcome.versions = versions.size();
        std::cout << name << ": " << outcome.commands << " commands, " << outcome.versions << " versions" << std::endl;
        const Fingerprint end = Document(Values::Kept);
        for (std::size_t i = versions.size(); i-- > 0;) {
            SCOPED_TRACE(name + " undo of " + versions[i]);
            budget.Measure(
                name + " undo of", versions[i], [] { EXPECT_TRUE(test::json::Send("scene", "undo").succeeded); });
            if (HasFailure()) {
                return outcome;
            }
        }
        m_Renderer->RenderUpdate();
        ExpectSame(start, Document());
        if (HasFailure()) {
            return outcome;
        }
        for (const std::string& made : versions) {
            SCOPED_TRACE(name + " redo of " + made);
            budget.Measure(name + " redo of", made, [] { EXPECT_TRUE(test::json::Send("scene", "redo").succeeded); });
            if (HasFailure()) {
                return outcome;
            }
        }
        m_Renderer->RenderUpdate();
        ExpectSame(end, Document(Values::Kept));
        budget.Report(name);
        return outcome;
    }
};

// A scripted sequence: each step the object word, the command name, then its parameters as key and value
// pairs. A value "@Name" is the uuid of the node of that name met first, "@#Type" of the node of that type met
// first, "@*end" of the one met last whose name ends so (what a user would pick in the outliner just then).
struct Script {
    const char* name;
    std::vector<std::vector<std::string>> steps;
    // A report that must not be shown from the step `quietFrom` on, nor while the sequence is undone and redone;
    // none when empty.
    const char* quiet = "";
    std::size_t quietFrom = 0;
};

class ScriptSource {
public:
    ScriptSource(const Script& script, std::function<void()> quiet)
        : m_Script(script)
        , m_Quiet(std::move(quiet))
    {
    }

    Command Next()
    {
        if (m_Step == m_Script.quietFrom) {
            m_Quiet();
        }
        const std::vector<std::string>& step = m_Script.steps.at(m_Step++);
        const std::vector<LiveScene::Node>& nodes = m_Scene.Refresh();
        Texts parameters;
        for (std::size_t i = 2; i + 1 < step.size(); i += 2) {
            std::string value = step[i + 1];
            if (value.compare(0, 2, "@*") == 0) {
                const std::string end = value.substr(2);
                for (const LiveScene::Node& node : nodes) {
                    if (node.name.size() >= end.size()
                        && node.name.compare(node.name.size() - end.size(), end.size(), end) == 0) {
                        value = node.uuid;
                    }
                }
            } else if (value.compare(0, 2, "@#") == 0) {
                const auto found = std::find_if(nodes.begin(), nodes.end(),
                    [&](const LiveScene::Node& node) { return node.typeName == value.substr(2); });
                if (found != nodes.end()) {
                    value = found->uuid;
                }
            } else if (value.compare(0, 1, "@") == 0) {
                const auto found = std::find_if(nodes.begin(), nodes.end(),
                    [&](const LiveScene::Node& node) { return node.name == value.substr(1); });
                if (found != nodes.end()) {
                    value = found->uuid;
                }
            }
            parameters[step[i]] = value;
        }
        return { test::json::CommandText(step[0], step[1], parameters), {}, step[1] };
    }

private:
    const Script& m_Script;
    std::function<void()> m_Quiet;
    std::size_t m_Step = 0;
    LiveScene m_Scene;
};

// The inputs that once ended the program, lost a structure undo needed, or flooded the user with messages, each
// replayed with its undo and redo.
TEST_F(UndoSequenceTest, InputsThatOnceBrokeTheHistoryAreUndoneAndRedoneExactly)
{
    using Step = std::vector<std::string>;
    const Step selectWrist
        = { "scene", "selectByUuid", "uuid", "@LeftWrist", "eraseGroup", "1", "toggleIfSelected", "0" };
    const Step turnWrist
        = { "node", "setRotation", "uuid", "@LeftWrist", "rx", "20", "ry", "-35", "rz", "10", "space", "0" };
    const Step key = { "scene", "keySelected" };
    const std::vector<Script> scripts = {
        // Trails sampled two billion frames and ran out of memory.
        { "a huge playback end with a trail",
            { selectWrist, { "scene", "createTrails" }, turnWrist, key,
                { "scene", "setPlaybackEndFrame", "playbackEndFrame", "99999999999" },
                { "scene", "setCurrentFrame", "currentFrame", "3" }, turnWrist, key } },
        // The next keying at the key's frame stopped the program on the key left without its transform.
        { "a key's transform deleted",
            { selectWrist, turnWrist, key, { "scene", "deleteNode", "uuid", "@*_Transform" }, turnWrist, key,
                { "scene", "setCurrentFrame", "currentFrame", "5" }, turnWrist, key } },
        // Keying in a second layer re-routed the first layer's curves, and undo left them disconnected.
        { "keys in a second layer",
            { selectWrist, turnWrist, key, { "scene", "setCurrentFrame", "currentFrame", "10" }, turnWrist, key,
                { "animlayer", "createNew", "name", "Second" }, turnWrist, key,
                { "scene", "selectByUuid", "uuid", "@B_LeftElbow", "eraseGroup", "0", "toggleIfSelected", "0" }, key,
                { "animlayer", "select", "uuid", "@#AnimLayer" }, key } },
        // The character's default pose could not be brought back, and a default node came back without its flag.
        { "the default pose deleted",
            { { "scene", "deleteNode", "uuid", "@defaultPose" },
                { "scene", "createNode", "type", "Transform", "name", "Made" },
                { "scene", "deleteNode", "uuid", "@Made" },
                { "scene", "deleteNode", "uuid", "@defaultPoseTransform" } } },
        // A key before frame zero was dropped by its curve, and the joint fell back to the origin.
        { "a key before frame zero",
            { { "scene", "setStartFrame", "startFrame", "-10" }, { "scene", "setCurrentFrame", "currentFrame", "-5" },
                selectWrist, turnWrist, key, { "scene", "setCurrentFrame", "currentFrame", "0" }, turnWrist, key } },
        // Two characters' managers were reported on every frame step, undo and redo; a command that needs the one
        // manager still says why it cannot run.
        { "frame steps with two characters",
            { { "scene", "setRefPoseMode", "refPoseMode", "2" }, selectWrist, turnWrist, key,
                { "scene", "setCurrentFrame", "currentFrame", "1" }, { "scene", "goToNextFrame" },
                { "scene", "goToPreviousFrame" }, { "scene", "goToNextFrame" } },
            "More than 1 NumIK Manager", 4 },
        // A curve's hub holds a text of its own beside its keys' elements: a value set on it was not undone.
        { "a value set on a curve's hub",
            { selectWrist, turnWrist, key,
                { "node", "setAttributeValue", "uuid", "@#ExpMapAnimCurve", "attName", "ControlPoints", "attValue",
                    "1e300" },
                turnWrist, key } },
        // A playback zoom that the window could not follow answered a zoom it never stored.
        { "playback zooms",
            { selectWrist, turnWrist, key, { "scene", "scalePlaybackInACV", "playbackZoom", "0.5" },
                { "scene", "scalePlaybackInACV", "playbackZoom", "nan" },
                { "scene", "scalePlaybackInACV", "playbackZoom", "1e300" },
                { "scene", "scalePlaybackInACV", "playbackZoom", "-1" }, turnWrist, key } },
    };
    bool first = true;
    for (const Script& script : scripts) {
        if (!first) {
            StartAgain();
        }
        first = false;
        ScriptSource source(script, [this] { m_Bus->Clear(); });
        const Outcome outcome = RunSequence(
            script.name, static_cast<unsigned>(script.steps.size()), [&] { return source.Next(); }, true);
        ASSERT_FALSE(HasFailure()) << script.name;
        EXPECT_GT(outcome.changes, 0u) << script.name;
        if (*script.quiet != '\0') {
            EXPECT_EQ(0, m_Bus->CountReports(script.quiet)) << script.name;
        }
    }
}

TEST_F(UndoSequenceTest, UndoAndRedoRestoreEveryVersionOfASeededRandomSequence)
{
    const unsigned seed = FromEnvironment("QUENVAR_UNDO_SEQUENCE_SEED", 49);
    RandomGenerator generator(seed);
    RunSequence("random seed " + std::to_string(seed), FromEnvironment("QUENVAR_UNDO_SEQUENCE_LENGTH", 400),
        [&] { return generator.Next(); });
}

// With effectors and smart feet among the commands and the view drawing after each, undo back to the start gives every
// joint its start back. The seeds left a joint's translation where a solve had put it, once because the undo wrote
// the value the solve showed there, once because an undone turn took the translation a solve showed with it, and
// once because a trail's sweep over the frames put the solved pose back as the joints' own, which no version held,
// so that redoing everything left the joint where it stood before the trail.
// A long run by hand names its own seed and length.
TEST_F(UndoSequenceTest, UndoBackToTheStartOfARandomSequenceWithSolvesGivesEveryJointItsStart)
{
    struct Run {
        unsigned seed;
        unsigned length;
    };
    std::vector<Run> runs = { { 8, 425 }, { 18, 504 }, { 34, 2000 } };
    if (const unsigned seed = FromEnvironment("QUENVAR_UNDO_SEQUENCE_SEED", 0)) {
        runs = { { seed, FromEnvironment("QUENVAR_UNDO_SEQUENCE_LENGTH", 2000) } };
    }
    bool first = true;
    for (const Run& run : runs) {
        if (!first) {
            StartAgain();
        }
        first = false;
        RandomGenerator generator(run.seed, RandomGenerator::Solves::TakenIn);
        RunWithTheView(
            "random seed " + std::to_string(run.seed) + " with solves", run.length, [&] { return generator.Next(); });
        ASSERT_FALSE(HasFailure());
    }
}

// Most aimed commands change the document (the others select, or turn a joint a curve drives), and every kind
// of change is among them: a sequence whose commands were refused would pass without undoing anything.
TEST_F(UndoSequenceTest, UndoAndRedoRestoreEveryVersionOfASeededAimedSequence)
{
    const unsigned seed = FromEnvironment("QUENVAR_UNDO_SEQUENCE_SEED", 49);
    const unsigned length = FromEnvironment("QUENVAR_UNDO_SEQUENCE_LENGTH", 300);
    AimedGenerator generator(seed);
    const Outcome outcome = RunSequence("aimed seed " + std::to_string(seed), length, [&] { return generator.Next(); });
    ASSERT_FALSE(HasFailure());
    if (CommandBudget().On()) {
        return;
    }
    EXPECT_GE(outcome.changes * 2, outcome.commands)
        << outcome.changes << " changes, " << outcome.versions << " versions";
    for (const std::string& kind : kKinds) {
        EXPECT_EQ(1u, outcome.kinds.count(kind)) << kind;
    }
}

} // namespace
} // namespace velk::jsonengine::undosequence
