// An FBX file's bytes as the user's import reads them, on a scene that holds a character: the import panel's file
// summary (our element reader alone), then the whole import command, with the file read as the reader process
// reads it (our reader and its checks first, Assimp's reader after them) and its reply decoded as the program
// decodes it (ModelReadSupport.h). A refused import must leave the scene's nodes as they were.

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
    const std::string path = velk::fuzz::WriteInput(data, size, "input.fbx");
    velk::importexport::LoaderFBX::GetFBXFileInformations(QString::fromStdString(path));
    velk::fuzz::FuzzedScene scene;
    scene.Start();
    const std::set<std::string> before = velk::fuzz::NodesAndAttributes("fbx_import");
    const bool imported = velk::command::Scene::ImportFile(path) == "true";
    const std::set<std::string> after = velk::fuzz::NodesAndAttributes("fbx_import");
    if (!imported && after != before) {
        velk::fuzz::Fail("fbx_import", "a refused import changed the scene's nodes");
    }
    scene.Stop();
    return 0;
}
