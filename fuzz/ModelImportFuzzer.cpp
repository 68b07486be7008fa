// A COLLADA or OBJ file's bytes through the user's import (File > Import Character), on a scene that holds a
// character: the command layer's import, with the file read as the reader process reads it and its reply decoded
// as the program decodes it (ModelReadSupport.h), then the file summary of the import panel. Bytes that begin with
// markup are read as a ".dae" file, others as an ".obj" file. After each import the scene's registry must hold
// every node and attribute under its own identity once, and a refused import must leave the scene's nodes as they
// were.

#include "FuzzSupport.h"
#include "ModelReadSupport.h"

#include "command/Scene.h"
#include "importexport/fbx/FbxLoaders.h"
#include "importexport/fbx/LoaderFBX.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <set>
#include <string>

namespace {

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
    // Before anything grows the process or starts a thread.
    if (!velk::fuzz::StartProbeServer(&velk::fuzz::ReadAsTheReaderProgram)) {
        velk::fuzz::Fail("reader probe", "its server could not start");
    }
    velk::fuzz::IsolateProcess();
    // The harness's log and scratch folders go under a test home inside the private folder's temporary one.
    velk::test::IsolateUserFolders();
    static QCoreApplication application(*argc, *argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velk Studio"));
    QCoreApplication::setApplicationName(QStringLiteral("Quenvar"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    velk::importexport::InstallFbxLoaders();
    velk::importexport::LoaderFBX::SetSceneReader(&velk::fuzz::ReadThroughWire);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path
        = velk::fuzz::WriteInput(data, size, BeginsWithMarkup(data, size) ? "input.dae" : "input.obj");
    velk::fuzz::FuzzedScene scene;
    scene.Start();
    const std::set<std::string> before = velk::fuzz::NodesAndAttributes("model_import");
    const bool imported = velk::command::Scene::ImportFile(path) == "true";
    const std::set<std::string> after = velk::fuzz::NodesAndAttributes("model_import");
    if (!imported && after != before) {
        velk::fuzz::Fail("model_import", "a refused import changed the scene's nodes");
    }
    velk::command::Scene::GetFBXFileInformations(QString::fromStdString(path));
    scene.Stop();
    return 0;
}
