// Imports model files through the user's import command into a fresh scene each and prints what each import made
// as canonical text: every node the import created with its type, name and attributes, the graph's uuids replaced
// by names and numbers rounded to 1e-9, so that two builds (or two ways of reading the same file) can be compared
// with diff. Nodes come in hierarchy order, then the nodes outside the hierarchy (materials, poses, managers).
//
//   velk_model_dump <output file> <model file>...
//
// The text is appended to the output file (the standard output carries the program's developer trace). Each file's
// text starts with "== <path>" and ends with "imported" and the node count, or "refused" with the
// user's message. The program's peak memory goes to the standard error after each file. The program's folders are
// private temporary ones, removed at exit.

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "importexport/fbx/FbxLoaders.h"
#include "maths/Matrix4x4.h"
#include "scene/NodeType.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/SilencedStdout.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QRegularExpression>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using velk::command::gSceneMutex;
using velk::scenegraph::SceneGraph;

// Gives the one text form used for a number throughout the dump. Non-finite values leave early
// with fixed words, because printf's spelling of them varies between platforms. A finite value is
// scaled, rounded half away from zero and scaled back, so 0.30000000000000004 prints as
// 0.300000000.
std::string Rounded(double value)
{
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    }
    double rounded = std::round(value * 1e9) / 1e9;
    // Negative zero compares equal to zero, so this assignment drops its sign. Without it -4e-10
    // would round to -0.0 and print as "-0.000000000", which diff would report against a plain
    // zero.
    if (rounded == 0.0) {
        rounded = 0.0;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%.9f", rounded);
    return text;
}

// Matches hex digits in either case, so code that looks up a match upper-cases it first. The
// static is compiled on the first call and then shared by Canonical::Text and the sort keys in
// Created.
const QRegularExpression& UuidPattern()
{
    static const QRegularExpression pattern(
        "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
    return pattern;
}

// A number needs a decimal point with digits on both sides, or an exponent, to match. "1.5",
// "-2.0e-7" and "3e5" do, while a plain integer such as "12" is left as it stands, so counts and
// indices inside texts keep their form.
const QRegularExpression& NumberPattern()
{
    static const QRegularExpression pattern("-?[0-9]+\\.[0-9]+(?:[eE][-+]?[0-9]+)?|-?[0-9]+[eE][-+]?[0-9]+");
    return pattern;
}

// Uuids become the names given to them; decimal numbers inside texts are rounded as the values are.
class Canonical {
public:
    // Maps an upper-case uuid to its printed name. Keys must be stored upper-cased, since Text
    // upper-cases what it looks up. Created fills the map for the nodes and their attributes
    // before the first line is printed.
    std::map<QString, QString> names;

    // Works in two passes, and their order matters. A uuid can hold a run such as "12345e67" that
    // reads as a number with an exponent, so uuids are replaced first and numbers are rounded in
    // the result. Both passes copy the text between matches unchanged and add the tail after the
    // last one.
    QString Text(const QString& text) const
    {
        QString out;
        int last = 0;
        auto it = UuidPattern().globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            out += text.mid(last, match.capturedStart() - last);
            const auto found = names.find(match.captured().toUpper());
            // A uuid with no entry gets one fixed word rather than its own digits, which would
            // differ from run to run.
            out += found != names.end() ? found->second : QStringLiteral("<outside>");
            last = match.capturedEnd();
        }
        out += text.mid(last);
        QString numbers;
        last = 0;
        auto numberIt = NumberPattern().globalMatch(out);
        while (numberIt.hasNext()) {
            const QRegularExpressionMatch match = numberIt.next();
            numbers += out.mid(last, match.capturedStart() - last);
            numbers += QString::fromStdString(Rounded(match.captured().toDouble()));
            last = match.capturedEnd();
        }
        numbers += out.mid(last);
        return numbers;
    }

    // Renders a JSON value recursively, so the rounding and the uuid replacement reach strings and
    // numbers at any depth. Null and undefined both come out as "null".
    QString Value(const QJsonValue& value) const
    {
        switch (value.type()) {
        case QJsonValue::Double:
            return QString::fromStdString(Rounded(value.toDouble()));
        case QJsonValue::String:
            return '"' + Text(value.toString()) + '"';
        case QJsonValue::Array: {
            QStringList parts;
            for (const QJsonValue& element : value.toArray()) {
                parts.append(Value(element));
            }
            const QString joined = parts.join(',');
            // Long arrays (corners, normals, weights) as their length and a hash of their rounded text.
            if (parts.size() > 64) {
                // FNV-1a over the UTF-8 bytes of the joined text: xor the byte, then multiply,
                // with unsigned overflow wrapping as intended. An array of 64 elements is still
                // printed in full, one of 65 is hashed. Because the elements were rounded
                // beforehand, differences that rounding removes do not change the hash.
                std::uint64_t hash = 14695981039346656037ULL;
                for (const char byte : joined.toUtf8()) {
                    // The cast stops a signed char from being sign-extended, which would flip the
                    // upper bits of the hash for non-ASCII bytes on some platforms.
                    hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
                }
                return QStringLiteral("[%1 items, hash %2]").arg(parts.size()).arg(hash, 16, 16, QLatin1Char('0'));
            }
            return '[' + joined + ']';
        }
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            QStringList parts;
            // QJsonObject iterates in key order, so the output does not depend on the order of
            // insertion.
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (it.key() == QLatin1String("uuid")) {
                    continue;
                }
                parts.append(it.key() + ':' + Value(it.value()));
            }
            return '{' + parts.join(',') + '}';
        }
        case QJsonValue::Bool:
            return value.toBool() ? "true" : "false";
        default:
            return "null";
        }
    }
};

