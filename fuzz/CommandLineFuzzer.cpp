// Command lines as a script or a streaming peer sends them, one JSON command text per line, run through the
// text entry point on a fresh scene with two imported characters (the test harness's scene). In a line, "@"
// and a number stand for the uuid of that node of the live scene, counted in name order modulo their number,
// so that a saved input names the same nodes again (in the starting scene @30 is "LeftWrist", @21 the current
// layer's pointer, @58 the time node). The commands a peer on another machine may not run (those that replace,
// write or export files) are skipped: their paths would reach outside the private folder.

#include "FuzzSupport.h"

#include "command/Node.h"
#include "command/Scene.h"
#include "importexport/streaming/StreamingProtocol.h"
#include "jsonengine/JsonEngine.h"
#include "support/CommandHarness.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

// At most this many lines of an input run: a longer sequence adds time, not reach.
constexpr int kMaxLines = 64;

// With QUENVAR_FUZZ_TRACE set (replaying a crash by hand), each line run and its reply go to the error output.
bool gTrace = false;

class FuzzedScene : public velk::test::CharacterSceneHarness {
public:
    void TestBody() override { }
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
};

// The line with every "@<digits>" replaced by a live node's uuid.
std::string WithLiveUuids(const std::string& line, const std::vector<std::string>& nodes)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '@' || nodes.empty() || i + 1 >= line.size()
            || !std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
            out += line[i];
            continue;
        }
        std::size_t index = 0;
        std::size_t digits = 0;
        for (++i; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && digits < 6; ++i, ++digits) {
            index = index * 10 + static_cast<std::size_t>(line[i] - '0');
        }
        --i;
        out += nodes[index % nodes.size()];
    }
    return out;
}

std::vector<std::string> NodesByName()
{
    // Unnamed nodes (the undo history's versions, one more after most commands) go last, so that they do not
    // shift the others.
    std::vector<std::tuple<bool, std::string, std::string>> named;
    for (const std::string& uuid : velk::command::Scene::GetNodes()) {
        const std::string name = velk::command::Node::GetName(uuid);
        named.emplace_back(name.empty(), name, uuid);
    }
    std::sort(named.begin(), named.end());
    std::vector<std::string> nodes;
    nodes.reserve(named.size());
    for (const auto& entry : named) {
        nodes.push_back(std::get<2>(entry));
    }
    return nodes;
}

bool IsSkipped(const QByteArray& line)
{
    const QJsonObject command = QJsonDocument::fromJson(line).object();
    return velk::importexport::streaming::IsLocalOnlyCommand(
        command.value(QStringLiteral("object")).toString(), command.value(QStringLiteral("command")).toString());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    velk::fuzz::IsolateProcess();
    // The harness's log and scratch folders go under a test home inside the private folder's temporary one.
    velk::test::IsolateUserFolders();
    static QCoreApplication application(*argc, *argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velk Studio"));
    QCoreApplication::setApplicationName(QStringLiteral("Quenvar"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    gTrace = std::getenv("QUENVAR_FUZZ_TRACE") != nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)).split('\n');
    FuzzedScene scene;
    scene.Start();
    int run = 0;
    for (const QByteArray& line : lines) {
        if (run == kMaxLines) {
            break;
        }
        const std::vector<std::string> nodes = NodesByName();
        const QByteArray text = QByteArray::fromStdString(WithLiveUuids(line.toStdString(), nodes));
        if (text.trimmed().isEmpty() || IsSkipped(text)) {
            continue;
        }
        velk::jsonengine::ExecutionStatus status;
        velk::jsonengine::ExecuteJsonText(QString::fromUtf8(text), status);
        if (gTrace) {
            std::fprintf(stderr, "%s\n-> %s\n", text.constData(), status.text.toUtf8().constData());
        }
        ++run;
    }
    scene.Stop();
    return 0;
}
