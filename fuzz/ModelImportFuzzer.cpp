// A COLLADA or OBJ file's bytes through the user's import (File > Import Character), on a scene that holds a
// character: the command layer's import with our checks first and Assimp's reader after them, then the file
// summary of the import panel. Bytes that begin with markup are read as a ".dae" file, others as an ".obj" file.
// After each import the scene's registry must hold every node and attribute under its own identity once, and
// a refused import must leave the scene's nodes as they were.

#include "FuzzSupport.h"

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "importexport/fbx/FbxLoaders.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

class FuzzedScene : public velk::test::CommandHarness {
public:
    void TestBody() override { }
    void Start()
    {
        SetUp();
        ImportCharacter();
    }
    void Stop() { TearDown(); }
};

void Fail(const char* what)
{
    std::fprintf(stderr, "model_import: %s\n", what);
    std::abort();
}

std::set<std::string> NodesAndAttributes()
{
    std::lock_guard<velk::command::CheckedMutex> lock(velk::command::gSceneMutex);
    velk::scenegraph::SceneGraph& graph = *velk::scenegraph::SceneGraph::GetInstance();
    std::set<std::string> all;
    std::vector<std::string> attributes;
    for (const std::string& uuid : graph.GetAllNodeUuids()) {
        const velk::scenegraph::SGBaseNode* node = graph.GetNode(uuid);
        if (node == nullptr || node->GetUuid() != uuid) {
            Fail("a node is not registered under its own uuid");
        }
        all.insert(uuid);
        for (const auto& entry : node->GetAttributes()) {
            if (graph.GetAttribute(entry.second->GetUuid()) != entry.second) {
                Fail("an attribute is not registered under its own uuid");
            }
            attributes.push_back(entry.second->GetUuid());
            all.insert(uuid + "." + entry.first);
        }
    }
    std::sort(attributes.begin(), attributes.end());
    if (std::adjacent_find(attributes.begin(), attributes.end()) != attributes.end()) {
        Fail("an attribute is registered twice");
    }
    return all;
}

bool BeginsWithMarkup(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf ? 3 : 0;
    while (at < size && (data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == '\r')) {
        ++at;
    }
    return at < size && data[at] == '<';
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
    velk::importexport::InstallFbxLoaders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path
        = velk::fuzz::WriteInput(data, size, BeginsWithMarkup(data, size) ? "input.dae" : "input.obj");
    FuzzedScene scene;
    scene.Start();
    const std::set<std::string> before = NodesAndAttributes();
    const bool imported = velk::command::Scene::ImportFile(path) == "true";
    const std::set<std::string> after = NodesAndAttributes();
    if (!imported && after != before) {
        Fail("a refused import changed the scene's nodes");
    }
    velk::command::Scene::GetFBXFileInformations(QString::fromStdString(path));
    scene.Stop();
    return 0;
}