// A pose lists its joints in the graph's hash order, which differs from run to run: its lists go in the order of
// the joints' names.
std::vector<int> JointNameOrder(const QJsonObject& node)
{
    for (const QJsonValue& value : node.value("attributes").toArray()) {
        const QJsonObject attribute = value.toObject();
        if (attribute.value("name").toString() != QLatin1String("JointNames")) {
            continue;
        }
        const QJsonArray names = attribute.value("value").toArray();
        std::vector<int> order(static_cast<std::size_t>(names.size()));
        for (int i = 0; i < names.size(); ++i) {
            order[static_cast<std::size_t>(i)] = i;
        }
        std::stable_sort(
            order.begin(), order.end(), [&names](int a, int b) { return names[a].toString() < names[b].toString(); });
        return order;
    }
    return {};
}

// The node's attributes as sorted lines, uuids of other attributes replaced and its own left out.
QStringList AttributeLines(const QJsonObject& node, const Canonical& canonical)
{
    const std::vector<int> jointOrder = JointNameOrder(node);
    QStringList lines;
    for (const QJsonValue& value : node.value("attributes").toArray()) {
        QJsonObject attribute = value.toObject();
        const QJsonArray list = attribute.value("value").toArray();
        // Lists as long as the joint list are taken to run parallel to it and get the same
        // permutation, JointNames included, so an index still means the same joint in each of
        // them. A value that is not an array reads as an empty list and never matches.
        if (!jointOrder.empty() && list.size() == static_cast<int>(jointOrder.size())) {
            QJsonArray sorted;
            for (const int i : jointOrder) {
                sorted.append(list[i]);
            }
            attribute.insert("value", sorted);
        }
        const QString name = attribute.value("name").toString();
        attribute.remove("uuid");
        QStringList outbound;
        for (const QJsonValue& uuid : attribute.value("outboundAttributes").toArray()) {
            // The uuids are turned into names before the sort, since sorting the raw uuids would
            // give a different order on each run.
            outbound.append(canonical.Text(uuid.toString()));
        }
        outbound.sort();
        attribute.insert("outboundAttributes", QJsonArray::fromStringList(outbound));
        lines.append("  " + name + " = " + canonical.Value(attribute));
    }
    lines.sort();
    return lines;
}

// A test fixture driven by hand: main makes a new object for each file and calls Start, Dump and
// Stop in that order. The empty TestBody is there so that the class can be instantiated, as the
// work is done in Dump.
class DumpScene : public velk::test::CommandHarness {
public:
    void TestBody() override { }
    void Start() { SetUp(); }
    void Stop() { TearDown(); }

    // The text of one file's import into the fresh scene.
    std::string Dump(const std::string& path)
    {
        // The uuids present before the import. Created treats any node not in this set as made by
        // the import, so the snapshot has to be taken before ImportFile runs. The inner block
        // releases the scene mutex again before the import starts.
        std::set<std::string> before;
        {
            std::lock_guard<velk::command::CheckedMutex> lock(gSceneMutex);
            const std::vector<std::string> all = m_Graph->GetAllNodeUuids();
            before.insert(all.begin(), all.end());
        }
        QString lastMessage;
        const QMetaObject::Connection connection = QObject::connect(
            &velk::command::gLogger, &velk::command::Logger::NewTextReported, [&lastMessage](const QVariant& message) {
                // Keeps the first non-empty message of the import; later ones are ignored.
                if (lastMessage.isEmpty()) {
                    lastMessage = message.toString();
                }
            });
        std::string reply;
        {
            const velk::test::SilencedStdout silenced;
            reply = velk::command::Scene::ImportFile(path);
        }
        // The slot writes to a local variable by reference, so it must be disconnected before Dump
        // returns, or a later log message would write to a dead object.
        QObject::disconnect(connection);
        std::string text = "== " + path + "\n";
        if (reply != "true") {
            return text + "refused: " + lastMessage.toStdString() + "\n";
        }
        std::lock_guard<velk::command::CheckedMutex> lock(gSceneMutex);
        return text + Created(before);
    }

private:
    // Builds the text in stages: name the old nodes, collect the new ones, order them, name them,
    // then print. Dump holds the scene mutex during the call. Naming is finished before printing
    // starts because an attribute may refer to a node that is listed further down.
    std::string Created(const std::set<std::string>& before)
    {
        SceneGraph& graph = *m_Graph;
        Canonical canonical;
        // Nodes that were there before the import keep names that say so.
        for (const std::string& uuid : before) {
            if (velk::scenegraph::SGBaseNode* node = graph.GetNode(uuid)) {
                const QString label = QString::fromStdString("<" + node->GetTypeName() + ":" + node->GetName() + ">");
                canonical.names[QString::fromStdString(uuid).toUpper()] = label;
                for (const std::string& attribute : graph.GetAttributeUuids(uuid)) {
                    canonical.names[QString::fromStdString(attribute).toUpper()] = label + ".attribute";
                }
            }
        }
        std::vector<std::string> created;
        for (const std::string& uuid : graph.GetAllNodeUuids()) {
            // Nodes without JSON are left out here, so they are neither listed nor counted, and a
            // reference to one prints as "<outside>".
            if (before.count(uuid) == 0 && !graph.NodeToJson(uuid).isEmpty()) {
                created.push_back(uuid);
            }
        }
        const std::set<std::string> createdSet(created.begin(), created.end());
        // A content key for ordering siblings and same-named nodes: the node's text with every uuid blanked.
        std::map<std::string, QString> keys;
        for (const std::string& uuid : created) {
            QJsonObject json = graph.NodeToJson(uuid);
            const QString text = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
            // The key compares type, then name, then content. The separator sorts below printable
            // characters, so "Arm" comes before "Arm2" whatever follows in the key. Blanking the
            // uuids keeps their random digits from deciding the order.
            keys[uuid] = QString::fromStdString(graph.GetNode(uuid)->GetTypeName()) + '\x01'
                + json.value("name").toString() + '\x01' + QString(text).replace(UuidPattern(), "?");
        }
        const auto byKey = [&keys](const std::string& a, const std::string& b) { return keys[a] < keys[b]; };
        std::set<std::string> hasParent;
        std::map<std::string, std::vector<std::string>> children;
        for (const std::string& uuid : created) {
            for (const std::string& child : graph.GetChildren(uuid)) {
                // Children that existed before the import are dropped, and a new node whose parent
                // is an old one is not marked as having a parent. Such a node therefore starts at
                // depth 0 among the roots.
                if (createdSet.count(child) != 0) {
                    children[uuid].push_back(child);
                    hasParent.insert(child);
                }
            }
            std::sort(children[uuid].begin(), children[uuid].end(), byKey);
        }
        std::vector<std::string> roots;
        for (const std::string& uuid : created) {
            if (hasParent.count(uuid) == 0) {
                roots.push_back(uuid);
            }
        }
        // Tops of hierarchies and nodes outside them are sorted together here, by type first.
        std::sort(roots.begin(), roots.end(), byKey);
        std::vector<std::pair<std::string, int>> order;
        std::set<std::string> placed;
        std::vector<std::pair<std::string, int>> stack;
        // Pushed in reverse so that the smallest key is popped first. With roots A and B, and C
        // and D below A, the walk gives A, C, D, B, each parent directly before its subtree.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
            stack.emplace_back(*it, 0);
        }
        while (!stack.empty()) {
            // Copies the entry by value, since pop_back destroys the original on the next line.
            const auto [uuid, depth] = stack.back();
            stack.pop_back();
            // A node reachable through several parents is listed once, at the place and depth
            // where the walk first meets it. This also keeps the walk from looping.
            if (!placed.insert(uuid).second) {
                continue;
            }
            order.emplace_back(uuid, depth);
            const std::vector<std::string>& below = children[uuid];
            for (auto it = below.rbegin(); it != below.rend(); ++it) {
                stack.emplace_back(*it, depth + 1);
            }
        }
        std::map<QString, int> seen;
        for (const auto& entry : order) {
            velk::scenegraph::SGBaseNode* node = graph.GetNode(entry.first);
            QString label = QString::fromStdString(node->GetTypeName() + ":" + node->GetName());
            // The first node of a label keeps it plain and the next ones get a number: "Mesh:Box",
            // "Mesh:Box#1", "Mesh:Box#2". The numbers follow the walk, so they are as repeatable
            // as the order is.
            const int count = seen[label]++;
            if (count > 0) {
                label += '#' + QString::number(count);
            }
            canonical.names[QString::fromStdString(entry.first).toUpper()] = label;
            const QJsonObject json = graph.NodeToJson(entry.first);
            for (const QJsonValue& value : json.value("attributes").toArray()) {
                const QJsonObject attribute = value.toObject();
                canonical.names[attribute.value("uuid").toString().toUpper()]
                    = label + '.' + attribute.value("name").toString();
            }
        }
        std::string text;
        for (const auto& entry : order) {
            const std::string& uuid = entry.first;
            const QString label = canonical.names[QString::fromStdString(uuid).toUpper()];
            // Only the label line is indented by depth, two spaces a level. The world and
            // attribute lines below it keep a fixed indent of two.
            text += std::string(static_cast<std::size_t>(entry.second) * 2, ' ') + label.toStdString() + "\n";
            velk::maths::Matrix4x4 world;
            // The world matrix is read through the graph and printed row by row as 16 numbers. A
            // node without the attribute, or whose value cannot be read, gets no such line.
            if (graph.HasAttribute(uuid, "WorldTransform") && graph.GetAttributeValue(uuid, "WorldTransform", world)) {
                std::string line = "  world =";
                for (unsigned row = 0; row < 4; ++row) {
                    for (unsigned column = 0; column < 4; ++column) {
                        line += ' ' + Rounded(world[row][column]);
                    }
                }
                text += line + "\n";
            }
            for (const QString& line : AttributeLines(graph.NodeToJson(uuid), canonical)) {
                text += line.toStdString() + "\n";
            }
        }
        text += "unit scale = " + Rounded(velk::command::SceneImpl::GetUnitSystemScale()) + "\n";
        text += "imported: " + std::to_string(order.size()) + " nodes\n";
        return text;
    }
};

} // namespace

// Exits with 2 for a wrong call or an output file that cannot be opened, 1 if at least one file
// was refused, and 0 otherwise. A refused file does not stop the ones after it.
int main(int argc, char** argv)
{
    velk::test::IsolateUserFolders();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Velk Studio");
    QCoreApplication::setApplicationName("Quenvar");
    velk::importexport::InstallFbxLoaders();
    if (argc < 3) {
        std::fprintf(stderr, "usage: velk_model_dump <output file> <model file>...\n");
        return 2;
    }
    // Append mode keeps what is already in the file, so two runs to be compared need separate
    // output files. Binary mode avoids newline translation.
    std::FILE* out = std::fopen(argv[1], "ab");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 2;
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        DumpScene scene;
        scene.Start();
        const std::string text = scene.Dump(argv[i]);
        scene.Stop();
        std::fwrite(text.data(), 1, text.size(), out);
        // Flushed after each file, so the finished dumps are already handed over if a later import
        // brings the process down.
        std::fflush(out);
        // The leading newline ties the match to the start of a line, where Dump puts the word, so
        // "refused: " in the middle of an attribute line does not count as a failure.
        failures += text.find("\nrefused: ") != std::string::npos ? 1 : 0;
        // The program's own peak, without the reader processes it started.
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            // VmHWM is the peak resident size over the life of the process, so the figure after
            // the third file also covers the first two. Where /proc does not exist the stream
            // fails to open and nothing is printed.
            if (line.rfind("VmHWM:", 0) == 0) {
                std::fprintf(stderr, "%s after %s\n", line.c_str(), argv[i]);
            }
        }
    }
    std::fclose(out);
    velk::test::RemoveUserFolders();
    return failures > 0 ? 1 : 0;
}
